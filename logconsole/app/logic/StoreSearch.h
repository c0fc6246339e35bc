#pragma once
// Questions asked of the whole log store: who was logged on a computer at a given time, the
// last logon of a user, the sessions still open, any text or regular expression. The store is
// read on two worker threads, each log once, and nothing is kept on disk. Lines are read as
// the viewer shows them, so a result opens the log at the line it names.

#include "LogStore.h"
#include "SessionReport.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Sessions {
class SessionIndex;
}

namespace StoreSearch {

enum class QuestionKind { WhoWasOn, LastLogon, OpenSessions, Text };

struct Question {
    QuestionKind kind = QuestionKind::Text;
    QString name;       // the computer (WhoWasOn) or the user (LastLogon), any case
    QDateTime at;       // WhoWasOn: the date and time as the logs write them
    QString text;       // Text: a text (any case) or a regular expression
    bool regularExpression = false;
};

struct Hit {
    LogStore::LogCategory category = LogStore::LogCategory::Users;
    QString entry; // the tree entry's text
    QDate date;    // invalid when the line gives none
    QTime time;
    qint64 line = 0; // 0-based
    QString text;
    bool open = false; // a session without a logoff line
};

enum class Outcome { Finished, Cancelled, BadQuestion };

struct Answer {
    Outcome outcome = Outcome::Finished;
    std::vector<Hit> hits;
    bool truncated = false;   // more hits than are kept
    int logsSearched = 0;
    QStringList unreadableLogs; // paths
    QString error;            // BadQuestion: why
    bool fromIndex = false;   // answered by the session index, up to date
    bool indexNotReady = false; // a session question read from the store: the index is still being built
    QString indexSetAside;    // the index file was damaged or not ours: moved here, built anew
};

inline constexpr std::size_t kMaxHits = 10000;

// The order of an answer's hits: by the time of the logon, latest first, for the last logon;
// else by category, entry and line.
void SortHits(QuestionKind kind, std::vector<Hit>& hits);

using ProgressFunction = std::function<void(int done, int total)>;

// Runs the question over the store below logRoot on `threads` threads (the caller's among
// them) and returns when done or cancelled. progress may be called from any of them.
Answer Run(const QString& logRoot, const Question& question, const std::atomic<bool>& cancel,
           const ProgressFunction& progress = {}, int threads = 2);

// The same in the background for a window: progress and the answer come as queued signals.
// Session questions are answered from the store's session index once it is up to date; until
// then the store is read, and the index is brought level after the answer.
class StoreSearcher : public QObject {
    Q_OBJECT
public:
    explicit StoreSearcher(QObject* parent = nullptr);
    ~StoreSearcher() override; // cancels and waits for a running search

    // False while another search runs.
    bool start(const QString& logRoot, const Question& question);
    // A report, from the session index brought level first (progress as for a search).
    bool startReport(const QString& logRoot, const ReportRequest& request, bool french);
    void cancel();
    // A search or a report runs: its answer has not come yet.
    bool isRunning() const { return running_; }
    // The worker goes on after an answer, bringing the session index level (idle() ends it).
    bool isIndexing() const { return indexing_; }

signals:
    void progress(int done, int total);
    void finished(const StoreSearch::Answer& answer);
    // After an answer, while the index is brought level.
    void indexProgress(int done, int total);
    // The worker has ended (after finished(), and after the index work that may follow it).
    void idle(bool indexUpToDate);
    void reportFinished(const StoreSearch::Report& report);

private:
    void join();
    // Stops what runs (an index being brought level included), marks a run begun with a fresh
    // cancel flag and the store's index, and gives the run's generation.
    int beginRun(const QString& logRoot);
    Answer answer(const QString& logRoot, const Question& question, const std::atomic<bool>& cancel,
                  const ProgressFunction& progress, bool& buildIndex);

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
    bool indexing_ = false; // the worker lives on after the answer, bringing the index level
    int generation_ = 0;
    // Used by one worker at a time: each start() joins the last one.
    std::shared_ptr<Sessions::SessionIndex> index_;
    QString indexRoot_;
};

} // namespace StoreSearch

Q_DECLARE_METATYPE(StoreSearch::Answer)
