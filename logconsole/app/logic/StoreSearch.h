#pragma once
// Questions asked of the whole log store: who was logged on a computer at a given time, the
// last logon of a user, the sessions still open, any text or regular expression. The store is
// read on two worker threads, each log once, and nothing is kept on disk. Lines are read as
// the viewer shows them, so a result opens the log at the line it names.

#include "LogStore.h"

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
class StoreSearcher : public QObject {
    Q_OBJECT
public:
    explicit StoreSearcher(QObject* parent = nullptr);
    ~StoreSearcher() override; // cancels and waits for a running search

    // False while another search runs.
    bool start(const QString& logRoot, const Question& question);
    void cancel();
    bool isRunning() const { return running_; }

signals:
    void progress(int done, int total);
    void finished(const StoreSearch::Answer& answer);

private:
    void join();

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
};

} // namespace StoreSearch

Q_DECLARE_METATYPE(StoreSearch::Answer)
