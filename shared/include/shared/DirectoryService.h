#pragma once

// Directory work off the window thread. Jobs run one after the other on a
// worker thread of the service's own, each under a cancel flag that its
// directory calls watch (a cancelled call abandons its pending request and
// returns at once); what a job produces is handed back to the thread that
// created the service by a queued call, and only while its receiver lives.
// Every job's exceptions are caught on the worker and handed back as text.

#include "shared/Error.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace Directory {

// What a running job sees of its run.
class JobContext {
public:
    // True once the service was told to cancel this job.
    bool Cancelled() const;
    // Runs deliver on the service's thread, after what was handed back
    // before, if the job's receiver still lives.
    void Post(std::function<void()> deliver) const;

    struct Run;
    explicit JobContext(std::shared_ptr<Run> run) : run_(std::move(run)) {}

private:
    std::shared_ptr<Run> run_;
};

class DirectoryService {
public:
    DirectoryService();
    // Cancels what runs and waits a moment for it; a job that cannot stop at
    // once (a name lookup) ends on its own, its results dropped.
    ~DirectoryService();
    DirectoryService(const DirectoryService&) = delete;
    DirectoryService& operator=(const DirectoryService&) = delete;

    // Runs job on the worker, then done(result) on this thread. Result has a
    // QString failure: the text of an exception the job raised.
    template <class Result>
    void Run(QObject* receiver, std::function<Result(const JobContext&)> job,
             std::function<void(Result)> done)
    {
        Submit(receiver, [job = std::move(job), done = std::move(done)](const JobContext& context) {
            Result result;
            try {
                result = job(context);
            } catch (const Vesk::Error& error) {
                result.failure = error.message();
            } catch (const std::exception& error) {
                result.failure = QString::fromUtf8(error.what());
            } catch (...) {
                result.failure = QStringLiteral("?");
            }
            return std::function<void()>([done, result = std::move(result)] { done(result); });
        });
    }

    // The running job and those waiting are told to give up.
    void CancelAll();
    // True while a job runs or waits.
    bool Busy() const;

private:
    using Work = std::function<std::function<void()>(const JobContext&)>;
    void Submit(QObject* receiver, Work work);

public:
    struct State;

private:
    std::shared_ptr<State> state_;
    std::future<void> ended_;
};

} // namespace Directory
