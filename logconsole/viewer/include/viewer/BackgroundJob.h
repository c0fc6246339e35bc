#pragma once
// Work on a worker thread that reports to an object on the window thread. stop() asks the work
// to end at its next check; detach() also drops every report not yet delivered, and is what
// the receiver does before it goes, so that nothing reaches an object that is gone.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class BackgroundJob : public std::enable_shared_from_this<BackgroundJob> {
public:
    // Starts work(job) on the viewer's worker pool; the job is handed to the work so that it
    // can check stopped() and report().
    static std::shared_ptr<BackgroundJob> start(QObject* receiver,
                                                std::function<void(BackgroundJob&)> work);

    explicit BackgroundJob(QObject* receiver) : receiver_(receiver) {}

    const std::atomic<bool>& stopFlag() const { return stopped_; }
    bool stopped() const { return stopped_.load(); }
    void stop() { stopped_.store(true); }
    void detach();

    // From the worker: runs f on the receiver's thread, unless detached by then.
    void report(std::function<void()> f);
    // From the worker: a progress callback that reports show(done) as report() does, at most
    // every 100 ms so that a long walk does not flood the receiver's events.
    std::function<void(qint64)> progress(std::function<void(qint64)> show);

private:
    std::mutex mutex_;
    QObject* receiver_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> detached_{false};
};
