#include "viewer/BackgroundJob.h"

#include <QElapsedTimer>
#include <QThreadPool>

namespace {
QThreadPool& workerPool()
{
    // Threads of its own: a find or an export over a large log must not wait behind the
    // indexing pass or the directory work, nor hold them up.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}
}  // namespace

std::shared_ptr<BackgroundJob> BackgroundJob::start(QObject* receiver, std::function<void(BackgroundJob&)> work)
{
    auto job = std::make_shared<BackgroundJob>(receiver);
    workerPool().start([job, work = std::move(work)] {
        // The work reports its own failures; nothing it lets through may end the program.
        try {
            work(*job);
        } catch (...) {
        }
    });
    return job;
}

void BackgroundJob::detach()
{
    std::lock_guard lock(mutex_);
    stopped_.store(true);
    detached_.store(true);
    receiver_ = nullptr;
}

void BackgroundJob::report(std::function<void()> f)
{
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    // Held under the lock: the receiver detaches before it goes, so it is alive here; a call
    // still queued when it goes is dropped with its events.
    QMetaObject::invokeMethod(
        receiver_,
        [self = shared_from_this(), f = std::move(f)] {
            if (!self->detached_.load()) f();
        },
        Qt::QueuedConnection);
}

std::function<void(qint64)> BackgroundJob::progress(std::function<void(qint64)> show)
{
    QElapsedTimer sinceReport;
    sinceReport.start();
    return [this, sinceReport, show = std::move(show)](qint64 done) mutable {
        if (sinceReport.elapsed() < 100) return;
        sinceReport.restart();
        report([show, done] { show(done); });
    };
}
