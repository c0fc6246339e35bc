#include "history/HistoryModel.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace History {
namespace {

constexpr WallSeconds kDay = 86400;

WallSeconds DayStart(WallSeconds t)
{
    WallSeconds d = t / kDay * kDay;
    return d > t ? d - kDay : d; // before 1970 the division rounds towards zero
}

} // namespace

HistoryModel BuildHistoryModel(const SessionLog& log, LogOwner owner)
{
    HistoryModel model;
    model.owner = owner;
    model.unreadableLines = log.unreadableLines;
    model.logoffsWithoutLogon = log.logoffsWithoutLogon;
    model.sessionsLeftOut = log.sessionsLeftOut;
    model.complete = log.complete;

    std::map<WallSeconds, std::vector<DayBar>> byDay;
    std::vector<qint64> durations;
    QSet<QString> others;
    WallSeconds first = 0, last = 0;

    for (std::size_t i = 0; i < log.sessions.size(); ++i) {
        const Session& s = log.sessions[i];
        ++model.totals.sessions;
        if (model.totals.sessions == 1 || s.start < first)
            first = s.start;
        if (model.totals.sessions == 1 || s.start > last)
            last = s.start;
        const WallSeconds startDay = DayStart(s.start);
        ++model.logonsPerHour[std::size_t((s.start - startDay) / 3600)];
        others.insert(log.names.value(owner == LogOwner::User ? s.computer : s.user).toCaseFolded());

        if (s.isOpen()) {
            ++model.totals.openSessions;
            // How long it lasted is unknown: the bar runs to the next logon of the pair
            // on the same day, otherwise to the end of its day, and is drawn as open.
            WallSeconds to = startDay + kDay;
            if (s.endedBefore != kNoTime)
                to = std::clamp(s.endedBefore, s.start, to);
            byDay[startDay].push_back({int(s.start - startDay), int(to - startDay), true, false, false, i});
            continue;
        }
        durations.push_back(s.durationSeconds());
        auto addBar = [&](WallSeconds day) {
            const WallSeconds from = std::max(s.start, day);
            const WallSeconds to = std::min(s.end, day + kDay);
            byDay[day].push_back({int(from - day), int(to - day), false, day > startDay, s.end > day + kDay, i});
        };
        const WallSeconds endDay = DayStart(s.end);
        if (endDay - startDay > kLongSessionDays * kDay) {
            // Anyone can write a logon in year 1 and a logoff in year 9999 into their own log:
            // a row for each day between would cost gigabytes.
            ++model.longSessions;
            addBar(startDay);
            addBar(s.end == endDay ? endDay - kDay : endDay);
            continue;
        }
        for (WallSeconds day = startDay; day < s.end || day == startDay; day += kDay)
            addBar(day);
    }

    model.days.reserve(byDay.size());
    for (auto& [day, bars] : byDay)
        model.days.push_back({FromWallSeconds(day).date(), std::move(bars)});

    if (!durations.empty()) {
        const std::size_t mid = durations.size() / 2;
        std::nth_element(durations.begin(), durations.begin() + mid, durations.end());
        qint64 median = durations[mid];
        if (durations.size() % 2 == 0) {
            const qint64 below = *std::max_element(durations.begin(), durations.begin() + mid);
            median = (median + below) / 2;
        }
        model.totals.medianSeconds = median;
    }
    if (model.totals.sessions > 0) {
        model.totals.firstLogon = FromWallSeconds(first);
        model.totals.lastLogon = FromWallSeconds(last);
    }
    model.totals.distinctOthers = others.size();
    return model;
}

} // namespace History
