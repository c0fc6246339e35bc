/*
 * Builds a log's session history on a worker thread and hands it to the window through the ready
 * signal. HistoryCollector feeds lines to a SessionBuilder and, on finish or fail, builds the
 * model and calls its Deliver. Every Deliver comes from newDelivery, which cancels the previous
 * pass, starts a new generation, and binds a fresh cancel flag and the shared Link. It queues a
 * call to the window thread that emits only if that generation is still current. The Link outlives
 * the loader, so a late worker finds its pointer cleared.
 */
#include "HistoryLoader.h"

#include "history/LogLines.h"

#include <QMetaObject>

#include <thread>

HistoryCollector::HistoryCollector(History::LogOwner owner, Deliver deliver)
    : owner_(owner), deliver_(std::move(deliver))
{
}

void HistoryCollector::finish(bool complete)
{
    post(true, complete);
}

void HistoryCollector::fail()
{
    post(false, false);
}

// Both finish and fail build the history from the lines already seen; fail only marks it
// unreadable.
void HistoryCollector::post(bool readable, bool complete)
{
    auto result = std::make_shared<HistoryResult>();
    result->readable = readable;
    result->log = builder_.finish(complete);
    result->model = History::BuildHistoryModel(result->log, owner_);
    deliver_(std::move(result));
}

HistoryLoader::HistoryLoader(QObject* parent) : QObject(parent), link_(std::make_shared<Link>())
{
    link_->loader = this;
}

HistoryLoader::~HistoryLoader()
{
    // Cancelling first stops deliveries not yet posted. Clearing the pointer under the mutex means
    // a worker's delivery either posts before this point or finds nullptr.
    cancel();
    const std::lock_guard lock(link_->mutex);
    link_->loader = nullptr;
}

void HistoryLoader::cancel()
{
    if (cancel_)
        cancel_->store(true);
    cancel_.reset();
    // Bumping the generation also drops a result whose queued call is already on its way to the
    // window thread.
    ++generation_;
    reading_ = false;
}

namespace {

// The collector on the viewer's indexing pass.
class HistorySink : public LineSink {
public:
    HistorySink(History::LogOwner owner, HistoryCollector::Deliver deliver) : collector_(owner, std::move(deliver)) {}
    void addLine(qint64 lineNumber, QStringView text) override { collector_.addLine(lineNumber, text); }
    void finish(bool complete) override { collector_.finish(complete); }

private:
    HistoryCollector collector_;
};

} // namespace

HistoryCollector::Deliver HistoryLoader::newDelivery()
{
    cancel();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    reading_ = true;
    const quint64 generation = generation_;
    std::shared_ptr<Link> link = link_;
    std::shared_ptr<std::atomic<bool>> cancelled = cancel_;
    return [link, cancelled, generation](std::shared_ptr<const HistoryResult> result) {
        if (cancelled->load())
            return;
        const std::lock_guard lock(link->mutex);
        if (HistoryLoader* loader = link->loader) {
            QMetaObject::invokeMethod(
                loader,
                [loader, result, generation] {
                    if (generation == loader->generation_) {
                        loader->reading_ = false;
                        emit loader->ready(result);
                    }
                },
                Qt::QueuedConnection);
        }
    };
}

std::shared_ptr<LineSink> HistoryLoader::makeSink(History::LogOwner owner)
{
    auto sink = std::make_shared<HistorySink>(owner, newDelivery());
    lastSink_ = sink;
    ownPass_ = false;
    return sink;
}

void HistoryLoader::start(const QString& path, History::LogOwner owner)
{
    HistoryCollector::Deliver deliver = newDelivery();
    ownPass_ = true;
    std::shared_ptr<std::atomic<bool>> cancelled = cancel_;
    // Detached: a cancelled pass ends at its next block and posts nothing.
    std::thread([path, owner, cancelled, deliver] {
        // Any exception ends the worker with a result that has readable false and an empty log and
        // model. The inner catch keeps a second failure from leaving the thread, which would
        // terminate the program.
        try {
            HistoryCollector collector(owner, deliver);
            const History::ReadOutcome outcome = History::ReadLogLines(
                path, [&collector](qint64 n, QStringView text) { collector.addLine(n, text); }, cancelled.get());
            if (outcome == History::ReadOutcome::Failed)
                collector.fail();
            else
                collector.finish(outcome == History::ReadOutcome::Done);
        } catch (...) {
            // Out of memory on a huge log: the tab says the log could not be read.
            try {
                auto result = std::make_shared<HistoryResult>();
                result->readable = false;
                deliver(std::move(result));
            } catch (...) {
            }
        }
    }).detach();
}
