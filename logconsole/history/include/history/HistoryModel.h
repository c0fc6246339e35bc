#pragma once
// What the history picture shows for one log: one row per day with a bar per session (a
// session over midnight gives a bar on each of its days, up to kLongSessionDays), logons per
// hour of the day, and totals. Built from the sessions alone, so a test checks the picture without painting it.

#include "history/SessionBuilder.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <optional>
#include <vector>

namespace History {

// Whose log it is: a user's log counts the computers, the others count the users.
enum class LogOwner { User, Computer, ThinClient };

struct DayBar {
    int fromSecond = 0;  // of the day, [0, 86400]
    int toSecond = 0;
    bool open = false;   // the session has no logoff line
    bool continuedFromPreviousDay = false;
    bool continuesNextDay = false;
    std::size_t session = 0; // index in SessionLog::sessions
};

struct HistoryDay {
    QDate date;
    std::vector<DayBar> bars;
};

struct HistoryTotals {
    qint64 sessions = 0;
    qint64 openSessions = 0;
    std::optional<qint64> medianSeconds; // of the sessions with a logoff
    std::optional<QDateTime> firstLogon;
    std::optional<QDateTime> lastLogon;
    qint64 distinctOthers = 0; // computers for a user's log, users otherwise
};

// A closed session over more days than this gets a bar on its first and its last day only.
inline constexpr int kLongSessionDays = 31;

struct HistoryModel {
    LogOwner owner = LogOwner::User;
    std::vector<HistoryDay> days; // ascending, only days with a bar
    std::array<qint64, 24> logonsPerHour{};
    HistoryTotals totals;
    qint64 unreadableLines = 0;
    qint64 logoffsWithoutLogon = 0;
    qint64 sessionsLeftOut = 0; // not kept by the builder: neither drawn nor in the totals
    qint64 longSessions = 0;    // drawn on their first and last days only (kLongSessionDays)
    bool complete = true;
};

HistoryModel BuildHistoryModel(const SessionLog& log, LogOwner owner);

} // namespace History
