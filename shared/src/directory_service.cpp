/*
 * Runs directory jobs one at a time, in submission order, on a single detached worker thread. Each
 * job's result goes back to the thread that created the service. A job returns a delivery
 * function, which Post queues onto the mailbox object, and which runs only if the job's receiver
 * still exists. Service and worker share State under one mutex. Each job's Run holds only a weak
 * reference to State, so posts made after the service is gone are dropped. Destruction stops the
 * worker, cancels the running job and waits at most two seconds.
 */
#include "shared/DirectoryService.h"

#include "platform/cancellation.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Directory {

struct DirectoryService::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::shared_ptr<JobContext::Run>, Work>> queue;
    // The job the worker is executing, kept so CancelAll and the destructor can cancel it.
    std::shared_ptr<JobContext::Run> running;
    bool stopping = false;
    // Deliveries go through this object on the service's thread; it is
    // deleted (under the mutex) when the service ends.
    QObject* mailbox = nullptr;
};

struct JobContext::Run {
    platform::CancelFlag cancel;
    QPointer<QObject> receiver;
    std::weak_ptr<DirectoryService::State> state;
};

bool JobContext::Cancelled() const
{
    return run_->cancel.IsSet();
}

void JobContext::Post(std::function<void()> deliver) const
{
    const auto state = run_->state.lock();
    if (!state)
        return;
    // The lock is held through invokeMethod because the destructor deletes mailbox under the same
    // mutex; without it, the mailbox could be deleted in the middle of a post.
    std::lock_guard lock(state->mutex);
    if (!state->mailbox)
        return;
    QMetaObject::invokeMethod(
        state->mailbox,
        [receiver = run_->receiver, deliver = std::move(deliver)] {
            // The receiver is checked when the delivery runs, not when it is posted.
            if (receiver)
                deliver();
        },
        Qt::QueuedConnection);
}

namespace {

void Worker(std::shared_ptr<DirectoryService::State> state, std::promise<void> finished)
{
    for (;;) {
        std::shared_ptr<JobContext::Run> run;
        std::function<std::function<void()>(const JobContext&)> work;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // Stopping takes precedence over queued jobs; the destructor has already cleared the
            // queue.
            if (state->stopping)
                break;
            run = std::move(state->queue.front().first);
            work = std::move(state->queue.front().second);
            state->queue.pop_front();
            state->running = run;
        }
        const JobContext context(run);
        std::function<void()> deliver;
        {
            // The job's cancel flag is in scope only while its work runs.
            const platform::CancelScope scope(run->cancel);
            try {
                deliver = work(context);
            } catch (...) {
                // Run's wrapper catches the job's own; nothing may leave the thread.
            }
        }
        // Post takes the mutex itself, so it is called outside the lock.
        if (deliver)
            context.Post(std::move(deliver));
        std::lock_guard lock(state->mutex);
        state->running.reset();
    }
    finished.set_value();
}

} // namespace

DirectoryService::DirectoryService() : state_(std::make_shared<State>())
{
    // Created on the constructing thread, so queued deliveries run on that thread.
    state_->mailbox = new QObject;
    std::promise<void> finished;
    ended_ = finished.get_future();
    std::thread(Worker, state_, std::move(finished)).detach();
}

DirectoryService::~DirectoryService()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        if (state_->running)
            state_->running->cancel.Cancel();
        state_->queue.clear();
        delete state_->mailbox;
        state_->mailbox = nullptr;
    }
    state_->wake.notify_all();
    // A cancelled directory call returns within a fraction of a second; a
    // name lookup in progress may not, and the worker then ends on its own.
    ended_.wait_for(std::chrono::seconds(2));
}

void DirectoryService::Submit(QObject* receiver, Work work)
{
    auto run = std::make_shared<JobContext::Run>();
    run->receiver = receiver;
    run->state = state_;
    {
        std::lock_guard lock(state_->mutex);
        // Jobs run in the order they were queued; the worker is woken after the lock is released.
        state_->queue.emplace_back(std::move(run), std::move(work));
    }
    state_->wake.notify_one();
}

// Only sets flags: queued jobs still run, and their work must check Cancelled to end early.
void DirectoryService::CancelAll()
{
    std::lock_guard lock(state_->mutex);
    if (state_->running)
        state_->running->cancel.Cancel();
    for (auto& waiting : state_->queue)
        waiting.first->cancel.Cancel();
}

bool DirectoryService::Busy() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running || !state_->queue.empty();
}

} // namespace Directory
