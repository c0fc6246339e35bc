#pragma once
// The lines shown by the viewer: the decoded file plus the user's edits, which live only here
// until the next load. Also keeps the scanner state at the start of every line.

#include "viewer/LineNumber.h"
#include "viewer/LogDecoding.h"
#include "viewer/LogScanner.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class LogDocument {
public:
    explicit LogDocument(const LogScanner* scanner);

    void setDecoded(DecodedLog log);
    void clear();
    void setScanner(const LogScanner* scanner);

    qsizetype lineCount() const { return qsizetype(lines_.size()); }
    QStringView line(LineIndex i) const;
    qsizetype lineLength(LineIndex i) const { return lines_[size_t(i.value)].length; }
    qsizetype longestLine() const { return longest_; }
    ScanState stateAtStart(LineIndex i) const;

    // Edits; each keeps the line-start states right.
    void replaceLine(LineIndex i, const QString& text);
    void insertLines(LineIndex at, const QStringList& texts);
    void removeLines(LineIndex first, qsizetype count);

    // Text between two positions, lines joined by '\n'.
    QString textBetween(TextPosition from, TextPosition to) const;

private:
    // 16 bytes a line: a million-line log costs 16 MB of index.
    struct LineRef {
        quint64 start : 63;  // into base_.text, or an index into edited_ when owned
        quint64 owned : 1;
        qsizetype length;
    };
    void recomputeStates(LineIndex from, LineIndex lastChanged);

    const LogScanner* scanner_;
    DecodedLog base_;
    std::vector<QString> edited_;
    std::vector<LineRef> lines_;
    std::vector<quint8> states_;  // packed ScanState at the start of each line
    qsizetype longest_ = 0;
};
