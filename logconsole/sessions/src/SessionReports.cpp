/*
 * Builds reports over logon sessions: Distinct collapses copies of one logon found in several
 * logs, and the other reports take such a list. The reports find one user logged on to different
 * computers at once, logons on weekends or outside working hours, users and computers with no
 * recent logon, and the use of one user or computer over a span. Users and computers are compared
 * in any case throughout. Sessions without a known end are counted apart, not given a guessed end.
 */
#include "sessions/SessionReports.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace Sessions {
namespace {

// No time-zone offset is applied here: a day is a whole multiple of this from second 0.
constexpr qint64 kDay = 86400;

// The end used for overlaps: known, or `now` for a session still open; none when it ended unrecorded.
std::optional<History::WallSeconds> KnownEnd(const IndexedSession& s, History::WallSeconds now)
{
    if (!s.isOpen())
        return s.end;
    if (s.isStillOpen())
        return std::max(now, s.start);
    return std::nullopt;
}

qint64 DayNumber(History::WallSeconds s)
{
    // Floor division, so times before 0 fall on the day before: -1 gives -((1 + 86399) / 86400) =
    // -1, where plain -1 / 86400 would give 0.
    return s >= 0 ? s / kDay : -((-s + kDay - 1) / kDay);
}

} // namespace

std::vector<IndexedSession> Distinct(std::vector<IndexedSession> sessions)
{
    // Keyed by user, computer (any case) and logon time; of the copies, the first category's log.
    std::stable_sort(sessions.begin(), sessions.end(), [](const IndexedSession& a, const IndexedSession& b) {
        // Start, user and computer come first, so copies of one logon end up next to each other;
        // among them the lowest category, then entry, sorts first and is the copy kept.
        return std::tuple(a.start, a.user.toCaseFolded(), a.computer.toCaseFolded(), a.category, a.entry) <
               std::tuple(b.start, b.user.toCaseFolded(), b.computer.toCaseFolded(), b.category, b.entry);
    });
    std::vector<IndexedSession> out;
    for (IndexedSession& s : sessions) {
        // Comparing with the last kept session is enough, because the sort made copies adjacent.
        if (!out.empty() && out.back().start == s.start && out.back().user.compare(s.user, Qt::CaseInsensitive) == 0 &&
            out.back().computer.compare(s.computer, Qt::CaseInsensitive) == 0)
            continue;
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<std::vector<IndexedSession>> DistinctSessions(SessionIndex& index, const std::atomic<bool>* cancel)
{
    SessionList all = AllSessions(index, cancel);
    if (!all)
        return std::nullopt;
    return Distinct(std::move(*all));
}

OverlapReport SimultaneousSessions(const std::vector<IndexedSession>& sessions, History::WallSeconds now)
{
    OverlapReport report;
    // Holds pointers into `sessions`, so the overlaps copy the sessions before the function
    // returns.
    QHash<QString, std::vector<std::pair<const IndexedSession*, History::WallSeconds>>> byUser;
    for (const IndexedSession& s : sessions) {
        const std::optional<History::WallSeconds> end = KnownEnd(s, now);
        if (!end) {
            ++report.endUnknown;
            continue;
        }
        // Case-folded, so "Alice" and "ALICE" share one list.
        byUser[s.user.toCaseFolded()].push_back({&s, *end});
    }
    for (auto& list : byUser) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first->start < b.first->start; });
        // A sweep over the logons: each is compared with the sessions still running at its start.
        std::vector<std::pair<const IndexedSession*, History::WallSeconds>> running;
        for (const auto& item : list) {
            const IndexedSession& s = *item.first;
            // A session ending exactly at this logon does not overlap it: 09:00–10:00 is dropped
            // before a 10:00 logon.
            std::erase_if(running, [&](const auto& r) { return r.second <= s.start; });
            for (const auto& r : running) {
                // Sessions on the same computer are not reported; each pair appears once, with the
                // earlier logon first.
                if (r.first->computer.compare(s.computer, Qt::CaseInsensitive) != 0)
                    report.overlaps.push_back({*r.first, s});
            }
            running.push_back(item);
        }
    }
    // Ordered by the later logon of each pair.
    std::sort(report.overlaps.begin(), report.overlaps.end(), [](const Overlap& a, const Overlap& b) {
        return std::tuple(a.second.start, a.first.start, a.first.user) < std::tuple(b.second.start, b.first.start, b.first.user);
    });
    return report;
}

