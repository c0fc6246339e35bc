#include "viewer/LogIndexing.h"

#include "viewer/LogByteIndex.h"
#include "viewer/LogFile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace {
constexpr qsizetype MarkBytes = 3;
// A batch at least this often, so that progress shows and lines appear while a pass runs.
constexpr qint64 BatchMs = 100;
// Ranges of the byte pass: a small first one for the first screen, then larger ones.
constexpr qint64 FirstRange = 1 << 20;
constexpr qint64 LargestRange = 32 << 20;
// How far the second thread may run ahead of the ranges handed over.
constexpr size_t RangesAhead = 4;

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
    if (batch_.runs.empty()) batch_.runs.emplace_back();
    batch_.runs.back().push(start.value, state_.pack());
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

namespace {
struct ReadError {};

// What stops a pass early: the caller's cancel, or a reason of the pass's own.
struct Halt {
    const std::atomic<bool>& cancelled;
    const std::atomic<bool>* also = nullptr;
    bool operator()() const { return cancelled.load() || (also && also->load()); }
};

// One range of the byte pass: the lines that start in it.
struct RangeResult {
    LineStarts lines;
    ScanState assumed;  // the state the range was read from
    ScanState state;    // after its last line
    qsizetype longest = 0;
    qint64 nextStart = 0;  // where the line after its lines starts
    qint64 readTo = 0;
    bool final = false;    // the bytes ended in it (their end or a NUL)
    bool endedAtNul = false;
    bool lastLineOpen = false;
    bool endsAfterCr = false;
    qint64 textEnd = 0;
};

class RangeIndexer {
public:
    RangeIndexer(const LogIndexing::Request& request, Halt halt, LogEncoding encoding,
                 const ByteRules& rules, std::vector<qint64> bounds, qint64 total)
        : request_(request), halt_(halt), encoding_(encoding), rules_(rules), bounds_(std::move(bounds)),
          total_(total)
    {
    }
    size_t count() const { return bounds_.size() - 1; }

