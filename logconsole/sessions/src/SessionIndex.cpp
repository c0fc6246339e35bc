#include "sessions/SessionIndex.h"

#include "sessions/CacheFile.h"
#include "sessions/LogReading.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHash>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace Sessions {
namespace {

// "VSKS": tells our files from any other SQLite file.
constexpr qint64 kApplicationId = 0x56534B53;
// Raised whenever the tables change shape: an older file is then built anew.
constexpr qint64 kFormatVersion = 2;

// The look-up indexes of the sessions: dropped while a whole store is read into an empty
// file and made once at the end, which is much faster than keeping them up row by row.
const char* const kSessionIndexes = R"(
CREATE INDEX IF NOT EXISTS sessions_by_log ON sessions(log, provisional);
CREATE INDEX IF NOT EXISTS sessions_by_computer ON sessions(computer, start);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user, start);
CREATE INDEX IF NOT EXISTS sessions_open ON sessions(log) WHERE end IS NULL AND ended_before IS NULL;
)";
const char* const kDropSessionIndexes =
    "DROP INDEX IF EXISTS sessions_by_log; DROP INDEX IF EXISTS sessions_by_computer; "
    "DROP INDEX IF EXISTS sessions_by_user; DROP INDEX IF EXISTS sessions_open";

const char* const kSchema = R"(
CREATE TABLE store(path TEXT NOT NULL);
CREATE TABLE logs(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  category INTEGER NOT NULL,
  entry TEXT NOT NULL,
  size INTEGER NOT NULL, modified INTEGER NOT NULL, inode INTEGER NOT NULL, device INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  resume_offset INTEGER NOT NULL, resume_line INTEGER NOT NULL, after_cr INTEGER NOT NULL,
  resume_day INTEGER, encoding INTEGER NOT NULL, text_ended INTEGER NOT NULL,
  head_check BLOB NOT NULL, head_length INTEGER NOT NULL, tail_check BLOB NOT NULL);
CREATE TABLE names(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, key TEXT NOT NULL);
CREATE INDEX names_by_key ON names(key);
CREATE TABLE sessions(
  log INTEGER NOT NULL,
  user INTEGER NOT NULL, computer INTEGER NOT NULL, server INTEGER NOT NULL,
  start INTEGER NOT NULL, end INTEGER, ended_before INTEGER,
  start_line INTEGER NOT NULL, end_line INTEGER NOT NULL,
  marker INTEGER NOT NULL, logon_line TEXT NOT NULL, provisional INTEGER NOT NULL);
CREATE TABLE waiting(
  log INTEGER NOT NULL,
  user TEXT NOT NULL, computer TEXT NOT NULL, server TEXT NOT NULL,
  start INTEGER NOT NULL, start_line INTEGER NOT NULL, marker INTEGER NOT NULL, logon_line TEXT NOT NULL);
CREATE INDEX waiting_by_log ON waiting(log);
)";

using StoredLog = SessionIndex::KnownLog;

struct Job {
    const ListedLog* log = nullptr;
    const StoredLog* stored = nullptr; // null: new to the index
    std::optional<ResumePoint> from;   // set: read what was appended
};

qint64 Nullable(History::WallSeconds s, bool& isNull)
{
    isNull = s == History::kNoTime;
    return s;
}

void BindTime(Statement& st, int index, History::WallSeconds s)
{
    bool isNull = false;
    const qint64 value = Nullable(s, isNull);
    if (isNull)
        st.bindNull(index);
    else
        st.bind(index, value);
}

} // namespace

SessionIndex::SessionIndex(QString logRoot, std::vector<StoreFolder> folders, Options options)
    : logRoot_(std::move(logRoot)), folders_(std::move(folders)), options_(std::move(options))
{
}

SessionIndex::SessionIndex(QString logRoot, std::vector<StoreFolder> folders)
    : SessionIndex(std::move(logRoot), std::move(folders), Options())
{
}

SessionIndex::~SessionIndex() = default;

