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
    // A line of the loaded text, or with a negative start (-1 - index) one of edited_.
    // 16 bytes a line: a million-line log costs 16 MB of index.
    static bool owned(const LineSpan& l) { return l.start < 0; }
    void recomputeStates(LineIndex from, LineIndex lastChanged);

    const LogScanner* scanner_;
    DecodedLog base_;
    std::vector<QString> edited_;
    std::vector<LineSpan> lines_;
    std::vector<quint8> states_;  // packed ScanState at the start of each line
    qsizetype longest_ = 0;
};