    // Safe from several threads at once. A range other than the first begins where the byte
    // before it says: after a LF, after a CR (whose LF may come first), or inside a line that
    // the range before owns.
    RangeResult index(size_t k, ScanState state) const
    {
        const qint64 a = bounds_[k];
        const qint64 b = bounds_[k + 1];
        RangeResult out;
        out.assumed = state;
        out.nextStart = a;
        LineBegin begin = request_.start.skipLeadingLf ? LineBegin::AfterCr : LineBegin::AtStart;
        if (k > 0) {
            char before = 0;
            const qint64 got = request_.file->read(FileOffset(a - 1), &before, 1);
            if (got < 0) throw ReadError();
            // The file shrank, or a NUL ended the text before: the range before says so.
            if (got == 0 || before == 0) return out;
            begin = before == '\n' ? LineBegin::AtStart : before == '\r' ? LineBegin::AfterCr : LineBegin::MidLine;
        }
        ByteLinePass pass(request_.scanner, rules_, encoding_, a, state, begin, b, total_);
        const qint64 blockSize = std::max<qint64>(request_.blockSize, 1);
        QByteArray block(qsizetype(std::min(blockSize, std::max<qint64>(total_ - a, 0)) + 1), Qt::Uninitialized);
        qint64 at = a;
        while (!pass.done() && !halt_()) {
            if (at >= total_) {
                pass.finish();
                break;
            }
            const qint64 want = std::min<qint64>(block.size() - 1, total_ - at);
            const qint64 ask = want + (at + want < total_ ? 1 : 0);
            const qint64 got = request_.file->read(FileOffset(at), block.data(), ask);
            if (got < 0) throw ReadError();
            if (got < ask) {
                // The file shrank meanwhile: its new end is the end.
                pass.feed(block.constData(), std::min(got, want), -1);
                at += std::min(got, want);
                pass.finish();
                break;
            }
            pass.feed(block.constData(), want, ask > want ? int(uchar(block[qsizetype(want)])) : -1);
            at += want;
        }
        out.lines = std::move(pass.lines());
        out.state = pass.state();
        out.longest = pass.longest();
        out.nextStart = pass.nextLineStart();
        out.readTo = at;
        out.final = pass.reachedEnd();
        out.endedAtNul = pass.endedAtNul();
        out.lastLineOpen = pass.lastLineOpen();
        out.endsAfterCr = pass.endsAfterCr();
        out.textEnd = pass.textEnd();
        return out;
    }

private:
    const LogIndexing::Request& request_;
    Halt halt_;
    LogEncoding encoding_;
    ByteRules rules_;
    std::vector<qint64> bounds_;
    qint64 total_;
};

// The byte pass: two threads index ranges, this one also hands them over in order. A range is
// read assuming the scanner state at its start is the one the last range handed over ended
// in; when the range before it ends in another, it is read again with that one.
void runBytePass(const LogIndexing::Request& request, Halt halt,
                 const std::function<void(std::shared_ptr<IndexBatch>)>& deliver, qint64 total,
                 LogEncoding encoding, qint64 first, const ByteRules& rules)
{
    std::vector<qint64> bounds{first};
    qint64 size = request.rangeBytes > 0 ? request.rangeBytes : FirstRange;
    while (bounds.back() < total) {
        bounds.push_back(std::min(total, bounds.back() + size));
        if (request.rangeBytes <= 0) size = std::min(size * 4, LargestRange);
    }
    const RangeIndexer indexer(request, halt, encoding, rules, bounds, total);
    const size_t ranges = indexer.count();
    // Under the mutex: the state a range is assumed to start in, the last one handed over
    // (a log that stays inside a block comment is then read once, not twice).
    ScanState lastHandedOver = request.start.state;
    auto startState = [&](size_t k) { return k == 0 ? request.start.state : lastHandedOver; };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<RangeResult>> results(ranges);
    size_t next = 0;
    size_t handedOver = 0;
    bool stop = false;
    std::exception_ptr helperError;

    struct Helper {
        std::thread thread;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Helper()
        {
            if (!thread.joinable()) return;
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
    } helper{{}, mutex, changed, stop};
    if (ranges > 1) {
        helper.thread = std::thread([&] {
            try {
                while (true) {
                    size_t k;
                    ScanState assumed;
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return stop || next >= ranges || next < handedOver + RangesAhead; });
                        if (stop || next >= ranges) return;
                        k = next++;
                        assumed = startState(k);
                    }
                    RangeResult r = indexer.index(k, assumed);
                    {
                        std::lock_guard lock(mutex);
                        results[k] = std::move(r);
                        if (halt()) stop = true;
                    }
                    changed.notify_all();
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                helperError = std::current_exception();
                stop = true;
                changed.notify_all();
            }
        });
    }

