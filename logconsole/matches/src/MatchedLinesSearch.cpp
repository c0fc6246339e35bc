/*
 * Searches the log in steps, with one job at a time. searchFurther snapshots the lines from
 * searchedTo_ to the document's count and starts a BackgroundJob over them. The job's found
 * batches and its end come back through job.report. jobDone clears job_ and calls searchFurther
 * again, which picks up lines that arrived meanwhile. restart, start, stop and clear end the job
 * before they change any state, so an old job cannot append to a new list.
 */
#include "matches/MatchedLinesSearch.h"

#include "viewer/BackgroundJob.h"
#include "viewer/LineSnapshot.h"
#include "viewer/LogViewer.h"

#include <exception>
#include <new>
#include <vector>

namespace {
// Rethrows to learn the type: bad_alloc gets fixed text, other std exceptions their what(),
// anything else a generic text.
QString failureText(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

MatchedLinesSearch::MatchedLinesSearch(LogViewer* viewer, QObject* parent)
    : QObject(parent),
      viewer_(viewer),
      lines_(new MatchedLines([viewer](qsizetype line) { return viewer->lineText(int(line)); }, this))
{
    const LogDocument* doc = &viewer_->document();
    connect(doc, &LogDocument::linesAdded, this, &MatchedLinesSearch::searchFurther);
    connect(doc, &LogDocument::linesChanged, this, &MatchedLinesSearch::lastLineChanged);
    connect(doc, &LogDocument::indexingFinished, this, &MatchedLinesSearch::stateChanged);
    // Another log, the same one read again, or an edit: line numbers from before no longer hold.
    connect(viewer_, &LogViewer::linesReplaced, this, [this] {
        stopped_ = false;
        restart();
    });
}

MatchedLinesSearch::~MatchedLinesSearch() { endJob(); }

bool MatchedLinesSearch::start(const MatchQuery& query, QString* why)
{
    // Ended before the new query is compiled, so a job still holding the old matcher delivers
    // nothing more.
    endJob();
    matcher_ = LineMatcher::compile(query, why);
    stopped_ = false;
    restart();
    // After a bad pattern matcher_ is null, so restart only empties the list and searchFurther
    // returns at once.
    return matcher_ != nullptr;
}

void MatchedLinesSearch::restart()
{
    endJob();
    lines_->clear();
    searchedTo_ = 0;
    lastLineStale_ = false;
    searchFurther();
    emit stateChanged();
}

void MatchedLinesSearch::stop()
{
    // Does nothing when there is nothing to stop, so stateChanged fires only on a real change.
    if (stopped_ || !matcher_) return;
    endJob();
    stopped_ = true;
    emit stateChanged();
}

void MatchedLinesSearch::clear()
{
    endJob();
    matcher_.reset();
    stopped_ = false;
    lines_->clear();
    searchedTo_ = 0;
    emit stateChanged();
}

bool MatchedLinesSearch::isSearching() const
{
    // Still indexing counts as searching, because linesAdded will bring more lines to search.
    return matcher_ && !stopped_ && (job_ || viewer_->isIndexing());
}

void MatchedLinesSearch::endJob()
{
    // Batches not yet delivered are dropped with it.
    if (job_) job_->detach();
    job_.reset();
}

void MatchedLinesSearch::lastLineChanged()
{
    // If a job is running, searchFurther returns here, and jobDone's own call then handles the
    // stale line.
    if (!matcher_ || stopped_) return;
    lastLineStale_ = true;
    searchFurther();
}

void MatchedLinesSearch::searchFurther()
{
    if (!matcher_ || stopped_ || job_) return;
    const LogDocument& doc = viewer_->document();
    const qsizetype count = doc.lineCount();
    if (lastLineStale_ && count > 0 && searchedTo_ >= count) {
        // Searched while the writer was still in the middle of it: searched again whole.
        lines_->dropFrom(count - 1);
        searchedTo_ = count - 1;
    }
    lastLineStale_ = false;
    if (searchedTo_ >= count) return;
    auto snapshot = LineSnapshot::take(doc, searchedTo_, count);
    // Advanced before the job runs, so the next call starts exactly where this snapshot ends.
    searchedTo_ = count;
    const qint64 total = snapshot->work();
    // The job holds its own copies of snapshot and matcher_, so a later start or clear cannot
    // change the data or query of a running job.
    job_ = BackgroundJob::start(this, [this, snapshot, matcher = matcher_, total](BackgroundJob& job) {
        const auto shown = job.progress([this, total](qint64 done) { emit progress(done, total); });
        try {
            ForEachMatchingLine(
                *snapshot, *matcher, job.stopFlag(),
                [this, &job](std::span<const qsizetype> found) {
                    // The span is copied into a vector because the report runs after this callback
                    // has returned.
                    job.report([this, batch = std::vector<qsizetype>(found.begin(), found.end())] {
                        lines_->append(batch);
                    });
                    return true;
                },
                shown);
            // A stopped job reports nothing; whoever stopped it has already reset job_.
            if (!job.stopped()) job.report([this] { jobDone(); });
        } catch (...) {
            // A failure ends the job and stops the search; the lines found so far stay in the
            // list.
            job.report([this, why = failureText(std::current_exception())] {
                endJob();
                stopped_ = true;
                emit failed(why);
                emit stateChanged();
            });
        }
    });
    emit stateChanged();
}

void MatchedLinesSearch::jobDone()
{
    // Reset first, or searchFurther would see a running job and return.
    job_.reset();
    // Lines that came meanwhile, if any.
    searchFurther();
    // A new job has already emitted stateChanged, so the signal is sent only when the search went
    // idle.
    if (!job_) emit stateChanged();
}
