#pragma once
// A log's lines as the viewer shows them, streamed: the viewer's own splitter and line decoder
// (viewer/LogDecoding.h) read them, so the two cannot differ. For readers that need every line
// once and keep none (the store search, the history of a log read on its own), so memory stays
// one block whatever the file's size.

#include "viewer/LogDecoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>

namespace History {

class LogLineSplitter {
public:
    using Sink = std::function<void(qint64 lineNumber, QStringView text)>;
    explicit LogLineSplitter(Sink sink);

    void addBytes(QByteArrayView bytes);
    void finish();
    // A NUL was met: the rest of the file is not text.
    bool ended() const { return splitter_ && splitter_->ended(); }
    qint64 linesSent() const { return next_; }

private:
    void start(QByteArrayView head);
    void onLine(QByteArrayView bytes);

    Sink sink_;
    std::optional<LineSplitter> splitter_;
    std::optional<LineDecoder> decoder_;
    QByteArray head_;  // the first bytes, until the byte-order mark can be told
    QString text_;
    qint64 next_ = 0;
};

enum class ReadOutcome { Done, Cancelled, Failed };

// Streams the file through a splitter. Only regular files are opened: a pipe or a device
// named .LOG would block the reader. Checks the cancel flag between blocks.
ReadOutcome ReadLogLines(const QString& path, const LogLineSplitter::Sink& sink,
                         const std::atomic<bool>* cancel = nullptr);

} // namespace History