bool IsOutsideHours(History::WallSeconds logon, WorkingHours hours)
{
    const qint64 day = DayNumber(logon);
    const qint64 second = logon - day * kDay;
    // 1970-01-01 was a Thursday: day 0 is weekday 3 counting Monday as 0.
    const qint64 weekday = ((day % 7) + 7 + 3) % 7;
    if (weekday >= 5)
        return true;
    // The end is exclusive, so a logon exactly at dayEnd is outside; sub-second parts of the times
    // are dropped.
    return second < hours.dayStart.msecsSinceStartOfDay() / 1000 || second >= hours.dayEnd.msecsSinceStartOfDay() / 1000;
}

std::vector<IndexedSession> LogonsOutsideHours(const std::vector<IndexedSession>& sessions, WorkingHours hours)
{
    std::vector<IndexedSession> out;
    for (const IndexedSession& s : sessions) {
        if (IsOutsideHours(s.start, hours))
            out.push_back(s);
    }
    return out;
}

std::vector<Idle> NoLogonSince(const std::vector<IndexedSession>& sessions, int days, History::WallSeconds now)
{
    // The last logon of each user and of each computer (any case).
    std::map<std::pair<int, QString>, const IndexedSession*> last;
    for (const IndexedSession& s : sessions) {
        // The 0 or 1 keeps a user and a computer of the same name apart.
        for (const auto& key : {std::pair(0, s.user.toCaseFolded()), std::pair(1, s.computer.toCaseFolded())}) {
            const IndexedSession*& held = last[key];
            // With >=, among equal starts the later one in the list wins.
            if (!held || s.start >= held->start)
                held = &s;
        }
    }
    std::vector<Idle> out;
    const History::WallSeconds cutoff = now - qint64(days) * kDay;
    for (const auto& [key, s] : last) {
        // With days = 30, only names whose last logon is before now - 30 × 86400 are listed.
        if (s->start >= cutoff)
            continue;
        Idle idle;
        idle.kind = key.first == 0 ? Idle::Kind::User : Idle::Kind::Computer;
        idle.name = key.first == 0 ? s->user : s->computer;
        idle.last = *s;
        // Whole days, rounded down: 100 hours gives 4.
        idle.days = (now - s->start) / kDay;
        out.push_back(std::move(idle));
    }
    std::sort(out.begin(), out.end(), [](const Idle& a, const Idle& b) {
        return std::tuple(a.last.start, int(a.kind), a.name) < std::tuple(b.last.start, int(b.kind), b.name);
    });
    return out;
}

Use UseOver(const std::vector<IndexedSession>& sessions, bool ofComputer, const QString& name,
            History::WallSeconds from, History::WallSeconds to)
{
    Use use;
    QSet<QString> partners;
    for (const IndexedSession& s : sessions) {
        const QString& who = ofComputer ? s.computer : s.user;
        if (who.compare(name, Qt::CaseInsensitive) != 0 || s.start >= to)
            continue;
        // A session without a known end counts from its logon only.
        const History::WallSeconds end = s.isOpen() ? s.start : s.end;
        // A session ending exactly at `from` counts only when it also started there.
        if (end < from || (end == from && s.start < from))
            continue;
        use.sessions.push_back(s);
        partners.insert((ofComputer ? s.user : s.computer).toCaseFolded());
        if (s.isOpen())
            ++use.endUnknown;
        else
            use.seconds += std::max<qint64>(0, std::min(end, to) - std::max(s.start, from));
    }
    // The number of distinct computers (or users) on the other side, compared case-folded.
    use.partners = partners.size();
    return use;
}

} // namespace Sessions
