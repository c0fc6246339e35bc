#pragma once
// A log's lines as the viewer shows them, streamed: byte-order mark or windows-1252, the text
// ends at the first NUL, CR LF / CR / LF end lines (a final break adds no line), each tab is
// four spaces. For readers that need every line once and keep none (the store search, the
// history of a log read on its own), so memory stays one block whatever the file's size.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <atomic>
#include <functional>

namespace History {

enum class LogTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding a byte-order mark at the start names (Ansi without one), and the mark's length.
LogTextEncoding DetectLogEncoding(QByteArrayView head, qsizetype* markLength = nullptr);

// Knows whether bytes of an unfinished character are held: at the end of the text they
// stand for one replacement character, as in the viewer.
class HoldingDecoder : public QStringDecoder {
public:
    HoldingDecoder() = default;
    HoldingDecoder(QStringDecoder&& d) : QStringDecoder(std::move(d)) {}
    bool holdsBytes() const { return state.remainingChars > 0; }
};

class LogLineSplitter {
public:
    using Sink = std::function<void(qint64 lineNumber, QStringView text)>;
    explicit LogLineSplitter(Sink sink);

    void addBytes(QByteArrayView bytes);
    void finish();
    // A NUL was met: the rest of the file is not text.
    bool ended() const { return ended_; }
    qint64 linesSent() const { return next_; }

private:
    void start(QByteArrayView head);
    void addText(QStringView text);
    void emitLine(QStringView text);

    Sink sink_;
    HoldingDecoder decoder_;
    QByteArray head_;
    QString carry_;
    QString expanded_;
    qint64 next_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool afterCr_ = false;
};

enum class ReadOutcome { Done, Cancelled, Failed };

// Streams the file through a splitter. Only regular files are opened: a pipe or a device
// named .LOG would block the reader. Checks the cancel flag between blocks.
ReadOutcome ReadLogLines(const QString& path, const LogLineSplitter::Sink& sink,
                         const std::atomic<bool>* cancel = nullptr);

} // namespace History
