#pragma once
// Finds every line of the viewer's log that matches a query and hands them to a MatchedLines
// list: the lines are searched on the viewer's workers, their indexes come back in batches by
// queued calls, so the first ones show at once and the window never waits. Lines that come
// later (the log still being read, or growing while shown) are searched as they come, only
// those; a log read again or edited is searched again from its start.

#include "matches/MatchedLines.h"
#include "viewer/LineMatching.h"

#include <QObject>
#include <memory>

class BackgroundJob;
class LogViewer;

class MatchedLinesSearch : public QObject {
    Q_OBJECT
public:
    MatchedLinesSearch(LogViewer* viewer, QObject* parent = nullptr);
    ~MatchedLinesSearch() override;

    MatchedLines* lines() const { return lines_; }

    // Starts over with the query. False for an empty text or a bad pattern (*why then says
    // what is wrong with it); the list is empty then and nothing is searched.
    bool start(const MatchQuery& query, QString* why = nullptr);
    // Ends the search and stops following the log; the lines found so far stay.
    void stop();
    // Stops and forgets the query and the lines.
    void clear();

    // The query in use; null before a start, after a bad pattern and after clear.
    std::shared_ptr<const LineMatcher> matcher() const { return matcher_; }
    // Lines are being searched, or the log is still being read and will be.
    bool isSearching() const;
    bool isStopped() const { return stopped_; }

signals:
    // isSearching() or isStopped() changed.
    void stateChanged();
    // How far the batch of lines under search is, in its own work units.
    void progress(qint64 done, qint64 total);
    // Reading the log failed; the search is stopped.
    void failed(const QString& reason);

private:
    void searchFurther();
    void restart();
    void lastLineChanged();
    void jobDone();
    void endJob();

    LogViewer* viewer_;
    MatchedLines* lines_;
    std::shared_ptr<const LineMatcher> matcher_;
    std::shared_ptr<BackgroundJob> job_;
    // Lines before it are searched or handed to the running job.
    qsizetype searchedTo_ = 0;
    bool stopped_ = false;
    // The last line got more of its text after it was searched.
    bool lastLineStale_ = false;
};
