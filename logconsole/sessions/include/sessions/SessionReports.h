#pragma once
// The reports administrators ask of the sessions, from an up-to-date index. A session is in
// both its user's and its computer's log: the reports count it once (same user, computer and
// logon time), and name the log it was found in first so that a row opens at its line.
// A session that ended without a logoff line has no known end: the reports that need an end
// leave it out of durations and overlaps and say how many they left out.

#include "sessions/SessionQueries.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace Sessions {

// Every session once, in the order of their logon times; nothing when *cancel was set part-way.
std::optional<std::vector<IndexedSession>> DistinctSessions(SessionIndex& index, const std::atomic<bool>* cancel = nullptr);
std::vector<IndexedSession> Distinct(std::vector<IndexedSession> sessions);

// (1) A user on two computers at once: two of the user's sessions on different computers
// whose times overlap. A session still open lasts until `now`.
struct Overlap {
    IndexedSession first;  // the earlier logon
    IndexedSession second;
};
struct OverlapReport {
    std::vector<Overlap> overlaps;
    qint64 endUnknown = 0; // sessions left out: ended without a logoff line
};
OverlapReport SimultaneousSessions(const std::vector<IndexedSession>& sessions, History::WallSeconds now);

// (2) Logons before `dayStart` or from `dayEnd` on, and every logon on a Saturday or a Sunday.
struct WorkingHours {
    QTime dayStart{7, 0};
    QTime dayEnd{20, 0};
};
std::vector<IndexedSession> LogonsOutsideHours(const std::vector<IndexedSession>& sessions, WorkingHours hours);
bool IsOutsideHours(History::WallSeconds logon, WorkingHours hours);

// (3) Users and computers whose last logon is more than `days` days before `now`.
struct Idle {
    enum class Kind { User, Computer } kind = Kind::User;
    QString name;
    IndexedSession last; // the last logon
    qint64 days = 0;     // since it
};
std::vector<Idle> NoLogonSince(const std::vector<IndexedSession>& sessions, int days, History::WallSeconds now);

// (4) A computer's or a user's use over [from, to): its sessions that overlap the period, the
// distinct partners (users of a computer, computers of a user) and the hours inside the period.
struct Use {
    std::vector<IndexedSession> sessions;
    qint64 partners = 0;
    qint64 seconds = 0;      // of the sessions with a known end, clipped to the period
    qint64 endUnknown = 0;   // sessions without a known end (still open or ended unrecorded)
};
Use UseOver(const std::vector<IndexedSession>& sessions, bool ofComputer, const QString& name,
            History::WallSeconds from, History::WallSeconds to);

} // namespace Sessions
