#include "sessions/SessionIndex.h"

#include "sessions/CacheFile.h"
#include "sessions/LogReading.h"
#include "sessions/PendingLinks.h"
#include "sessions/SessionPacking.h"
#include "SoleWriter.h"
#include "viewer/FileDescriptor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace Sessions {
namespace {

// "VSKS": tells our files from any other SQLite file.
constexpr qint64 kApplicationId = 0x56534B53;
// Raised whenever the tables change shape: an older file is then built anew.
constexpr qint64 kFormatVersion = 5;

// store.synced is 0 while pages written without syncs (a new file's first build) may not be on
// the disk yet; store.boot tells the machine's run that wrote them (after a restart such a
// file is built anew) and built_by the build, which syncs the file once it ends and clears the
// mark. A build killed half-way leaves its mark: that file is built anew after the next restart.
//
// A log's sessions are kept in blocks, one per reading, packed (SessionPacking): the
// sessions decided before the resume point settled, the others (few: the logons still open at
// the end) in the log's own row, which the next reading rewrites anyway. names tells in which logs a user or computer appears (by its
// case-folded name), so that a question reads only the blocks of those logs.
const char* const kSchema = R"(
CREATE TABLE store(path TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 1, boot TEXT, built_by TEXT);
CREATE TABLE logs(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  category INTEGER NOT NULL,
  entry TEXT NOT NULL,
  size INTEGER NOT NULL, modified INTEGER NOT NULL, inode INTEGER NOT NULL, device INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  state BLOB NOT NULL,
  blocks BLOB NOT NULL,
  provisional BLOB,
  settled_open INTEGER NOT NULL,
  provisional_open INTEGER NOT NULL);
CREATE TABLE blocks(id INTEGER PRIMARY KEY, sessions BLOB NOT NULL);
CREATE TABLE names(hash INTEGER NOT NULL, logs BLOB NOT NULL);
CREATE INDEX names_by_hash ON names(hash);
)";

// Questions and updates read the same pages again; a whole store's build writes pages once.
const char* const kQueryingCache = "PRAGMA cache_size=-65536";
const char* const kBuildingCache = "PRAGMA cache_size=-8192";

using StoredLog = SessionIndex::KnownLog;

struct Job {
    const ListedLog* log = nullptr;
    const StoredLog* stored = nullptr; // null: new to the index
    std::optional<ResumePoint> from;   // set: read what was appended
};

// What the writer stores of a reading, made on the reading's worker: the writer is the one
// thread that cannot be shared.
struct Prepared {
    QByteArray settled;     // packed sessions; empty when there are none
    QByteArray provisional;
    qint64 settledOpen = 0; // still open, in each
    qint64 provisionalOpen = 0;
    QByteArray state;       // packed resume point
    qint64 ownName = 0;     // NameHash of the log's own name
    std::vector<qint64> links; // of its users' and computers' names, its own left out
};

// The reading's sessions were packed as they were decided (SessionsKept::Packed).
Prepared Prepare(const ListedLog& log, LogReading& reading)
{
    Prepared p;
    if (reading.status != ReadStatus::Done)
        return p;
    PackedSessions& packed = reading.packed;
    p.settled = std::move(packed.settled);
    p.provisional = std::move(packed.provisional);
    p.settledOpen = packed.settledOpen;
    p.provisionalOpen = packed.provisionalOpen;
    p.state = PackReadState(reading.resume);
    p.ownName = NameHash(NameKey(log.entry));
    // Servers are never asked about: only users and computers are linked, once, when their
    // logon line is first read.
    const std::vector<char>& named = packed.named;
    p.links.reserve(std::size_t(std::count(named.begin(), named.end(), 1)));
    for (std::size_t n = 0; n < named.size(); ++n) {
        if (!named[n])
            continue;
        const qint64 hash = qint64(reading.nameNumbers[n]);
        if (hash != p.ownName)
            p.links.push_back(hash);
    }
    return p;
}

// Tells this run of the machine from any other: /proc's boot id, empty when there is none.
QString BootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64).trimmed());
}

bool SyncFile(const QByteArray& path)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    return file.isOpen() && ::fsync(file.get()) == 0;
}

