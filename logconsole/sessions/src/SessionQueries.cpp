#include "sessions/SessionQueries.h"

#include "sessions/SessionPacking.h"

#include <algorithm>
#include <functional>

namespace Sessions {
namespace {

struct LogRow {
    int category = 0;
    QString entry;
    QString path;
    LogEncoding encoding = LogEncoding::Ansi;
};

// Whether a name of a block is the name asked about, worked out when a session first needs it:
// a question reads thousands of blocks, each with hundreds of names it never looks at.
class AskedNames {
public:
    void reset(const SessionBlock& block, const std::string& asked)
    {
        block_ = &block;
        asked_ = &asked;
        known_.assign(block.names.size(), kUnknown);
    }
    bool operator[](std::size_t name) const
    {
        signed char& known = known_[name];
        if (known == kUnknown)
            known = !asked_->empty() && HasNameKey(block_->names[name], *asked_);
        return known != 0;
    }

private:
    static constexpr signed char kUnknown = -1;
    const SessionBlock* block_ = nullptr;
    const std::string* asked_ = nullptr;
    mutable std::vector<signed char> known_;
};

// Called with each session of a log and whether each of its block's names is the name asked
// about; true keeps it.
using Keep = std::function<bool(const FoundSession&, const AskedNames& asked)>;

class Collector {
public:
    Collector(SessionIndex& index, const std::atomic<bool>* cancel, bool withLineText, const QString& asked = {})
        : index_(index), db_(index.database()), cancel_(cancel), withText_(withLineText),
          asked_(asked.isEmpty() ? std::string() : NameKey(asked))
    {
        db_.clearStatus();
    }

    // The sessions of the log with that id that `keep` accepts; a log no longer there is skipped.
    // False when the reading must end: an error, or Stop.
    bool readLog(qint64 id, const Keep& keep)
    {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            cancelled_ = true;
            return false;
        }
        logRow_.reset();
        logRow_.bind(1, id);
        if (!logRow_.step())
            return db_.status().ok();
        // Its names are read when one of its sessions is kept: most logs give none.
        log_ = LogRow();
        logNamed_ = false;
        log_.category = int(logRow_.integer(0));
        if (!UnpackStateEncoding(logRow_.blob(3), &log_.encoding) || !UnpackIds(logRow_.blob(4), &blocks_))
            return damaged();
        // The settled blocks, then the provisional sessions the row holds.
        const QByteArray provisional = logRow_.isNull(5) ? QByteArray() : logRow_.blob(5);
        for (std::size_t b = 0; b <= blocks_.size(); ++b) {
            if (b < blocks_.size()) {
                blockRow_.reset();
                blockRow_.bind(1, blocks_[b]);
                if (!blockRow_.step())
                    return db_.status().ok() ? damaged() : false;
                blob_ = blockRow_.blob(0);
            } else if (!provisional.isEmpty()) {
                blob_ = provisional;
            } else {
                break;
            }
            if (!UnpackSessions(blob_, &block_))
                return damaged();
            isAsked_.reset(block_, asked_);
            for (const FoundSession& s : block_.sessions) {
                if (keep(s, isAsked_))
                    add(s);
            }
        }
        return db_.status().ok();
    }

