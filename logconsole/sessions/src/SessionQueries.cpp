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

// Called with each session of a log and, for each of its block's names, whether it is the name
// asked about; true keeps it.
using Keep = std::function<bool(const FoundSession&, const std::vector<char>& asked)>;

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
        LogRow log;
        log.category = int(logRow_.integer(0));
        log.entry = logRow_.text(1);
        log.path = logRow_.text(2);
        ResumePoint state;
        std::vector<qint64> blocks;
        if (!UnpackReadState(logRow_.blob(3), &state) || !UnpackIds(logRow_.blob(4), &blocks))
            return damaged();
        log.encoding = state.encoding;
        // The settled blocks, then the provisional sessions the row holds.
        const QByteArray provisional = logRow_.isNull(5) ? QByteArray() : logRow_.blob(5);
        for (std::size_t b = 0; b <= blocks.size(); ++b) {
            if (b < blocks.size()) {
                blockRow_.reset();
                blockRow_.bind(1, blocks[b]);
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
            isAsked_.assign(block_.names.size(), 0);
            if (!asked_.empty()) {
                for (std::size_t n = 0; n < block_.names.size(); ++n)
                    isAsked_[n] = HasNameKey(block_.names[n], asked_);
            }
            for (const FoundSession& s : block_.sessions) {
                if (keep(s, isAsked_))
                    add(log, s);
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

    void add(const LogRow& log, const FoundSession& s)
    {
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
    std::vector<char> isAsked_;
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
    return FromLogsNaming(index, computer, cancel, [&](const FoundSession& s, const std::vector<char>& asked) {
        if (s.start > at || !asked[std::size_t(s.computer)])
            return false;
        return s.end != History::kNoTime ? s.end > at : s.endedBefore == History::kNoTime || s.endedBefore > at;
    });
}

SessionList LastLogons(SessionIndex& index, const QString& user, const std::atomic<bool>* cancel)
{
    SessionList all = FromLogsNaming(index, user, cancel, [&](const FoundSession& s, const std::vector<char>& asked) {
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
    return FromEveryLog(index, "WHERE settled_open + provisional_open > 0", true, cancel, [](const FoundSession& s, const std::vector<char>&) {
        return s.end == History::kNoTime && s.endedBefore == History::kNoTime;
    });
}

SessionList AllSessions(SessionIndex& index, const std::atomic<bool>* cancel)
{
    return FromEveryLog(index, "", false, cancel, [](const FoundSession&, const std::vector<char>&) { return true; });
}

} // namespace Sessions