    ScanState carried = request.start.state;
    auto batch = std::make_shared<IndexBatch>();
    batch->encoding = encoding;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    bool deliveredOnce = false;
    qint64 pendingStart = first;
    std::optional<RangeResult> last;
    for (size_t k = 0; k < ranges; ++k) {
        std::optional<RangeResult> r;
        while (!r) {
            if (halt()) return;
            std::unique_lock lock(mutex);
            if (helperError) std::rethrow_exception(helperError);
            if (results[k]) {
                r = std::move(results[k]);
                results[k].reset();
            } else if (next < ranges && next < k + RangesAhead) {
                const size_t mine = next++;
                const ScanState assumed = startState(mine);
                lock.unlock();
                RangeResult own = indexer.index(mine, assumed);
                lock.lock();
                results[mine] = std::move(own);
            } else {
                changed.wait_for(lock, std::chrono::milliseconds(20));
            }
        }
        if (halt()) return;
        if (k > 0 && !r->lines.empty() && r->assumed != carried) *r = indexer.index(k, carried);
        if (!r->lines.empty()) carried = r->state;
        {
            std::lock_guard lock(mutex);
            handedOver = k + 1;
            lastHandedOver = carried;
        }
        changed.notify_all();
        batch->longest = std::max(batch->longest, r->longest);
        if (!r->lines.empty()) batch->runs.push_back(std::move(r->lines));
        pendingStart = r->nextStart;
        if (r->final) {
            last = std::move(r);
            break;
        }
        if (!deliveredOnce || sinceBatch.elapsed() >= BatchMs) {
            // The first range at once: its lines are the first screen.
            batch->textEnd = FileOffset(pendingStart);
            batch->bytesRead = pendingStart;
            batch->total = total;
            deliver(std::exchange(batch, std::make_shared<IndexBatch>()));
            batch->encoding = encoding;
            deliveredOnce = true;
            sinceBatch.restart();
        }
    }
    if (halt()) return;
    batch->done = true;
    batch->total = total;
    if (last) {
        batch->textEnd = FileOffset(last->textEnd);
        batch->bytesRead = last->readTo;
        batch->endedAtNul = last->endedAtNul;
        batch->lastLineOpen = last->lastLineOpen;
        batch->endsAfterCr = last->endsAfterCr;
    } else {
        // Nothing to read after the mark or after the lines already indexed.
        batch->textEnd = FileOffset(pendingStart);
        batch->bytesRead = std::max(total, request.start.offset.value);
        batch->endsAfterCr = ranges == 0 && request.start.skipLeadingLf;
    }
    deliver(batch);
}

