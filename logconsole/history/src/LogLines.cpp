/*
 * Reads a log file in blocks of bytes and hands each of its lines, decoded to text and numbered,
 * to a sink. LogLineSplitter holds back the first bytes until there are enough to detect a
 * byte-order mark, then builds a line splitter and a decoder for that mark's encoding. Each line
 * the splitter gives is decoded and passed to the sink with a running number. addBytes feeds the
 * bytes in and finish flushes the last line. ReadLogLines drives this from a file and checks a
 * cancel flag before each read.
 */
#include "history/LogLines.h"

#include <QFile>
#include <QFileInfo>

namespace History {
namespace {

// One read is 1 << 20 = 1,048,576 bytes, into one buffer allocated once and reused for every
// block.
constexpr qsizetype kBlockBytes = 1 << 20;
// The longest byte-order mark.
constexpr qsizetype kMarkBytes = 3;

} // namespace

LogLineSplitter::LogLineSplitter(Sink sink) : sink_(std::move(sink)) {}

void LogLineSplitter::start(QByteArrayView head)
{
    const ByteOrderMark mark = detectByteOrderMark(head);
    splitter_.emplace(FileOffset(mark.length), mark.encoding);
    decoder_.emplace(mark.encoding);
    // The head may be longer than the mark, so the bytes after the mark are fed as the first
    // block.
    splitter_->feed(head.sliced(mark.length), [this](FileOffset, QByteArrayView bytes) { onLine(bytes); });
}

void LogLineSplitter::onLine(QByteArrayView bytes)
{
    decoder_->decode(bytes, &text_);
    sink_(next_++, text_);
}

void LogLineSplitter::addBytes(QByteArrayView bytes)
{
    if (ended() || bytes.isEmpty())
        return;
    if (!splitter_) {
        // The mark needs the first three bytes; a very short first block waits.
        head_.append(bytes.data(), bytes.size());
        // For example, a 2-byte first block is kept. A following 5-byte block makes head_ 7 bytes,
        // and all 7 go to start.
        if (head_.size() < kMarkBytes)
            return;
        start(QByteArrayView(std::exchange(head_, {})));
        return;
    }
    splitter_->feed(bytes, [this](FileOffset, QByteArrayView line) { onLine(line); });
}

void LogLineSplitter::finish()
{
    // A file too short ever to reach start is read here from what was gathered, which may be
    // nothing.
    if (!splitter_)
        start(QByteArrayView(std::exchange(head_, {})));
    splitter_->finish([this](FileOffset, QByteArrayView bytes) { onLine(bytes); });
}

ReadOutcome ReadLogLines(const QString& path, const LogLineSplitter::Sink& sink, const std::atomic<bool>* cancel)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return ReadOutcome::Failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ReadOutcome::Failed;
    LogLineSplitter splitter(sink);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        // The flag is checked before each read, so a cancel takes effect within one block.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return ReadOutcome::Cancelled;
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            break;
        splitter.addBytes(QByteArrayView(block.constData(), got));
        // Once the splitter has ended, further bytes would be ignored, so reading stops; finish
        // still runs.
        if (splitter.ended())
            break;
    }
    splitter.finish();
    return ReadOutcome::Done;
}

} // namespace History
