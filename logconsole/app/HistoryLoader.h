#pragma once
// The history of the selected log, built off the window thread from the same pass that indexes
// the log for the viewer: HistoryLoader hands the viewer a LineSink that collects the lines (on
// the indexing thread) and posts the history to the window when the pass ends. For a log the
// viewer does not read, it can run a pass of its own.

#include "history/HistoryModel.h"
#include "history/SessionBuilder.h"
#include "viewer/LineSink.h"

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
    // The history of the lines seen so far, to the window.
    void post(bool readable, bool complete);

    History::LogOwner owner_;
    Deliver deliver_;
    History::SessionBuilder builder_;
};

class HistoryLoader : public QObject {
    Q_OBJECT
public:
    explicit HistoryLoader(QObject* parent = nullptr);
    ~HistoryLoader() override;

    // A sink for the viewer's pass over the selected log; the history before it is dropped.
    std::shared_ptr<LineSink> makeSink(History::LogOwner owner);
    // True while the viewer's pass still holds the last sink made.
    bool sinkHeld() const { return !lastSink_.expired(); }
    // Cancels the pass under way (its result is dropped) and reads the log at path.
    void start(const QString& path, History::LogOwner owner);
    void cancel();
    // True from a sink made or a pass started until its history is ready (or cancelled); a sink
    // that no pass holds any more reads nothing.
    bool isReading() const { return reading_ && (ownPass_ || !lastSink_.expired()); }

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
    // Starts a new generation and gives what posts its result.
    HistoryCollector::Deliver newDelivery();

    std::shared_ptr<Link> link_;
    std::weak_ptr<LineSink> lastSink_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 generation_ = 0;
    bool reading_ = false;
    bool ownPass_ = false; // the last reading is start()'s, not a sink's
};
