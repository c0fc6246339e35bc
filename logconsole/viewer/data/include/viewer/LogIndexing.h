#pragma once
// Indexing a log: a pass over its bytes that finds where every line starts, the scanner state
// at the end of every line and the longest line. Windows-1252 and UTF-8 logs are indexed from
// their bytes as they are (LogByteIndex.h), in ranges that two threads share; UTF-16 logs by a
// pass that decodes every line, block by block. Sinks that want the log's lines get them from
// such a decoding pass, on a thread of its own beside the byte pass. What the pass finds goes
// to the document in batches, in order, so the first screen shows while the rest is still
// being read.

#include "viewer/LineNumber.h"
#include "viewer/LineTable.h"
#include "viewer/LineSink.h"
#include "viewer/LogDecoding.h"
#include "viewer/LogScanner.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LogFile;

// Lines found since the previous batch, and where the pass stands.
struct IndexBatch {
    std::vector<LineStarts> runs;      // where each line starts, its packed end state
    qsizetype longest = 0;          // longest of these lines, in characters as shown
    LogEncoding encoding = LogEncoding::Ansi;
    FileOffset textEnd;             // just after the last byte of text read so far
    qint64 bytesRead = 0;           // file offset the pass has read up to
    qint64 total = 0;               // the file's size when the pass began
    qint64 progress = -1;           // how far all the pass's work stands; bytesRead when negative
    bool done = false;              // the pass is over (see error)
    bool endedAtNul = false;
    bool lastLineOpen = false;      // when done: the last line has no break yet
    bool endsAfterCr = false;       // when done: the text ends with a CR whose LF may follow
    QString error;                  // when done: why the pass failed; empty when it succeeded

    qsizetype lineCount() const
    {
        qsizetype n = 0;
        for (const LineStarts& r : runs) n += r.size();
        return n;
    }
};

// Where a pass begins: at the file's start (the mark is read there) or after lines already
// indexed, when the file grew.
struct IndexStart {
    FileOffset offset;
    std::optional<LogEncoding> encoding;  // none: read the mark at `offset` (the file's start)
    ScanState state;
    bool skipLeadingLf = false;
    qint64 firstLine = 0;  // number of the first line this pass finds, for the sinks
};

// The pass itself, without threads: fed block by block. What sinks throw goes to the caller.
class LogIndexPass {
public:
    LogIndexPass(const LogScanner& scanner, const IndexStart& start,
                 std::vector<std::shared_ptr<LineSink>> sinks = {});
    void feed(QByteArrayView block);
    void finish();
    bool ended() const { return splitter_ && splitter_->ended(); }
    // The lines found since the last call, and the pass's standing.
    IndexBatch take();

private:
    void begin(QByteArrayView head, bool last);
    void onLine(FileOffset start, QByteArrayView bytes);

    const LogScanner& scanner_;
    IndexStart start_;
    std::vector<std::shared_ptr<LineSink>> sinks_;
    std::optional<LineSplitter> splitter_;
    std::optional<LineDecoder> decoder_;
    QByteArray head_;
    QString text_;
    ScanState state_;
    qint64 lineNumber_;
    qint64 bytesRead_;
    bool finished_ = false;
    IndexBatch batch_;
};

// A pass on a worker thread. Batches arrive on `receiver`'s thread, through the event loop;
// none arrives once the receiver is gone. Cancelling stops the pass at its next block: the
// sinks then get finish(false) and no further batch is sent.
class LogIndexing {
public:
    struct Request {
        std::shared_ptr<const LogFile> file;
        LogScanner scanner;
        IndexStart start;
        std::vector<std::shared_ptr<LineSink>> sinks;
        qint64 blockSize = 1 << 20;
        // How far to read: the size at the start of the pass, or this when it is not negative.
        qint64 readUpTo = -1;
        // Decode every line even without sinks (the byte pass is checked against this).
        bool decodeEveryLine = false;
        // Bytes per range of the byte pass; 0: ranges that grow from small to large, so the
        // first lines come at once.
        qint64 rangeBytes = 0;
    };
    using OnBatch = std::function<void(std::shared_ptr<IndexBatch>)>;

    LogIndexing(Request request, QObject* receiver, OnBatch onBatch);
    ~LogIndexing();  // cancels
    LogIndexing(const LogIndexing&) = delete;
    LogIndexing& operator=(const LogIndexing&) = delete;

    void cancel();

    // The pass's body; run() on the worker thread calls it. Public for tests, which run it
    // in place.
    static void run(const Request& request, const std::atomic<bool>& cancelled,
                    const std::function<void(std::shared_ptr<IndexBatch>)>& deliver);

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};