QString SessionIndex::takeSetAsideNotice()
{
    return std::exchange(setAsideNotice_, QString());
}

bool SessionIndex::hasLogs()
{
    Statement any = db_.prepare("SELECT EXISTS(SELECT 1 FROM logs)");
    return any.step() && any.integer(0) != 0;
}

void SessionIndex::markDamaged()
{
    damaged_ = true;
    upToDate_ = false;
}

bool SessionIndex::open()
{
    db_.close();
    known_.clear();
    knownVersion_ = -1;
    upToDate_ = false;
    damaged_ = false;
    storePath_ = CanonicalStorePath(logRoot_);
    if (storePath_.isEmpty()) {
        reason_ = QStringLiteral("no log store");
        return false;
    }
    const QString folder = options_.cacheFolder.isEmpty() ? DefaultCacheFolder() : options_.cacheFolder;
    // The store is only ever read: its index lives elsewhere.
    if (IsInsideStore(folder, storePath_)) {
        reason_ = QStringLiteral("the cache folder is inside the log store");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        reason_ = QStringLiteral("cannot make the cache folder");
        return false;
    }
    path_ = CacheFilePath(folder, storePath_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (tryOpen()) {
        case OpenResult::Ok:
            reason_.clear();
            return true;
        case OpenResult::Unavailable:
            db_.close();
            return false;
        case OpenResult::Damaged:
            db_.close();
            if (attempt > 0 || !setAside()) {
                reason_ = QStringLiteral("the cache file is damaged and cannot be set aside");
                return false;
            }
            break;
        }
    }
    return false;
}

SessionIndex::OpenResult SessionIndex::tryOpen()
{
    auto failed = [this] {
        const DbStatus& status = db_.status();
        reason_ = status.message;
        return status.error == DbError::Damaged ? OpenResult::Damaged : OpenResult::Unavailable;
    };
    if (!db_.open(path_, options_.busyMilliseconds))
        return failed();
    {
        Statement wal = db_.prepare("PRAGMA journal_mode=WAL");
        if (!wal.step())
            return failed();
        if (wal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            reason_ = QStringLiteral("the cache file cannot be shared");
            return OpenResult::Unavailable;
        }
    }
    if (!db_.exec("PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY"))
        return failed();

    auto readHeader = [this](qint64& applicationId, qint64& version, qint64& objects) {
        Statement a = db_.prepare("PRAGMA application_id");
        Statement v = db_.prepare("PRAGMA user_version");
        Statement n = db_.prepare("SELECT count(*) FROM sqlite_schema");
        if (!a.step() || !v.step() || !n.step())
            return false;
        applicationId = a.integer(0);
        version = v.integer(0);
        objects = n.integer(0);
        return true;
    };
    qint64 applicationId = 0, version = 0, objects = 0;
    if (!readHeader(applicationId, version, objects))
        return failed();
    if (applicationId == 0 && objects == 0) {
        // A new file; another console may be making it at the same moment.
        Transaction make(db_);
        if (!make.begun())
            return failed();
        if (!readHeader(applicationId, version, objects))
            return failed();
        if (applicationId == 0 && objects == 0) {
            if (!db_.exec(kSchema) || !db_.exec(kSessionIndexes))
                return failed();
            Statement store = db_.prepare("INSERT INTO store(path) VALUES(?1)");
            store.bind(1, storePath_);
            store.step();
            const QByteArray pragmas = QByteArray("PRAGMA application_id=") + QByteArray::number(kApplicationId) +
                                       "; PRAGMA user_version=" + QByteArray::number(kFormatVersion);
            if (!db_.status().ok() || !db_.exec(pragmas.constData()))
                return failed();
            applicationId = kApplicationId;
            version = kFormatVersion;
        }
        if (!make.commit())
            return failed();
    }
    if (applicationId != kApplicationId || version != kFormatVersion) {
        reason_ = QStringLiteral("the cache file is not a session index of this version");
        return OpenResult::Damaged;
    }
    Statement store = db_.prepare("SELECT path FROM store");
    if (!store.step()) {
        if (!db_.status().ok())
            return failed();
        reason_ = QStringLiteral("the cache file names no store");
        return OpenResult::Damaged;
    }
    if (store.text(0) != storePath_) {
        reason_ = QStringLiteral("the cache file belongs to another store");
        return OpenResult::Damaged;
    }
    // A page-level check: a damaged file must never give answers.
    Statement check = db_.prepare("PRAGMA quick_check(1)");
    if (!check.step())
        return failed();
    if (check.text(0) != QLatin1String("ok")) {
        reason_ = check.text(0);
        return OpenResult::Damaged;
    }
    return OpenResult::Ok;
}