    // The ids of the logs a user or computer appears in (and of a few more, whose names have the
    // same number).
    std::optional<std::vector<qint64>> logsNaming(const QString& name)
    {
        Statement st = db_.prepare("SELECT logs FROM names WHERE hash=?1");
        st.bind(1, NameHash(NameKey(name)));
        std::vector<qint64> ids, some;
        while (st.step()) {
            if (!UnpackIds(st.blob(0), &some)) {
                damaged();
                return std::nullopt;
            }
            ids.insert(ids.end(), some.begin(), some.end());
        }
        if (!db_.status().ok())
            return std::nullopt;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    SessionList result()
    {
        if (cancelled_)
            return std::nullopt;
        if (!db_.status().ok()) {
            if (db_.status().error == DbError::Damaged)
                index_.markDamaged();
            return std::nullopt;
        }
        return std::move(rows_);
    }

private:
    bool damaged()
    {
        db_.setDamaged(QStringLiteral("the sessions of a log cannot be read"));
        return false;
    }

    void add(const FoundSession& s)
    {
        if (!logNamed_) {
            // The log's row is still the current one: the blocks are read by another statement.
            log_.entry = logRow_.text(1);
            log_.path = logRow_.text(2);
            logNamed_ = true;
        }
        const LogRow& log = log_;
        IndexedSession row;
        row.category = log.category;
        row.entry = log.entry;
        row.path = log.path;
        row.user = QString::fromUtf8(block_.names[std::size_t(s.user)]);
        row.computer = QString::fromUtf8(block_.names[std::size_t(s.computer)]);
        row.server = QString::fromUtf8(block_.names[std::size_t(s.server)]);
        row.start = s.start;
        row.end = s.end;
        row.endedBefore = s.endedBefore;
        row.startLine = s.startLine;
        row.endLine = s.endLine;
        // The line is read from the log, which holds it where the reading found it.
        if (withText_)
            row.logonLine = ReadLineText(log.path, log.encoding, s.logonLine);
        rows_.push_back(std::move(row));
    }

    SessionIndex& index_;
    Database& db_;
    const std::atomic<bool>* cancel_;
    bool cancelled_ = false;
    bool withText_;
    std::string asked_;
    AskedNames isAsked_;
    LogRow log_;          // the log being read
    bool logNamed_ = false;
    std::vector<qint64> blocks_;
    QByteArray blob_;
    Statement logRow_ = db_.prepare("SELECT category, entry, path, state, blocks, provisional FROM logs WHERE id=?1");
    Statement blockRow_ = db_.prepare("SELECT sessions FROM blocks WHERE id=?1");
    SessionBlock block_;
    std::vector<IndexedSession> rows_;
};

// The sessions that `keep` accepts in the logs that name `name`.
SessionList FromLogsNaming(SessionIndex& index, const QString& name, const std::atomic<bool>* cancel, const Keep& keep)
{
    if (!index.isOpen())
        return std::nullopt;
    Collector collect(index, cancel, true, name);
    if (const std::optional<std::vector<qint64>> ids = collect.logsNaming(name)) {
        for (const qint64 id : *ids) {
            if (!collect.readLog(id, keep))
                break;
        }
    }
    return collect.result();
}

// The sessions that `keep` accepts in the logs that `where` picks.
SessionList FromEveryLog(SessionIndex& index, const char* where, bool withLineText, const std::atomic<bool>* cancel,
                         const Keep& keep)
{
    if (!index.isOpen())
        return std::nullopt;
    Collector collect(index, cancel, withLineText);
    std::vector<qint64> ids;
    {
        Statement all = index.database().prepare((QByteArray("SELECT id FROM logs ") + where).constData());
        while (all.step())
            ids.push_back(all.integer(0));
    }
    for (const qint64 id : ids) {
        if (!collect.readLog(id, keep))
            break;
    }
    return collect.result();
}

} // namespace

SessionList WhoWasOn(SessionIndex& index, const QString& computer, History::WallSeconds at, const std::atomic<bool>* cancel)
{
    return FromLogsNaming(index, computer, cancel, [&](const FoundSession& s, const AskedNames& asked) {
        if (s.start > at || !asked[std::size_t(s.computer)])
            return false;
        return s.end != History::kNoTime ? s.end > at : s.endedBefore == History::kNoTime || s.endedBefore > at;
    });
}

SessionList LastLogons(SessionIndex& index, const QString& user, const std::atomic<bool>* cancel)
{
    SessionList all = FromLogsNaming(index, user, cancel, [&](const FoundSession& s, const AskedNames& asked) {
        return asked[std::size_t(s.user)] != 0;
    });
    if (!all)
        return all;
    // The latest start in each log; of two at the same time, the lower one in the log.
    std::stable_sort(all->begin(), all->end(), [](const IndexedSession& a, const IndexedSession& b) {
        if (a.path != b.path)
            return a.path < b.path;
        if (a.start != b.start)
            return a.start > b.start;
        return a.startLine > b.startLine;
    });
    std::vector<IndexedSession> latest;
    for (IndexedSession& s : *all) {
        if (latest.empty() || latest.back().path != s.path)
            latest.push_back(std::move(s));
    }
    return latest;
}

SessionList OpenSessions(SessionIndex& index, const std::atomic<bool>* cancel)
{
    return FromEveryLog(index, "WHERE settled_open + provisional_open > 0", true, cancel, [](const FoundSession& s, const AskedNames&) {
        return s.end == History::kNoTime && s.endedBefore == History::kNoTime;
    });
}

SessionList AllSessions(SessionIndex& index, const std::atomic<bool>* cancel)
{
    return FromEveryLog(index, "", false, cancel, [](const FoundSession&, const AskedNames&) { return true; });
}

} // namespace Sessions
