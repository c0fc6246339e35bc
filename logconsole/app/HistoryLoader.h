#pragma once
// The history of the selected log, built off the window thread. HistoryCollector takes the
// log's lines one by one, as the viewer's indexing pass hands them out (line number from 0,
// the text as shown, on the worker thread, finish(false) when cancelled); HistoryLoader runs
// such a pass of its own over a file and hands the result to the window by queued call.

#include "history/HistoryModel.h"
#include "history/SessionBuilder.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct HistoryResult {
    bool readable = true; // false: the log could not be read
    History::SessionLog log;
    History::HistoryModel model;
};

class HistoryCollector {
public:
    using Deliver = std::function<void(std::shared_ptr<const HistoryResult>)>;
    HistoryCollector(History::LogOwner owner, Deliver deliver);

    void addLine(qint64 lineNumber, QStringView text) { builder_.addLine(lineNumber, text); }
    void finish(bool complete);
    void fail();

private:
    History::LogOwner owner_;
    Deliver deliver_;
    History::SessionBuilder builder_;
};

class HistoryLoader : public QObject {
    Q_OBJECT
public:
    explicit HistoryLoader(QObject* parent = nullptr);
    ~HistoryLoader() override;

    // Cancels the pass under way (its result is dropped) and reads the log at path.
    void start(const QString& path, History::LogOwner owner);
    void cancel();

signals:
    // Only for the last pass started, and not when it was cancelled.
    void ready(std::shared_ptr<const HistoryResult> result);

private:
    // What a worker needs to reach the loader; cleared when the loader goes, so that a
    // worker that outlives it posts nothing.
    struct Link {
        std::mutex mutex;
        HistoryLoader* loader = nullptr;
    };
    std::shared_ptr<Link> link_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 generation_ = 0;
};