bool SessionIndex::setAside()
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = path_ + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path_ + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path_, target))
        return false;
    // Their journal belongs to the old file.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = path_ + QLatin1String(suffix);
        if (QFile::exists(side) && !QFile::rename(side, target + QLatin1String(suffix)))
            QFile::remove(side);
    }
    setAsideNotice_ = target;
    return true;
}

UpdateResult SessionIndex::update(const std::atomic<bool>& cancel, const ProgressFunction& progress)
{
    upToDate_ = false;
    if (damaged_ || !db_.isOpen()) {
        // A damaged file found by a query is set aside here, off the window's thread.
        if (damaged_) {
            db_.close();
            if (!setAside()) {
                UpdateResult result;
                result.error = QStringLiteral("the cache file is damaged and cannot be set aside");
                return result;
            }
        }
        if (!open()) {
            UpdateResult result;
            result.error = reason_;
            return result;
        }
    }
    UpdateResult result = runUpdate(cancel, progress);
    if (db_.status().error == DbError::Damaged) {
        // Found damaged part-way: set it aside and build anew, once.
        db_.close();
        if (!setAside() || !open()) {
            result = UpdateResult();
            result.error = reason_;
            return result;
        }
        result = runUpdate(cancel, progress);
    }
    upToDate_ = result.outcome == UpdateResult::Outcome::UpToDate;
    return result;
}