// Syncs a file built without syncs, then clears the build's mark, on a thread of its own: the
// sync of a large file may take seconds, and no window or worker waits for it. It holds only
// names, so it may outlive the index object; if the file was set aside or removed meanwhile, it
// finds nothing to do. Not done (the program ended first), the mark only makes the file be built
// anew after the machine restarts.
void SyncLater(const QString& path, const QString& token, int busyMilliseconds)
{
    // The file names are made here: the thread may still run while the program ends.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray journal = QFile::encodeName(path + QStringLiteral("-wal"));
    try {
        std::thread([file, journal, path, token, busyMilliseconds] {
            try {
                if (!SyncFile(file) || (::access(journal.constData(), F_OK) == 0 && !SyncFile(journal)))
                    return;
                Database db;
                if (!db.open(path, busyMilliseconds, false))
                    return;
                // Only this build's mark: a later build's stays until that one is synced.
                Statement done = db.prepare("UPDATE store SET synced=1, boot=NULL, built_by=NULL WHERE built_by=?1");
                done.bind(1, token);
                done.step();
            } catch (...) {
                // The mark stays: the file is built anew after the machine restarts.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the mark stays, as above.
    }
}

} // namespace

SessionIndex::SessionIndex(QString logRoot, std::vector<StoreFolder> folders, Options options)
    : logRoot_(std::move(logRoot)), folders_(std::move(folders)), options_(std::move(options)), bootId_(BootId())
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
    // A new file only (an existing one keeps its own): most of a log's sessions then fit one page,
    // and a whole store is written in half the calls. Larger pages made an update after an
    // append read too much.
    {
        Statement pageSize = db_.prepare("PRAGMA page_size=8192");
        pageSize.step();
        db_.clearStatus(); // a damaged file says so below
    }
    {
        // A first build in another console keeps the file out of the shared journal, and SQLite
        // does not wait for it to put it back (the two would wait for each other): this waits
        // as long as for any other write.
        QElapsedTimer waited;
        waited.start();
        Statement wal = db_.prepare("PRAGMA journal_mode=WAL");
        while (!wal.step()) {
            if (db_.status().error != DbError::Busy || waited.elapsed() >= options_.busyMilliseconds)
                return failed();
            db_.clearStatus();
            wal.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (wal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            reason_ = QStringLiteral("the cache file cannot be shared");
            return OpenResult::Unavailable;
        }
    }
    if (!db_.exec("PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY") || !db_.exec(kQueryingCache))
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
            if (!db_.exec(kSchema))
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
    Statement store = db_.prepare("SELECT path, synced, boot FROM store");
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
    if (store.integer(1) == 0 && store.text(2) != bootId_) {
        reason_ = QStringLiteral("the cache file was being written when the machine stopped");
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
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path_ + QLatin1String(suffix);
        if (QFile::exists(side) && !QFile::rename(side, target + QLatin1String(suffix)))
            QFile::remove(side);
    }
    setAsideNotice_ = target;
    return true;
}

bool SessionIndex::dropLog(qint64 id)
{
    Statement row = db_.prepare("SELECT blocks FROM logs WHERE id=?1");
    row.bind(1, id);
    if (row.step()) {
        std::vector<qint64> blocks;
        UnpackIds(row.blob(0), &blocks); // what cannot be read is left behind, never read again
        Statement drop = db_.prepare("DELETE FROM blocks WHERE id=?1");
        for (const qint64 block : blocks) {
            drop.reset();
            drop.bind(1, block);
            drop.step();
        }
    }
    Statement log = db_.prepare("DELETE FROM logs WHERE id=?1");
    log.bind(1, id);
    log.step();
    return db_.status().ok();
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
    // An empty file compares no stamps: the listing takes what the folders say are files.
    const std::vector<ListedLog> listed =
        ListStoreLogs(storePath_, folders_, stored.isEmpty() ? Stamps::NotWanted : Stamps::Wanted);
    result.logs = int(listed.size());
    // What this update writes, applied to `stored` at the end (the jobs point into it).
    std::vector<std::pair<QString, StoredLog>> newState;
    QStringList dropped;

    // What to read: new logs whole, changed ones from where they stopped (the reading checks
    // that their start and the bytes before that point are still the same).
    std::vector<Job> jobs;
    {
        Statement point = db_.prepare("SELECT state FROM logs WHERE id=?1");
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
                ResumePoint from;
                if (point.step()) {
                    if (!UnpackReadState(point.blob(0), &from)) {
                        db_.setDamaged(QStringLiteral("a log's read state cannot be read"));
                        return fail();
                    }
                    job.from = std::move(from);
                }
                if (!db_.status().ok())
                    return fail();
            }
            jobs.push_back(std::move(job));
        }
    }

    // An empty file takes the whole store: nothing in it needs reading before a write.
    const bool wholeStore = stored.isEmpty();

    // Logs gone from the store leave the index.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!it->seen)
            dropped << it.key();
    }
    if (!dropped.isEmpty()) {
        Transaction remove(db_);
        if (!remove.begun())
            return fail();
        for (const QString& path : std::as_const(dropped)) {
            if (!dropLog(stored.value(path).id))
                return fail();
            ++result.removed;
        }
        if (!db_.status().ok() || !remove.commit())
            return fail();
    }

    // A new file is filled alone, when no other console has it open, and synced later.
    std::optional<SoleWriter> sole;
    QString buildToken;
    if (wholeStore && !jobs.empty() && !bootId_.isEmpty()) {
        buildToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sole.emplace(db_, [&] {
            Statement mark = db_.prepare("UPDATE store SET synced=0, boot=?1, built_by=?2");
            mark.bind(1, bootId_).bind(2, buildToken);
            mark.step();
            return db_.status().ok();
        });
    }

    // Readers on workers, one writer here: SQLite takes one writer at a time anyway.
    struct Done {
        std::size_t job;
        LogReading reading; // its sessions, names and resume point dropped once packed
        Prepared prepared;
    };
    // Readings are handed over in batches: on this kind of machine a thread's wake-up costs more
    // than writing a small log. A writer with nothing to do sleeps until a batch is ready (or
    // the readers are done), instead of waking for each reading.
    std::mutex mutex;
    std::condition_variable readyToWrite; // the writer waits on it, when it has nothing
    std::condition_variable roomToRead;   // the workers wait on it, when the writer lags
    std::vector<Done> ready;
    bool writerWaiting = false;
    // Written readings go back to the workers to be freed: their memory came from the workers'
    // heaps.
    std::vector<Done> spent;
    std::size_t next = 0;
    int running = std::max(1, options_.threads);
    const int workers = running;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
    // Readings waiting for the writer, at most: about 10 KB each once packed. Room for many lets
    // the readers go on while the writer catches up, so neither processor waits.
    constexpr std::size_t kQueued = 1024;
    constexpr std::size_t kBatch = 32;

    auto work = [&] {
        try {
            for (;;) {
                std::size_t index;
                std::vector<Done> freed; // on leaving this turn, outside the lock
                {
                    std::unique_lock lock(mutex);
                    freed.swap(spent);
                    roomToRead.wait(lock, [&] { return ready.size() < kQueued || stop || cancel; });
                    if (stop || cancel || next >= jobs.size())
                        break;
                    index = next++;
                }
                const Job& job = jobs[index];
                LogReading reading = ReadLogSessions(job.log->path, job.from ? &*job.from : nullptr, &cancel,
                                                     LineReading::Fast, SessionsKept::Packed);
                Prepared prepared = Prepare(*job.log, reading);
                // Freed or kept here, where the next reading reuses the room: the writer needs
                // only the packed forms.
                ReuseRoom(reading);
                reading.resume = {};
                std::lock_guard lock(mutex);
                ready.push_back({index, std::move(reading), std::move(prepared)});
                if (writerWaiting && ready.size() >= kBatch)
                    readyToWrite.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            stop = true;
            roomToRead.notify_all();
        }
        std::lock_guard lock(mutex);
        --running;
        readyToWrite.notify_one();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back(work);
    auto joinAll = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            roomToRead.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
    };

    // The writer's side: the batch taken last, and the readings it has written since.
    std::vector<Done> taken, writtenReadings;
    std::size_t takenAt = 0;
    auto nextReading = [&](Done& out) {
        if (takenAt == taken.size()) {
            std::unique_lock lock(mutex);
            spent.insert(spent.end(), std::make_move_iterator(writtenReadings.begin()),
                         std::make_move_iterator(writtenReadings.end()));
            writtenReadings.clear();
            taken.clear();
            takenAt = 0;
            writerWaiting = true;
            readyToWrite.wait(lock, [&] { return ready.size() >= kBatch || running == 0; });
            writerWaiting = false;
            if (ready.empty())
                return false;
            taken.swap(ready);
            roomToRead.notify_all();
        }
        out = std::move(taken[takenAt++]);
        return true;
    };

    Statement current = db_.prepare("SELECT generation, blocks, settled_open FROM logs WHERE id=?1");
    Statement idOf = db_.prepare("SELECT id FROM logs WHERE path=?1");
    Statement dropBlock = db_.prepare("DELETE FROM blocks WHERE id=?1");
    Statement insertBlock = db_.prepare("INSERT INTO blocks(sessions) VALUES(?1)");
    Statement insertLog = db_.prepare(
        "INSERT INTO logs(path, category, entry, size, modified, inode, device, generation, state, blocks, provisional, "
        "settled_open, provisional_open) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, ?11, ?12)");
    Statement updateLog = db_.prepare(
        "UPDATE logs SET size=?2, modified=?3, inode=?4, device=?5, generation=generation+1, state=?6, blocks=?7, "
        "provisional=?8, settled_open=?9, provisional_open=?10 WHERE id=?1");

    // The logs each user or computer name appears in, merged into the names table at each commit.
    // A log always appears under its own name, linked when it is first written.
    PendingLinks links;

    // Whether another console has written to the file since this update was planned: a log
    // new then may have been added meanwhile, and is looked up before it is. While nobody else
    // has written, none can be there (each batch holds the file's write lock).
    bool othersWrote = false;

    // The packed blobs are bound uncopied: they live in the reading until it is written.
    auto addBlock = [&](const QByteArray& packed) -> qint64 {
        insertBlock.reset();
        insertBlock.bindUncopied(1, packed);
        insertBlock.step();
        return db_.lastInsertId();
    };

    // Writes one reading; false on a database error.
    auto write = [&](const Job& job, const LogReading& reading, Prepared& prepared) {
        qint64 id = 0;
        std::vector<qint64> blocks;
        qint64 settledOpen = 0;
        if (job.stored) {
            // Another console may have written this log since it was planned: its work stands.
            current.reset();
            current.bind(1, job.stored->id);
            if (!current.step())
                return db_.status().ok();
            if (current.integer(0) != job.stored->generation)
                return true;
            id = job.stored->id;
            if (reading.status != ReadStatus::Done) {
                // Unreadable now: what the index held of it may no longer be true.
                dropped << job.log->path;
                return dropLog(id);
            }
            if (!UnpackIds(current.blob(1), &blocks)) {
                db_.setDamaged(QStringLiteral("a log's blocks cannot be read"));
                return false;
            }
            // Its provisional sessions are read again (they are replaced with the row), and all
            // of them when read from its start.
            settledOpen = current.integer(2);
            if (reading.fromStart) {
                for (const qint64 block : blocks) {
                    dropBlock.reset();
                    dropBlock.bind(1, block);
                    dropBlock.step();
                }
                blocks.clear();
                settledOpen = 0;
            }
        } else {
            if (othersWrote) {
                idOf.reset();
                idOf.bind(1, job.log->path);
                if (idOf.step())
                    return true;
                if (!db_.status().ok())
                    return false;
            }
            if (reading.status != ReadStatus::Done)
                return true;
        }
        if (!prepared.settled.isEmpty())
            blocks.push_back(addBlock(prepared.settled));
        settledOpen += prepared.settledOpen;
        const qint64 provisionalOpen = prepared.provisionalOpen;

        const FileStamp& s = reading.stamp;
        // What was read of the log, in the same order in both statements from `first` on.
        auto bindReadState = [&](Statement& st, int first) {
            st.bind(first, s.size).bind(first + 1, s.modifiedNs).bind(first + 2, s.inode).bind(first + 3, s.device);
            st.bindUncopied(first + 4, prepared.state).bind(first + 5, PackIds(blocks));
            if (!prepared.provisional.isEmpty())
                st.bindUncopied(first + 6, prepared.provisional);
            else
                st.bindNull(first + 6);
            st.bind(first + 7, settledOpen).bind(first + 8, provisionalOpen);
        };
        if (id) {
            updateLog.reset();
            updateLog.bind(1, id);
            bindReadState(updateLog, 2);
            updateLog.step();
            newState.push_back({job.log->path, {id, s, job.stored->generation + 1, true}});
        } else {
            insertLog.reset();
            insertLog.bind(1, job.log->path).bind(2, qint64(job.log->category)).bind(3, job.log->entry);
            bindReadState(insertLog, 4);
            insertLog.step();
            id = db_.lastInsertId();
            newState.push_back({job.log->path, {id, s, 1, true}});
            links.add(prepared.ownName, id);
        }
        links.addAll(prepared.links, id);
        return db_.status().ok();
    };

    // The links found since the last commit. Building a whole store, each name's links of a
    // commit go in as a row of their own, nothing read. Later, a name's rows are read first:
    // links it has already are left out, and its rows are merged into one when they get many.
    Statement putLinks = db_.prepare("INSERT INTO names(hash, logs) VALUES(?1, ?2)");
    Statement rowsOf = db_.prepare("SELECT rowid, logs FROM names WHERE hash=?1");
    Statement dropRow = db_.prepare("DELETE FROM names WHERE rowid=?1");
    constexpr int kRowsBeforeMerge = 8;
    auto writeLinks = [&] {
        std::vector<qint64> known, some, rowids;
        const bool written = links.forEachName([&](qint64 name, std::vector<qint64>& ids) {
            // Already in order when the logs are new: their ids grow as they are written.
            if (!std::is_sorted(ids.begin(), ids.end()))
                std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if (!wholeStore) {
                known.clear();
                rowids.clear();
                rowsOf.reset();
                rowsOf.bind(1, name);
                while (rowsOf.step()) {
                    rowids.push_back(rowsOf.integer(0));
                    if (!UnpackIds(rowsOf.blob(1), &some)) {
                        db_.setDamaged(QStringLiteral("a name's logs cannot be read"));
                        return false;
                    }
                    known.insert(known.end(), some.begin(), some.end());
                }
                std::sort(known.begin(), known.end());
                if (std::includes(known.begin(), known.end(), ids.begin(), ids.end()))
                    return true;
                if (rowids.size() >= kRowsBeforeMerge) {
                    for (const qint64 rowid : rowids) {
                        dropRow.reset();
                        dropRow.bind(1, rowid);
                        dropRow.step();
                    }
                    ids.insert(ids.end(), known.begin(), known.end());
                    std::sort(ids.begin(), ids.end());
                    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                } else {
                    std::vector<qint64> added;
                    std::set_difference(ids.begin(), ids.end(), known.begin(), known.end(), std::back_inserter(added));
                    ids = std::move(added);
                }
            }
            putLinks.reset();
            putLinks.bind(1, name).bind(2, PackIds(ids));
            putLinks.step();
            return true;
        });
        links.clear();
        return written && db_.status().ok();
    };

    // A whole store's pages are written once and not read again: a cache of the queries' size
    // would only cost the first touch of its memory, page by page.
    if (wholeStore)
        db_.exec(kBuildingCache);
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
        if (!othersWrote) {
            Statement version = db_.prepare("PRAGMA data_version");
            othersWrote = !version.step() || version.integer(0) != dataVersion;
        }
        QElapsedTimer held;
        held.start();
        while (written < jobs.size() && held.elapsed() < 500) {
            // Stop keeps what is written, not the readings still waiting: there may be many.
            if (cancel.load(std::memory_order_relaxed)) {
                cancelled = true;
                break;
            }
            Done done;
            if (!nextReading(done))
                break;
            if (done.reading.status == ReadStatus::Cancelled) {
                cancelled = true;
                break;
            }
            const Job& job = jobs[done.job];
            if (!write(job, done.reading, done.prepared)) {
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
            writtenReadings.push_back(std::move(done));
        }
        if (ok && !writeLinks())
            ok = false;
        if (ok && !batch.commit())
            ok = false;
        if (cancelled || cancel)
            break;
        std::lock_guard lock(mutex);
        if (running == 0 && ready.empty() && takenAt == taken.size())
            break;
    }
    joinAll();
    if (wholeStore)
        db_.exec(kQueryingCache);
    if (sole && sole->active()) {
        sole->finish();
        SyncLater(path_, buildToken, options_.busyMilliseconds);
    }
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
