#include "sessions/SessionQueries.h"

namespace Sessions {
namespace {

#define SESSION_COLUMNS                                                                                  \
    "l.category, l.entry, l.path, u.name, c.name, v.name, s.start, s.end, s.ended_before, "            \
    "s.start_line, s.end_line, s.logon_line "
#define SESSION_TABLES                                                                                   \
    "FROM sessions s JOIN logs l ON l.id = s.log JOIN names u ON u.id = s.user "                       \
    "JOIN names c ON c.id = s.computer JOIN names v ON v.id = s.server "

IndexedSession Row(const Statement& st)
{
    IndexedSession s;
    s.category = int(st.integer(0));
    s.entry = st.text(1);
    s.path = st.text(2);
    s.user = st.text(3);
    s.computer = st.text(4);
    s.server = st.text(5);
    s.start = st.integer(6);
    s.end = st.isNull(7) ? History::kNoTime : st.integer(7);
    s.endedBefore = st.isNull(8) ? History::kNoTime : st.integer(8);
    s.startLine = st.integer(9);
    s.endLine = st.integer(10);
    s.logonLine = st.text(11);
    return s;
}

// Runs a prepared query to its end; nothing when the index failed.
template <class Bind>
SessionList Collect(SessionIndex& index, const char* sql, Bind&& bind)
{
    if (!index.isOpen())
        return std::nullopt;
    Database& db = index.database();
    db.clearStatus();
    Statement st = db.prepare(sql);
    bind(st);
    std::vector<IndexedSession> rows;
    while (st.step())
        rows.push_back(Row(st));
    if (!db.status().ok()) {
        if (db.status().error == DbError::Damaged)
            index.markDamaged();
        return std::nullopt;
    }
    return rows;
}

} // namespace

SessionList WhoWasOn(SessionIndex& index, const QString& computer, History::WallSeconds at)
{
    return Collect(index,
                   "SELECT " SESSION_COLUMNS SESSION_TABLES
                   "WHERE s.computer IN (SELECT id FROM names WHERE key = ?1) AND s.start <= ?2 "
                   "AND (CASE WHEN s.end IS NOT NULL THEN s.end > ?2 "
                   "ELSE s.ended_before IS NULL OR s.ended_before > ?2 END)",
                   [&](Statement& st) { st.bind(1, computer.toCaseFolded()).bind(2, at); });
}

SessionList LastLogons(SessionIndex& index, const QString& user)
{
    // The latest start in each log; of two at the same time, the lower one in the log.
    SessionList all = Collect(index,
                              "SELECT " SESSION_COLUMNS SESSION_TABLES
                              "WHERE s.user IN (SELECT id FROM names WHERE key = ?1) ORDER BY s.log, s.start DESC, s.start_line DESC",
                              [&](Statement& st) { st.bind(1, user.toCaseFolded()); });
    if (!all)
        return all;
    std::vector<IndexedSession> latest;
    for (IndexedSession& s : *all) {
        if (latest.empty() || latest.back().path != s.path)
            latest.push_back(std::move(s));
    }
    return latest;
}

SessionList OpenSessions(SessionIndex& index)
{
    return Collect(index,
                   "SELECT " SESSION_COLUMNS SESSION_TABLES
                   "WHERE s.end IS NULL AND s.ended_before IS NULL",
                   [](Statement&) {});
}

SessionList AllSessions(SessionIndex& index)
{
    return Collect(index, "SELECT " SESSION_COLUMNS SESSION_TABLES, [](Statement&) {});
}

} // namespace Sessions