// The pass that decodes every line, block by block, and hands it to the sinks. With deliver,
// batches go there as the index; without, only the sinks get anything. False when halted
// before the end (the sinks are not finished then); read errors and what sinks throw go to
// the caller.
bool runDecodingPass(const LogIndexing::Request& request, Halt halt, qint64 total,
                     const std::function<void(std::shared_ptr<IndexBatch>)>* deliver,
                     std::atomic<qint64>* position = nullptr)
{
    const qint64 blockSize = std::max<qint64>(request.blockSize, 1);
    QByteArray block(qsizetype(std::min(blockSize, std::max<qint64>(total - request.start.offset.value, 1))),
                     Qt::Uninitialized);
    LogIndexPass pass(request.scanner, request.start, request.sinks);
    qint64 at = request.start.offset.value;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    bool first = true;
    while (at < total) {
        if (halt()) return false;
        const qint64 want = std::min<qint64>(block.size(), total - at);
        const qint64 got = request.file->read(FileOffset(at), block.data(), want);
        if (got < 0) throw ReadError();
        if (got == 0) break;  // the file shrank meanwhile: its new end is the end
        pass.feed(QByteArrayView(block.constData(), got));
        at += got;
        if (position) position->store(at);
        if (pass.ended()) break;
        if (!deliver) {
            (void)pass.take();  // the index comes from elsewhere
        } else if (first || sinceBatch.elapsed() >= BatchMs) {
            // The first block at once: its lines are the first screen.
            auto batch = std::make_shared<IndexBatch>(pass.take());
            batch->total = total;
            (*deliver)(batch);
            first = false;
            sinceBatch.restart();
        }
    }
    if (halt()) return false;
    pass.finish();
    auto batch = std::make_shared<IndexBatch>(pass.take());
    batch->total = total;
    batch->done = true;
    if (deliver) (*deliver)(batch);
    return true;
}
}  // namespace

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
    auto failWith = [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("out of memory"));
        } catch (const ReadError&) {
            fail(QStringLiteral("read error"));
        } catch (const std::exception& x) {
            fail(QString::fromLocal8Bit(x.what()));
        } catch (...) {
            fail(QStringLiteral("unknown error"));
        }
    };
    std::exception_ptr sinkError;
    try {
        const qint64 total = request.readUpTo >= 0 ? request.readUpTo : request.file->size();
        if (total < 0) return fail(QStringLiteral("cannot read the file's size"));
        if (!request.decodeEveryLine) {
            LogEncoding encoding;
            qint64 first = request.start.offset.value;
            if (request.start.encoding) {
                encoding = *request.start.encoding;
            } else {
                char head[MarkBytes];
                const qint64 got = request.file->read(FileOffset(first), head,
                                                      std::clamp<qint64>(total - first, 0, MarkBytes));
                if (got < 0) return fail(QStringLiteral("read error"));
                const ByteOrderMark mark = detectByteOrderMark(QByteArrayView(head, got));
                encoding = mark.encoding;
                first += mark.length;
            }
            const ByteRules rules = ByteRules::of(request.scanner, encoding);
            if (rules.usable && request.sinks.empty())
                return runBytePass(request, {cancelled}, deliver, total, encoding, first, rules);
            if (rules.usable) {
                // The sinks want every line decoded: a decoding pass feeds them on a thread of
                // its own while the byte pass finds the index. The pass ends when both have,
                // and fails when either does.
                std::atomic<bool> sinksFailed{false};
                std::atomic<bool> stopSinks{false};  // the byte pass threw
                std::promise<void> sinksOver;
                const std::future<void> sinksOverSeen = sinksOver.get_future();
                std::atomic<qint64> sinksAt{request.start.offset.value};
                bool sinksDone = false;
                auto feedSinks = [&] {
                    try {
                        sinksDone = runDecodingPass(request, {cancelled, &stopSinks}, total, nullptr, &sinksAt);
                    } catch (...) {
                        sinkError = std::current_exception();
                        sinksFailed = true;
                    }
                    sinksOver.set_value();
                };
                struct Joined {
                    std::thread thread;
                    std::atomic<bool>& stop;
                    ~Joined()
                    {
                        if (!thread.joinable()) return;
                        stop = true;
                        thread.join();
                    }
                } sinkThread{std::thread(feedSinks), stopSinks};
                // The lines go to the view as the byte pass finds them; the progress shown is
                // that of the slower pass, and the end waits for both.
                std::shared_ptr<IndexBatch> last;
                auto holdLast = [&](std::shared_ptr<IndexBatch> batch) {
                    if (batch->done) {
                        last = std::make_shared<IndexBatch>();
                        last->encoding = batch->encoding;
                        last->textEnd = batch->textEnd;
                        last->bytesRead = batch->bytesRead;
                        last->total = batch->total;
                        last->done = true;
                        last->endedAtNul = batch->endedAtNul;
                        last->lastLineOpen = batch->lastLineOpen;
                        last->endsAfterCr = batch->endsAfterCr;
                        batch->done = false;
                    }
                    batch->progress = std::min(batch->bytesRead, sinksAt.load());
                    deliver(std::move(batch));
                };
                runBytePass(request, {cancelled, &sinksFailed}, holdLast, total, encoding, first, rules);
                // Then the sinks' pass to its end, with its progress every batch interval.
                while (last && !cancelled.load()
                       && sinksOverSeen.wait_for(std::chrono::milliseconds(BatchMs)) != std::future_status::ready
                       && !cancelled.load()) {
                    auto progress = std::make_shared<IndexBatch>();
                    progress->encoding = last->encoding;
                    progress->textEnd = last->textEnd;
                    progress->bytesRead = last->bytesRead;
                    progress->total = last->total;
                    progress->progress = std::min(last->bytesRead, sinksAt.load());
                    deliver(std::move(progress));
                }
                sinkThread.thread.join();
                if (sinkError) return failWith(sinkError);
                if (!sinksDone) return finishSinks(false);  // cancelled
                if (last && !cancelled.load()) deliver(last);
                return;
            }
        }
        if (!runDecodingPass(request, {cancelled}, total, &deliver)) finishSinks(false);
    } catch (...) {
        failWith(sinkError ? sinkError : std::current_exception());
    }
}
