#include "viewer/LogIndexing.h"

#include "viewer/LogFile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <new>

namespace {
constexpr qsizetype MarkBytes = 3;
// A batch at least this often, so that progress shows and lines appear while a pass runs.
constexpr qint64 BatchMs = 100;

QThreadPool& indexingPool()
{
    // Its own threads: a pass over a large log must not hold up the other workers.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}
}  // namespace

LogIndexPass::LogIndexPass(const LogScanner& scanner, const IndexStart& start,
                           std::vector<std::shared_ptr<LineSink>> sinks)
    : scanner_(scanner),
      start_(start),
      sinks_(std::move(sinks)),
      state_(start.state),
      lineNumber_(start.firstLine),
      bytesRead_(start.offset.value)
{
    if (start_.encoding) begin({}, false);
}

void LogIndexPass::begin(QByteArrayView head, bool last)
{
    LogEncoding encoding;
    qint64 first = start_.offset.value;
    if (start_.encoding) {
        encoding = *start_.encoding;
    } else {
        const ByteOrderMark mark = detectByteOrderMark(head);
        encoding = mark.encoding;
        first += mark.length;
        head = head.sliced(mark.length);
    }
    splitter_.emplace(FileOffset(first), encoding, start_.skipLeadingLf);
    decoder_.emplace(encoding);
    batch_.encoding = encoding;
    batch_.textEnd = FileOffset(first);
    auto line = [this](FileOffset at, QByteArrayView bytes) { onLine(at, bytes); };
    splitter_->feed(head, line);
    if (last) splitter_->finish(line);
}

void LogIndexPass::onLine(FileOffset start, QByteArrayView bytes)
{
    decoder_->decode(bytes, &text_);
    state_ = scanner_.endState(text_, state_);
    batch_.starts.push_back(start.value);
    batch_.endStates.push_back(state_.pack());
    batch_.longest = std::max(batch_.longest, text_.size());
    for (const auto& sink : sinks_) sink->addLine(lineNumber_, text_);
    ++lineNumber_;
}

void LogIndexPass::feed(QByteArrayView block)
{
    bytesRead_ += block.size();
    if (!splitter_) {
        // The mark needs the first bytes; hold back a very short first block.
        head_.append(block.data(), block.size());
        if (head_.size() >= MarkBytes) {
            const QByteArray head = std::exchange(head_, {});
            begin(head, false);
        }
        return;
    }
    splitter_->feed(block, [this](FileOffset at, QByteArrayView bytes) { onLine(at, bytes); });
}

void LogIndexPass::finish()
{
    if (finished_) return;
    finished_ = true;
    if (!splitter_) {
        const QByteArray head = std::exchange(head_, {});
        begin(head, true);
    } else {
        splitter_->finish([this](FileOffset at, QByteArrayView bytes) { onLine(at, bytes); });
    }
    for (const auto& sink : sinks_) sink->finish(true);
}

IndexBatch LogIndexPass::take()
{
    IndexBatch out = std::exchange(batch_, {});
    batch_.encoding = out.encoding;
    out.bytesRead = bytesRead_;
    out.done = finished_ || ended();
    if (splitter_) {
        // While the pass runs, the last line handed over ends where the next one begins.
        out.textEnd = out.done ? splitter_->textEnd() : splitter_->pendingLineStart();
        out.endedAtNul = splitter_->ended();
        out.lastLineOpen = splitter_->lastLineOpen();
        out.endsAfterCr = splitter_->endsAfterCr();
    } else {
        out.textEnd = start_.offset;
    }
    return out;
}

LogIndexing::LogIndexing(Request request, QObject* receiver, OnBatch onBatch)
    : cancelled_(std::make_shared<std::atomic<bool>>(false))
{
    QPointer<QObject> target(receiver);
    auto cancelled = cancelled_;
    auto shared = std::make_shared<Request>(std::move(request));
    auto callback = std::make_shared<OnBatch>(std::move(onBatch));
    indexingPool().start([shared, cancelled, target, callback] {
        run(*shared, *cancelled, [&](std::shared_ptr<IndexBatch> batch) {
            if (cancelled->load() || !target) return;
            // Queued to the receiver's thread; dropped if the receiver is gone by then.
            QMetaObject::invokeMethod(
                target.data(),
                [cancelled, callback, batch] {
                    if (!cancelled->load()) (*callback)(batch);
                },
                Qt::QueuedConnection);
        });
    });
}

LogIndexing::~LogIndexing() { cancel(); }

void LogIndexing::cancel() { cancelled_->store(true); }

void LogIndexing::run(const Request& request, const std::atomic<bool>& cancelled,
                      const std::function<void(std::shared_ptr<IndexBatch>)>& deliver)
{
    // The thread's entry: whatever the pass throws (memory, a sink) ends in a failed batch.
    auto finishSinks = [&](bool complete) {
        for (const auto& sink : request.sinks) {
            try {
                sink->finish(complete);
            } catch (...) {
            }
        }
    };
    auto fail = [&](const QString& why) {
        finishSinks(false);
        auto batch = std::make_shared<IndexBatch>();
        batch->done = true;
        batch->error = why;
        try {
            deliver(batch);
        } catch (...) {
        }
    };
    try {
        const qint64 total = request.readUpTo >= 0 ? request.readUpTo : request.file->size();
        if (total < 0) return fail(QStringLiteral("cannot read the file's size"));
        const qint64 blockSize = std::max<qint64>(request.blockSize, 1);
        QByteArray block(qsizetype(std::min(blockSize, std::max<qint64>(total - request.start.offset.value, 1))),
                         Qt::Uninitialized);
        LogIndexPass pass(request.scanner, request.start, request.sinks);
        qint64 at = request.start.offset.value;
        QElapsedTimer sinceBatch;
        sinceBatch.start();
        bool first = true;
        while (at < total) {
            if (cancelled.load()) {
                finishSinks(false);
                return;
            }
            const qint64 want = std::min<qint64>(block.size(), total - at);
            const qint64 got = request.file->read(FileOffset(at), block.data(), want);
            if (got < 0) return fail(QStringLiteral("read error"));
            if (got == 0) break;  // the file shrank meanwhile: its new end is the end
            pass.feed(QByteArrayView(block.constData(), got));
            at += got;
            if (pass.ended()) break;
            if (first || sinceBatch.elapsed() >= BatchMs) {
                // The first block at once: its lines are the first screen.
                auto batch = std::make_shared<IndexBatch>(pass.take());
                batch->total = total;
                deliver(batch);
                first = false;
                sinceBatch.restart();
            }
        }
        if (cancelled.load()) {
            finishSinks(false);
            return;
        }
        pass.finish();
        auto batch = std::make_shared<IndexBatch>(pass.take());
        batch->total = total;
        batch->done = true;
        deliver(batch);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("out of memory"));
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("unknown error"));
    }
}