UpdateResult SessionIndex::runUpdate(const std::atomic<bool>& cancel, const ProgressFunction& progress)
{
    UpdateResult result;
    db_.clearStatus();
    auto fail = [&] {
        result.outcome = UpdateResult::Outcome::Failed;
        result.error = db_.status().message;
        return result;
    };

    const std::vector<ListedLog> listed = ListStoreLogs(storePath_, folders_);
    result.logs = int(listed.size());

    qint64 dataVersion = -1;
    {
        Statement version = db_.prepare("PRAGMA data_version");
        if (!version.step())
            return fail();
        dataVersion = version.integer(0);
    }
    QHash<QString, StoredLog> stored;
    const bool knownStillTrue = knownVersion_ >= 0 && knownVersion_ == dataVersion;
    knownVersion_ = -1;
    if (knownStillTrue) {
        stored = std::move(known_);
        for (StoredLog& log : stored)
            log.seen = false;
    } else {
        Statement all = db_.prepare("SELECT id, path, size, modified, inode, device, generation FROM logs");
        while (all.step()) {
            StoredLog log;
            log.id = all.integer(0);
            log.stamp = {all.integer(2), all.integer(3), all.integer(4), all.integer(5)};
            log.generation = all.integer(6);
            stored.insert(all.text(1), log);
        }
        if (!db_.status().ok())
            return fail();
    }
    known_.clear();
    // What this update writes, applied to `stored` at the end (the jobs point into it).
    std::vector<std::pair<QString, StoredLog>> newState;
    QStringList dropped;

    // What to read: new logs whole, changed ones from where they stopped (the reading checks
    // that their start and the bytes before that point are still the same).
    std::vector<Job> jobs;
    {
        Statement point = db_.prepare(
            "SELECT resume_offset, resume_line, after_cr, resume_day, encoding, text_ended, head_check, head_length, "
            "tail_check FROM logs WHERE id=?1");
        Statement waiting = db_.prepare(
            "SELECT user, computer, server, start, start_line, marker, logon_line FROM waiting WHERE log=?1 ORDER BY start_line");
        for (const ListedLog& log : listed) {
            auto it = stored.find(log.path);
            if (it == stored.end()) {
                jobs.push_back({&log, nullptr, std::nullopt});
                continue;
            }
            it->seen = true;
            const FileStamp& was = it->stamp;
            if (was == log.stamp)
                continue;
            Job job{&log, &*it, std::nullopt};
            const bool sameFile = was.inode == log.stamp.inode && was.device == log.stamp.device;
            if (sameFile && log.stamp.size >= was.size) {
                point.reset();
                point.bind(1, it->id);
                if (point.step()) {
                    ResumePoint from;
                    from.offset = point.integer(0);
                    from.line = point.integer(1);
                    from.afterCr = point.integer(2) != 0;
                    if (!point.isNull(3))
                        from.day = QDate::fromJulianDay(point.integer(3));
                    from.encoding = LogEncoding(point.integer(4));
                    from.textEnded = point.integer(5) != 0;
                    from.headCheck = point.blob(6);
                    from.headLength = point.integer(7);
                    from.tailCheck = point.blob(8);
                    waiting.reset();
                    waiting.bind(1, it->id);
                    while (waiting.step()) {
                        History::SessionBuilder::WaitingLogon w;
                        w.user = waiting.text(0);
                        w.computer = waiting.text(1);
                        w.server = waiting.text(2);
                        w.session.start = waiting.integer(3);
                        w.session.startLine = waiting.integer(4);
                        w.session.marker = History::LogonMarker(waiting.integer(5));
                        w.logonLine = waiting.text(6);
                        from.waiting.push_back(std::move(w));
                    }
                    job.from = std::move(from);
                }
                if (!db_.status().ok())
                    return fail();
            }
            jobs.push_back(std::move(job));
        }
    }

    // An empty file takes the whole store: its look-up indexes are made at the end.
    const bool wholeStore = stored.isEmpty() && !listed.empty();
    if (wholeStore && !db_.exec(kDropSessionIndexes))
        return fail();
    struct RemakeIndexes {
        Database& db;
        bool needed;
        ~RemakeIndexes()
        {
            if (needed)
                db.exec(kSessionIndexes);
        }
    } remake{db_, wholeStore};

    // Logs gone from the store leave the index.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!it->seen)
            dropped << it.key();
    }
    if (!dropped.isEmpty()) {
        Transaction remove(db_);
        if (!remove.begun())
            return fail();
        Statement dropSessions = db_.prepare("DELETE FROM sessions WHERE log=?1");
        Statement dropWaiting = db_.prepare("DELETE FROM waiting WHERE log=?1");
        Statement dropLog = db_.prepare("DELETE FROM logs WHERE id=?1");
        for (const QString& path : std::as_const(dropped)) {
            for (Statement* st : {&dropSessions, &dropWaiting, &dropLog}) {
                st->reset();
                st->bind(1, stored.value(path).id);
                st->step();
            }
            ++result.removed;
        }
        if (!db_.status().ok() || !remove.commit())
            return fail();
    }

    // Readers on workers, one writer here: SQLite takes one writer at a time anyway.
    struct Done {
        std::size_t job;
        LogReading reading;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Done> ready;
    std::size_t next = 0;
    int running = std::max(1, options_.threads);
    const int workers = running;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
    constexpr std::size_t kQueued = 64;

    auto work = [&] {
        try {
            for (;;) {
                std::size_t index;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return ready.size() < kQueued || stop || cancel; });
                    if (stop || cancel || next >= jobs.size())
                        break;
                    index = next++;
                }
                const Job& job = jobs[index];
                LogReading reading = ReadLogSessions(job.log->path, job.from ? &*job.from : nullptr, &cancel);
                std::lock_guard lock(mutex);
                ready.push_back({index, std::move(reading)});
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            stop = true;
        }
        std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back(work);
    auto joinAll = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
    };

    Statement generationOf = db_.prepare("SELECT generation FROM logs WHERE id=?1");
    Statement idOf = db_.prepare("SELECT id FROM logs WHERE path=?1");
    Statement dropAll = db_.prepare("DELETE FROM sessions WHERE log=?1");
    Statement dropProvisional = db_.prepare("DELETE FROM sessions WHERE log=?1 AND provisional=1");
    Statement dropWaiting = db_.prepare("DELETE FROM waiting WHERE log=?1");
    Statement dropLog = db_.prepare("DELETE FROM logs WHERE id=?1");
    Statement insertLog = db_.prepare(
        "INSERT INTO logs(path, category, entry, size, modified, inode, device, generation, resume_offset, resume_line, "
        "after_cr, resume_day, encoding, text_ended, head_check, head_length, tail_check) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    Statement updateLog = db_.prepare(
        "UPDATE logs SET size=?2, modified=?3, inode=?4, device=?5, generation=generation+1, resume_offset=?6, "
        "resume_line=?7, after_cr=?8, resume_day=?9, encoding=?10, text_ended=?11, head_check=?12, head_length=?13, "
        "tail_check=?14 WHERE id=?1");
    Statement insertSession = db_.prepare(
        "INSERT INTO sessions(log, user, computer, server, start, end, ended_before, start_line, "
        "end_line, marker, logon_line, provisional) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    Statement findName = db_.prepare("SELECT id FROM names WHERE name=?1");
    Statement insertName = db_.prepare("INSERT INTO names(name, key) VALUES(?1, ?2)");
    QHash<QString, qint64> nameIds;
    // Each name is stored once; sessions hold its number.
    auto nameId = [&](const QString& name) -> qint64 {
        if (const auto it = nameIds.constFind(name); it != nameIds.constEnd())
            return *it;
        qint64 id = 0;
        findName.reset();
        findName.bind(1, name);
        if (findName.step()) {
            id = findName.integer(0);
        } else {
            insertName.reset();
            insertName.bind(1, name).bind(2, name.toCaseFolded());
            insertName.step();
            id = db_.lastInsertId();
        }
        nameIds.insert(name, id);
        return id;
    };
    Statement insertWaiting = db_.prepare(
        "INSERT INTO waiting(log, user, computer, server, start, start_line, marker, logon_line) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");

    auto run = [this](Statement& st, qint64 id) {
        st.reset();
        st.bind(1, id);
        st.step();
    };

    // Writes one reading; false on a database error.
    auto write = [&](const Job& job, const LogReading& reading) {
        qint64 id = 0;
        if (job.stored) {
            // Another console may have written this log since it was planned: its work stands.
            generationOf.reset();
            generationOf.bind(1, job.stored->id);
            if (!generationOf.step())
                return db_.status().ok();
            if (generationOf.integer(0) != job.stored->generation)
                return true;
            id = job.stored->id;
        } else {
            idOf.reset();
            idOf.bind(1, job.log->path);
            if (idOf.step())
                return true;
            if (!db_.status().ok())
                return false;
        }
        if (reading.status != ReadStatus::Done) {
            // Unreadable now: what the index held of it may no longer be true.
            if (id) {
                run(dropAll, id);
                run(dropWaiting, id);
                run(dropLog, id);
                dropped << job.log->path;
            }
            return db_.status().ok();
        }
        const ResumePoint& r = reading.resume;
        const FileStamp& s = reading.stamp;
        // What was read of the log, in the same order in both statements from `first` on.
        auto bindReadState = [&](Statement& st, int first) {
            st.bind(first, s.size).bind(first + 1, s.modifiedNs).bind(first + 2, s.inode).bind(first + 3, s.device);
            st.bind(first + 4, r.offset).bind(first + 5, r.line).bind(first + 6, qint64(r.afterCr));
            if (r.day.isValid())
                st.bind(first + 7, r.day.toJulianDay());
            else
                st.bindNull(first + 7);
            st.bind(first + 8, qint64(r.encoding)).bind(first + 9, qint64(r.textEnded)).bind(first + 10, r.headCheck);
            st.bind(first + 11, r.headLength).bind(first + 12, r.tailCheck);
        };
        if (id) {
            run(reading.fromStart ? dropAll : dropProvisional, id);
            run(dropWaiting, id);
            Statement& st = updateLog;
            st.reset();
            st.bind(1, id);
            bindReadState(st, 2);
            st.step();
            newState.push_back({job.log->path, {id, s, job.stored->generation + 1, true}});
        } else {
            Statement& st = insertLog;
            st.reset();
            st.bind(1, job.log->path).bind(2, qint64(job.log->category)).bind(3, job.log->entry);
            bindReadState(st, 4);
            st.step();
            id = db_.lastInsertId();
            newState.push_back({job.log->path, {id, s, 1, true}});
        }
        for (const FoundSession& f : reading.sessions) {
            Statement& st = insertSession;
            st.reset();
            const qint64 user = nameId(f.user), computer = nameId(f.computer), server = nameId(f.server);
            st.reset();
            st.bind(1, id).bind(2, user).bind(3, computer).bind(4, server).bind(5, f.start);
            BindTime(st, 6, f.end);
            BindTime(st, 7, f.endedBefore);
            st.bind(8, f.startLine).bind(9, f.endLine).bind(10, qint64(f.marker)).bind(11, f.logonLine);
            st.bind(12, qint64(f.provisional));
            st.step();
        }
        for (const History::SessionBuilder::WaitingLogon& w : r.waiting) {
            Statement& st = insertWaiting;
            st.reset();
            st.bind(1, id).bind(2, w.user).bind(3, w.computer).bind(4, w.server).bind(5, w.session.start);
            st.bind(6, w.session.startLine).bind(7, qint64(w.session.marker)).bind(8, w.logonLine);
            st.step();
        }
        return db_.status().ok();
    };

    if (progress)
        progress(0, int(jobs.size()));
    std::size_t written = 0;
    bool ok = true;
    bool cancelled = false;
    // Committed every so often, so that Stop keeps what was read and the other console waits little.
    while (ok && written < jobs.size()) {
        Transaction batch(db_);
        if (!batch.begun()) {
            ok = false;
            break;
        }
        QElapsedTimer held;
        held.start();
        while (written < jobs.size() && held.elapsed() < 500) {
            Done done;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !ready.empty() || running == 0; });
                if (ready.empty())
                    break;
                done = std::move(ready.front());
                ready.pop_front();
                changed.notify_all();
            }
            if (done.reading.status == ReadStatus::Cancelled) {
                cancelled = true;
                break;
            }
            const Job& job = jobs[done.job];
            if (!write(job, done.reading)) {
                ok = false;
                break;
            }
            ++written;
            result.bytesRead += done.reading.bytesRead;
            if (done.reading.status != ReadStatus::Done)
                result.unreadableLogs << job.log->path;
            else if (done.reading.fromStart)
                ++result.readWhole;
            else
                ++result.readAppended;
            if (progress)
                progress(int(written), int(jobs.size()));
        }
        if (ok && !batch.commit())
            ok = false;
        if (cancelled || cancel)
            break;
        std::lock_guard lock(mutex);
        if (running == 0 && ready.empty())
            break;
    }
    joinAll();
    if (failure)
        std::rethrow_exception(failure);
    if (!ok)
        return fail();
    // The table as it now is, for the next update of this object.
    for (const QString& path : std::as_const(dropped))
        stored.remove(path);
    for (auto& [path, log] : newState)
        stored.insert(path, log);
    known_ = std::move(stored);
    knownVersion_ = dataVersion;
    if (cancelled || written < jobs.size() || cancel) {
        result.outcome = UpdateResult::Outcome::Cancelled;
        return result;
    }
    result.outcome = UpdateResult::Outcome::UpToDate;
    return result;
}

} // namespace Sessions
