#include "StoreSearch.h"

#include "IndexedSearch.h"
#include "StoreLogFiles.h"
#include "sessions/SessionIndex.h"
#include "history/LogLines.h"
#include "history/SessionBuilder.h"
#include "history/SessionLine.h"
#include "viewer/ByteSearch.h"
#include "viewer/RequiredBytes.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace StoreSearch {
namespace {

using History::LineKind;
using History::SessionLine;
using History::WallSeconds;

// What one question does with the lines of one log.
class LineConsumer {
public:
    virtual ~LineConsumer() = default;
    virtual void line(qint64 number, QStringView text) = 0;
    virtual void finish(std::vector<Hit>& hits) = 0;
};

Hit MakeHit(const LogFile& file, QDate date, QTime time, qint64 line, const QString& text, bool open = false)
{
    Hit hit;
    hit.category = file.category;
    hit.entry = file.entry;
    hit.date = date;
    hit.time = time;
    hit.line = line;
    hit.text = text;
    hit.open = open;
    return hit;
}

Hit SessionHit(const LogFile& file, const History::Session& session, const QString& logonLine)
{
    const QDateTime start = History::FromWallSeconds(session.start);
    return MakeHit(file, start.date(), start.time(), session.startLine, logonLine, session.isOpen());
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The sessions of a log that `keep` accepts; `keep` sees the log's names so that it
// can compare a session's computer or user.
class SessionsConsumer : public LineConsumer {
public:
    using Keep = std::function<bool(const History::Session&, const QStringList& names)>;
    SessionsConsumer(const LogFile& file, Keep keep)
        : keep_(std::move(keep)),
          builder_([this, &file](const History::Session& s, const QString& logonLine) {
              if (keep_(s, builder_.names()))
                  found_.push_back(SessionHit(file, s, logonLine));
          })
    {
    }
    void line(qint64 number, QStringView text) override { builder_.addLine(number, text); }
    void finish(std::vector<Hit>& hits) override
    {
        builder_.finish();
        hits.insert(hits.end(), found_.begin(), found_.end());
    }

private:
    Keep keep_;
    std::vector<Hit> found_;
    History::SessionBuilder builder_;
};

// Sessions on the computer that had begun at `at` and had not ended by then.
SessionsConsumer::Keep WhoWasOn(const Question& q)
{
    const WallSeconds at = History::ToWallSeconds(q.at.date(), q.at.time());
    return [computer = q.name, at](const History::Session& s, const QStringList& names) {
        if (!SameName(names[s.computer], computer) || s.start > at)
            return false;
        const bool ended = s.isOpen() ? (s.endedBefore != History::kNoTime && s.endedBefore <= at) : s.end <= at;
        return !ended;
    };
}

// Keeps the day that "###" lines give to the undated lines below them.
class DayTracker {
public:
    // The line read, with its date filled from the day line above when it has none.
    SessionLine read(QStringView text)
    {
        SessionLine line = History::ParseSessionLine(text);
        if (line.kind == LineKind::Day)
            day_ = line.date;
        else if (line.kind == LineKind::UnreadableDay)
            day_ = QDate();
        else if ((line.kind == LineKind::Logon || line.kind == LineKind::Logoff) && !line.date.isValid())
            line.date = day_;
        return line;
    }

private:
    QDate day_;
};

class LastLogonConsumer : public LineConsumer {
public:
    LastLogonConsumer(const LogFile& file, const Question& q) : file_(file), user_(q.name) {}
    void line(qint64 number, QStringView text) override
    {
        const SessionLine line = days_.read(text);
        if (line.kind != LineKind::Logon || !line.date.isValid() || !SameName(line.user, user_))
            return;
        const WallSeconds at = History::ToWallSeconds(line.date, line.time);
        if (!best_ || at >= bestAt_) {
            best_ = MakeHit(file_, line.date, line.time, number, text.toString());
            bestAt_ = at;
        }
    }
    void finish(std::vector<Hit>& hits) override
    {
        if (best_)
            hits.push_back(*best_);
    }

private:
    const LogFile& file_;
    QString user_;
    DayTracker days_;
    std::optional<Hit> best_;
    WallSeconds bestAt_ = 0;
};


class TextConsumer : public LineConsumer {
public:
    TextConsumer(const LogFile& file, const Question& q, const QRegularExpression* pattern)
        : file_(file), text_(q.text), pattern_(pattern)
    {
    }
    void line(qint64 number, QStringView text) override
    {
        // Every line goes through the day tracker, so that a hit below a day line gets its date.
        const SessionLine line = History::MayBeSessionLine(text) ? days_.read(text) : SessionLine();
        const bool match = pattern_ ? pattern_->match(text).hasMatch() : text.contains(QStringView(text_), Qt::CaseInsensitive);
        if (!match)
            return;
        Hit hit = MakeHit(file_, line.date, QTime(), number, text.toString());
        if (line.kind == LineKind::Logon || line.kind == LineKind::Logoff)
            hit.time = line.time;
        found_.push_back(std::move(hit));
    }
    void finish(std::vector<Hit>& hits) override { hits.insert(hits.end(), found_.begin(), found_.end()); }

private:
    const LogFile& file_;
    QString text_;
    const QRegularExpression* pattern_;
    DayTracker days_;
    std::vector<Hit> found_;
};

// One line's bytes as the viewer shows them, by the viewer's own line decoder.
QString DecodeLine(const char* begin, const char* end, LineDecoder& decoder)
{
    return decoder.decode(QByteArrayView(begin, end - begin));
}

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

enum class FastRead { Done, Cancelled, Failed, NotByteText };

// Bytes read into [data, data + size), 0 at the end of the file, -1 on an error.
qint64 ReadSome(int fd, char* data, qsizetype size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, std::size_t(size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Feeds the consumer only the lines whose bytes hold the finder's text (any ASCII case), each
// preceded by the last "###" line above it since the previous one fed, so that days are known.
// Works on windows-1252 and UTF-8 logs, where ASCII text has its own bytes; a UTF-16 log
// gives NotByteText and is read whole instead.
FastRead ReadMatchingLines(const FileDescriptor& file, const ByteFinder& finder, LineConsumer& consumer,
                           const std::atomic<bool>& cancel, QByteArray& buffer)
{
    // The listing took regular files only; one may have been put in a listed file's place since.
    struct stat st {};
    if (!file.isOpen() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FastRead::Failed;
    // The log is what the file holds when it is opened: lines a writer adds meanwhile wait for
    // the next search, and a last block needs no count of its lines for a block after it.
    const qint64 size = st.st_size;
    qint64 total = 0;

    constexpr qsizetype kBlock = 8 << 20;
    if (buffer.size() < kBlock)
        buffer.resize(kBlock);
    qsizetype filled = 0;
    std::optional<LineDecoder> decoder;
    bool started = false;
    bool atEnd = false;
    qint64 lineNumber = 0;

    while (!atEnd) {
        if (cancel.load(std::memory_order_relaxed))
            return FastRead::Cancelled;
        if (buffer.size() - filled < kBlock / 2)
            buffer.resize(filled + kBlock); // a line longer than a block
        const qint64 got = ReadSome(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            return FastRead::Failed;
        total += got;
        atEnd = got == 0 || total >= size;
        // The text ends at a NUL.
        if (const void* nul = std::memchr(buffer.constData() + filled, 0, std::size_t(got))) {
            filled = static_cast<const char*>(nul) - buffer.constData();
            atEnd = true;
        } else {
            filled += got;
        }
        if (!started) {
            if (!atEnd && filled < 3)
                continue;
            started = true;
            const ByteOrderMark bom = detectByteOrderMark(QByteArrayView(buffer.constData(), filled));
            if (codeUnitBytes(bom.encoding) != 1)
                return FastRead::NotByteText;
            decoder.emplace(bom.encoding);
            const qsizetype mark = bom.length;
            std::memmove(buffer.data(), buffer.constData() + mark, std::size_t(filled - mark));
            filled -= mark;
        }
        const char* data = buffer.constData();
        const char* const begin = data;
        const char* const limit = data + filled;

        // Only whole lines are read now; the rest waits for the next block.
        const char* cut = limit;
        if (!atEnd) {
            cut = nullptr;
            for (const char* p = limit; p > begin; --p) {
                if (p[-1] == '\n' || (p[-1] == '\r' && p < limit)) {
                    cut = p;
                    break;
                }
            }
            if (!cut)
                continue; // no whole line yet: read more into the same buffer
        }

        const char* counted = begin; // line start up to which lineNumber is known
        const char* fed = begin;     // day lines before this were looked at
        auto feedLastDayLine = [&](const char* lineStart) {
            // The last line starting with "###" in [fed, lineStart).
            for (const char* hash = lineStart; hash > fed;) {
                hash = static_cast<const char*>(memrchr(fed, '#', std::size_t(hash - fed)));
                if (!hash)
                    break;
                const char* start = hash;
                while (start > fed && !IsBreak(start[-1]))
                    --start;
                const char* text = start;
                while (text < hash && (*text == ' ' || *text == '\t'))
                    ++text;
                if (lineStart - text >= 3 && std::memcmp(text, "###", 3) == 0) {
                    const char* end = text;
                    while (end < lineStart && !IsBreak(*end))
                        ++end;
                    lineNumber += CountLineBreaks(counted, start, limit);
                    counted = start;
                    consumer.line(lineNumber, DecodeLine(start, end, *decoder));
                    break;
                }
                hash = start;
            }
            fed = lineStart;
        };

        for (qsizetype at = finder.find(begin, cut - begin); at >= 0;) {
            const char* hit = begin + at;
            const char* start = hit;
            while (start > counted && !IsBreak(start[-1]))
                --start;
            feedLastDayLine(start);
            lineNumber += CountLineBreaks(counted, start, limit);
            const char* end = hit;
            while (end < cut && !IsBreak(*end))
                ++end;
            consumer.line(lineNumber, DecodeLine(start, end, *decoder));
            // Past the line and its break.
            const char* next = end;
            if (next < cut)
                next += (*next == '\r' && next + 1 < limit && next[1] == '\n') ? 2 : 1;
            if (next > cut)
                next = cut;
            lineNumber += next > end ? 1 : 0;
            counted = fed = next;
            at = next < cut ? finder.find(begin, cut - begin, next - begin) : -1;
        }
        if (atEnd)
            break;
        // The day and the line count carry over to the next block.
        feedLastDayLine(cut);
        lineNumber += CountLineBreaks(counted, cut, limit);
        const qsizetype rest = limit - cut;
        std::memmove(buffer.data(), cut, std::size_t(rest));
        filled = rest;
    }
    return FastRead::Done;
}

struct SharedState {
    const Question* question = nullptr;
    std::optional<ByteFinder> finder;
    std::optional<QRegularExpression> pattern;
    const StoreLogFiles* store = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<bool> stopped{false}; // cancelled, or enough hits
    std::atomic<std::size_t> nextFile{0};
    std::atomic<int> done{0};
    std::atomic<std::size_t> hitCount{0};
    std::mutex mutex;
    QStringList unreadable;
    const ProgressFunction* progress = nullptr;
};

std::unique_ptr<LineConsumer> MakeConsumer(const LogFile& file, SharedState& state)
{
    const Question& q = *state.question;
    switch (q.kind) {
    case QuestionKind::WhoWasOn:
        return std::make_unique<SessionsConsumer>(file, WhoWasOn(q));
    case QuestionKind::LastLogon:
        return std::make_unique<LastLogonConsumer>(file, q);
    case QuestionKind::OpenSessions:
        return std::make_unique<SessionsConsumer>(file, [](const History::Session& s, const QStringList&) { return s.isStillOpen(); });
    case QuestionKind::Text:
        break;
    }
    return std::make_unique<TextConsumer>(file, q, state.pattern ? &*state.pattern : nullptr);
}

// Made at the first line fed, so that the many logs without a line worth reading cost no
// consumer; one that saw no line has no hits.
class ConsumerAtFirstLine : public LineConsumer {
public:
    ConsumerAtFirstLine(const LogFile& file, SharedState& state) : file_(file), state_(state) {}
    void line(qint64 number, QStringView text) override
    {
        if (!made_)
            made_ = MakeConsumer(file_, state_);
        made_->line(number, text);
    }
    void finish(std::vector<Hit>& hits) override
    {
        if (made_)
            made_->finish(hits);
    }

private:
    const LogFile& file_;
    SharedState& state_;
    std::unique_ptr<LineConsumer> made_;
};

void SearchFiles(SharedState& state, std::vector<Hit>& hits)
{
    QByteArray buffer;
    const std::vector<LogFile>& files = state.store->logs();
    for (;;) {
        if (state.cancel->load(std::memory_order_relaxed) || state.stopped.load(std::memory_order_relaxed))
            return;
        const std::size_t index = state.nextFile.fetch_add(1);
        if (index >= files.size())
            return;
        const LogFile& file = files[index];
        ConsumerAtFirstLine consumer(file, state);
        bool read = true;
        bool whole = !state.finder;
        if (state.finder) {
            switch (ReadMatchingLines(state.store->open(file), *state.finder, consumer, *state.cancel, buffer)) {
            case FastRead::Done:
                break;
            case FastRead::Cancelled:
                return;
            case FastRead::Failed:
                read = false;
                break;
            case FastRead::NotByteText:
                whole = true;
                break;
            }
        }
        if (whole) {
            const auto outcome = History::ReadLogLines(
                state.store->path(file), [&](qint64 n, QStringView text) { consumer.line(n, text); }, state.cancel);
            if (outcome == History::ReadOutcome::Cancelled)
                return;
            read = outcome == History::ReadOutcome::Done;
        }
        if (read) {
            const std::size_t before = hits.size();
            consumer.finish(hits);
            if (state.hitCount.fetch_add(hits.size() - before) + (hits.size() - before) > kMaxHits)
                state.stopped = true;
        } else {
            const std::lock_guard lock(state.mutex);
            state.unreadable << state.store->path(file);
        }
        const int done = state.done.fetch_add(1) + 1;
        if (*state.progress)
            (*state.progress)(done, int(files.size()));
    }
}

// The text that every line worth reading must hold in its bytes, when there is one (any case,
// as the questions compare names and texts).
std::optional<RequiredBytes> NeedleOf(const Question& q)
{
    switch (q.kind) {
    case QuestionKind::WhoWasOn:
    case QuestionKind::LastLogon:
        return RequiredBytesOf(q.name, false, Qt::CaseInsensitive);
    case QuestionKind::Text:
        return RequiredBytesOf(q.text, q.regularExpression, Qt::CaseInsensitive);
    case QuestionKind::OpenSessions:
        break;
    }
    return std::nullopt;
}

int CategoryRank(LogStore::LogCategory category)
{
    for (std::size_t i = 0; i < LogStore::kRefreshOrder.size(); ++i) {
        if (LogStore::kRefreshOrder[i] == category)
            return int(i);
    }
    return 0;
}

} // namespace

void SortHits(QuestionKind kind, std::vector<Hit>& hits)
{
    if (kind == QuestionKind::LastLogon) {
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            const QDateTime x(a.date, a.time, Qt::UTC), y(b.date, b.time, Qt::UTC);
            if (x != y)
                return x > y;
            if (a.category != b.category)
                return CategoryRank(a.category) < CategoryRank(b.category);
            return a.entry.compare(b.entry, Qt::CaseInsensitive) < 0;
        });
    } else {
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            if (a.category != b.category)
                return CategoryRank(a.category) < CategoryRank(b.category);
            if (const int c = a.entry.compare(b.entry, Qt::CaseInsensitive); c != 0)
                return c < 0;
            return a.line < b.line;
        });
    }
}

Answer Run(const QString& logRoot, const Question& question, const std::atomic<bool>& cancel,
           const ProgressFunction& progress, int threads)
{
    Answer answer;
    auto bad = [&answer](const QString& why) {
        answer.outcome = Outcome::BadQuestion;
        answer.error = why;
        return answer;
    };
    SharedState state;
    state.question = &question;
    state.cancel = &cancel;
    state.progress = &progress;
    switch (question.kind) {
    case QuestionKind::WhoWasOn:
        if (question.name.trimmed().isEmpty() || !question.at.isValid())
            return bad(QStringLiteral("no computer or no time"));
        break;
    case QuestionKind::LastLogon:
        if (question.name.trimmed().isEmpty())
            return bad(QStringLiteral("no user"));
        break;
    case QuestionKind::Text:
        if (question.text.isEmpty())
            return bad(QStringLiteral("no text"));
        if (question.regularExpression) {
            state.pattern.emplace(question.text, QRegularExpression::CaseInsensitiveOption);
            if (!state.pattern->isValid())
                return bad(state.pattern->errorString());
            state.pattern->optimize();
        }
        break;
    case QuestionKind::OpenSessions:
        break;
    }
    if (const std::optional<RequiredBytes> needle = NeedleOf(question))
        state.finder.emplace(needle->bytes, needle->caseInsensitive);

    const StoreLogFiles store(logRoot);
    state.store = &store;
    if (progress)
        progress(0, int(store.logs().size()));

    std::vector<std::vector<Hit>> found(std::size_t(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&](std::size_t slot) {
        try {
            SearchFiles(state, found[slot]);
        } catch (...) {
            // Out of memory or the like: the others stop, the caller learns of it.
            const std::lock_guard lock(failureMutex);
            failure = std::current_exception();
            state.stopped = true;
        }
    };
    for (std::size_t t = 1; t < found.size(); ++t)
        helpers.emplace_back(work, t);
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);

    for (auto& part : found)
        answer.hits.insert(answer.hits.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    answer.logsSearched = state.done.load();
    answer.unreadableLogs = state.unreadable;
    answer.unreadableLogs.sort();
    if (cancel.load()) {
        answer.outcome = Outcome::Cancelled;
        return answer;
    }

    SortHits(question.kind, answer.hits);
    if (answer.hits.size() > kMaxHits || state.stopped.load()) {
        answer.truncated = answer.hits.size() > kMaxHits || state.stopped.load();
        if (answer.hits.size() > kMaxHits)
            answer.hits.resize(kMaxHits);
    }
    return answer;
}

StoreSearcher::StoreSearcher(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<StoreSearch::Answer>();
    qRegisterMetaType<StoreSearch::Report>();
}

StoreSearcher::~StoreSearcher()
{
    cancel();
    join();
}

void StoreSearcher::join()
{
    if (worker_.joinable())
        worker_.join();
}

void StoreSearcher::cancel()
{
    if (cancel_)
        cancel_->store(true);
}

Answer StoreSearcher::answer(const QString& logRoot, const Question& question, const std::atomic<bool>& cancel,
                             const ProgressFunction& progress, bool& buildIndex)
{
    buildIndex = false;
    Sessions::SessionIndex* index = IndexAnswers(question.kind) ? index_.get() : nullptr;
    QString setAside;
    if (index && (index->isOpen() || index->open())) {
        // A file that holds the store already is brought level at once (only appended lines
        // are read); an empty one is built after the answer, which reads the store anyway.
        if (index->isUpToDate() || index->hasLogs()) {
            const Sessions::UpdateResult level = index->update(cancel);
            if (level.outcome == Sessions::UpdateResult::Outcome::UpToDate) {
                if (std::optional<Answer> fromIndex = AnswerFromIndex(*index, question, &cancel)) {
                    fromIndex->fromIndex = true;
                    fromIndex->logsSearched = level.logs;
                    fromIndex->unreadableLogs = level.unreadableLogs;
                    fromIndex->indexSetAside = index->takeSetAsideNotice();
                    return *fromIndex;
                }
            }
        }
        setAside = index->takeSetAsideNotice();
        buildIndex = index->isOpen() || !setAside.isEmpty();
    }
    Answer answer = Run(logRoot, question, cancel, progress);
    answer.indexNotReady = buildIndex;
    answer.indexSetAside = setAside;
    return answer;
}

int StoreSearcher::beginRun(const QString& logRoot)
{
    if (indexing_) {
        // Only the index is being brought level: a new question goes first, the next one
        // takes the index work up again where it stopped.
        cancel();
        indexing_ = false;
    }
    join();
    indexing_ = true;
    running_ = true;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    if (!index_ || indexRoot_ != logRoot) {
        index_ = std::make_shared<Sessions::SessionIndex>(logRoot, IndexFolders());
        indexRoot_ = logRoot;
    }
    return ++generation_;
}

bool StoreSearcher::start(const QString& logRoot, const Question& question)
{
    if (running_)
        return false;
    const int generation = beginRun(logRoot);
    std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    // The destructor waits for the worker, so `this` outlives it; a queued call to a
    // searcher deleted meanwhile is dropped with it.
    StoreSearcher* self = this;
    worker_ = std::thread([self, cancel, logRoot, question, generation] {
        // Progress is sent at most every 1 % of the logs, so the window is not flooded.
        // The two search threads report under one lock, so the figures posted never go
        // backwards and the last one posted is the highest.
        std::mutex progressLock;
        int lastSent = -1;
        auto throttled = [&](auto signal) {
            return [&, signal](int done, int total) {
                const int step = std::max(1, total / 100);
                const int bucket = done / step;
                std::lock_guard<std::mutex> hold(progressLock);
                if (bucket <= lastSent)
                    return;
                lastSent = bucket;
                QMetaObject::invokeMethod(
                    self, [self, signal, done, total] { emit(self->*signal)(done, total); }, Qt::QueuedConnection);
            };
        };
        Answer answer;
        bool buildIndex = false;
        try {
            answer = self->answer(logRoot, question, *cancel, throttled(&StoreSearcher::progress), buildIndex);
        } catch (const std::bad_alloc&) {
            answer.outcome = Outcome::BadQuestion;
            answer.error = QStringLiteral("out of memory");
        } catch (const std::exception& e) {
            answer.outcome = Outcome::BadQuestion;
            answer.error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            self, [self, answer] {
                self->running_ = false;
                emit self->finished(answer);
            },
            Qt::QueuedConnection);
        bool upToDate = self->index_ && self->index_->isUpToDate();
        if (buildIndex && !cancel->load() && answer.outcome == Outcome::Finished) {
            lastSent = -1;
            try {
                upToDate = self->index_->update(*cancel, throttled(&StoreSearcher::indexProgress)).outcome ==
                           Sessions::UpdateResult::Outcome::UpToDate;
            } catch (...) {
                // The index is a cache: without it the next question reads the store again.
                upToDate = false;
            }
        }
        QMetaObject::invokeMethod(
            self, [self, upToDate, generation] {
                if (generation != self->generation_)
                    return; // a later search has begun since
                self->indexing_ = false;
                emit self->idle(upToDate);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool StoreSearcher::startReport(const QString& logRoot, const ReportRequest& request, bool french)
{
    if (running_)
        return false;
    const int generation = beginRun(logRoot);
    std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    StoreSearcher* self = this;
    worker_ = std::thread([self, cancel, request, french, generation] {
        Report report;
        bool upToDate = false;
        try {
            Sessions::SessionIndex& index = *self->index_;
            if (!index.isOpen() && !index.open()) {
                report.error = (french ? QStringLiteral("pas d'index des sessions : %1") : QStringLiteral("no session index : %1"))
                                   .arg(index.unavailableReason());
            } else {
                int lastSent = -1;
                const Sessions::UpdateResult level = index.update(*cancel, [&](int done, int total) {
                    const int bucket = done / std::max(1, total / 100);
                    if (bucket <= lastSent)
                        return;
                    lastSent = bucket;
                    QMetaObject::invokeMethod(
                        self, [self, done, total] { emit self->indexProgress(done, total); }, Qt::QueuedConnection);
                });
                upToDate = level.outcome == Sessions::UpdateResult::Outcome::UpToDate;
                if (upToDate) {
                    const QDateTime now = QDateTime::currentDateTime();
                    report = MakeReport(index, request, french, History::ToWallSeconds(now.date(), now.time()), cancel.get());
                } else if (level.outcome == Sessions::UpdateResult::Outcome::Cancelled) {
                    report.error = french ? QStringLiteral("arrêté avant que l'index des sessions soit à jour")
                                          : QStringLiteral("stopped before the session index was up to date");
                } else {
                    report.error = level.error;
                }
            }
        } catch (const std::exception& e) {
            report.ok = false;
            report.error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            self, [self, report, upToDate, generation] {
                self->running_ = false;
                emit self->reportFinished(report);
                if (generation != self->generation_)
                    return;
                self->indexing_ = false;
                emit self->idle(upToDate);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace StoreSearch
