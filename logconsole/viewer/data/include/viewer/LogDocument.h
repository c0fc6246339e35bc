#pragma once
// The lines shown by the viewer: a log file indexed in the background and read a few lines at
// a time, plus the user's edits, which are held apart and live only here until the next load;
// the file is never written. Also keeps the scanner state at the start of every line, and
// follows the file while it grows.

#include "viewer/LineNumber.h"
#include "viewer/LineSink.h"
#include "viewer/LineTable.h"
#include "viewer/LogDecoding.h"
#include "viewer/LogScanner.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class LogFile;
class LogIndexing;
struct IndexBatch;
class QFileSystemWatcher;
class QTimer;

class LogDocument : public QObject {
    Q_OBJECT
public:
    explicit LogDocument(const LogScanner* scanner, QObject* parent = nullptr);
    ~LogDocument() override;

    // Bytes read at a time by the indexing pass; tests use tiny blocks.
    void setBlockSize(qint64 bytes) { blockSize_ = bytes; }

    // Opens the file and starts indexing it; lines arrive by linesAdded. False, with the
    // document empty, when the path is not a regular file that can be read.
    bool open(const QString& path, std::vector<std::shared_ptr<LineSink>> sinks = {},
              QString* error = nullptr);
    void clear();
    void setScanner(const LogScanner* scanner);
    QString path() const;
    bool isIndexing() const { return indexing_ != nullptr; }

    // Follow mode: the file is watched and read further while it grows; a file that shrinks or
    // is replaced is read again from its start; a deleted one keeps its lines.
    void setFollowing(bool on);
    bool isFollowing() const { return following_; }
    // Looks at the file now; the watcher and the poll call it.
    void checkFile();

    qsizetype lineCount() const { return lineCount_; }
    QString line(LineIndex i) const;
    qsizetype lineLength(LineIndex i) const { return line(i).size(); }
    qsizetype longestLine() const { return longest_; }
    ScanState stateAtStart(LineIndex i) const;

    // Edits; each keeps the line-start states right.
    void replaceLine(LineIndex i, const QString& text);
    void insertLines(LineIndex at, const QStringList& texts);
    void removeLines(LineIndex first, qsizetype count);
    bool hasEdits() const { return !states_.empty(); }

    // Text between two positions, lines joined by '\n'.
    QString textBetween(TextPosition from, TextPosition to) const;

    // For readers on other threads, which go through the lines themselves: the file held open
    // (reads by offset are safe from any thread), its encoding, the document as runs of file
    // lines and edited lines, and where a file line starts. fileLineStart(k) for k equal to
    // the number of file lines read is the end of their text.
    struct LineRun {
        qsizetype firstLine = 0;  // in the document
        qsizetype count = 0;
        bool edited = false;      // edited lines (read them with line()), else file lines
        qsizetype fileLine = 0;   // when not edited: the file line of firstLine
    };
    std::vector<LineRun> lineRuns() const;
    std::shared_ptr<const LogFile> file() const { return file_; }
    LogEncoding encoding() const { return encoding_; }
    FileOffset fileLineStart(qsizetype k) const;

signals:
    // Lines appended at the end: while the first pass reads the file (grown false) or because
    // the file grew while shown (grown true).
    void linesAdded(qsizetype first, qsizetype count, bool grown);
    // The text of lines already shown changed (the last line got more of its text).
    void linesChanged();
    void indexingProgress(qint64 done, qint64 total);
    void indexingFinished();
    // The pass failed; the document is empty again.
    void indexingFailed(const QString& reason);
    // The file shrank or was replaced: it is read again from its start.
    void reloaded();
    void fileDeleted();

private:
    // A run of lines in the document: file lines [first, first + count) or edited_[first...].
    struct Segment {
        qsizetype first = 0;
        qsizetype count = 0;
        bool edited = false;
    };
    struct Where {
        size_t segment;
        qsizetype offset;  // within the segment
    };

    void startPass(bool fromStart, std::vector<std::shared_ptr<LineSink>> sinks);
    void takeBatch(quint64 generation, std::shared_ptr<IndexBatch> batch);
    void reset();
    Where find(LineIndex i) const;
    void splitAt(LineIndex i);  // makes line i start a segment
    void afterSegmentsChanged();
    QString fileLine(qsizetype k) const;
    void readAround(qsizetype k) const;
    FileOffset fileLineEnd(qsizetype k) const;
    void materializeStates();
    // The file's end as last read whole: a write that keeps the size still changes the
    // modification time or the bytes there. True when the file no longer matches it.
    struct EndSeen {
        qint64 size = -1;
        qint64 modified = -1;
        QByteArray tail;
    };
    EndSeen endNow() const;
    bool rewrittenInPlace();
    void recomputeStates(LineIndex from, LineIndex lastChanged);

    const LogScanner* scanner_;
    qint64 blockSize_ = 1 << 20;
    std::shared_ptr<LogFile> file_;
    std::unique_ptr<LogIndexing> indexing_;
    quint64 generation_ = 0;

    // The file's lines as indexed.
    LineTable fileLines_;  // where each file line starts, the scanner state at its end
    LogEncoding encoding_ = LogEncoding::Ansi;
    FileOffset textEnd_;
    qint64 bytesRead_ = 0;
    bool lastLineOpen_ = false;
    bool endsAfterCr_ = false;
    bool endedAtNul_ = false;
    bool complete_ = false;  // the first pass is over

    // The document over them.
    std::vector<Segment> segments_;
    std::vector<qsizetype> segmentStarts_;
    std::vector<QString> edited_;
    // Line-start states once something was edited (else they come from fileLines_).
    std::vector<quint8> states_;
    qsizetype lineCount_ = 0;
    qsizetype longest_ = 0;

    // Recently read file lines, decoded.
    mutable QHash<qsizetype, QString> cache_;
    mutable qsizetype cachedChars_ = 0;

    EndSeen endSeen_;
    bool following_ = false;
    bool checkPending_ = false;
    bool deletedSaid_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
};
