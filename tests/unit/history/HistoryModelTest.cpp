// The history picture's model from a fixture log read as the viewer reads it.

#include "history/HistoryModel.h"
#include "history/LogLines.h"

#include <gtest/gtest.h>

using namespace History;

namespace {

// Reads the fixture through ReadLogLines as the viewer does, feeding each numbered line to a
// SessionBuilder, and builds the model for the given owner; a read that does not reach Done fails
// the test.
HistoryModel FixtureModel(LogOwner owner)
{
    SessionBuilder builder;
    const ReadOutcome outcome = ReadLogLines(QStringLiteral(HISTORY_FIXTURES "/jdupont.LOG"),
                                             [&](qint64 n, QStringView text) { builder.addLine(n, text); });
    EXPECT_EQ(outcome, ReadOutcome::Done);
    return BuildHistoryModel(builder.finish(), owner);
}

// Seconds after midnight, so H(24) is 86400, the end of a day, and a bar reaching it runs to
// midnight.
constexpr int H(int hours, int minutes = 0)
{
    return hours * 3600 + minutes * 60;
}

TEST(HistoryModel, DaysBarsHoursAndTotalsOfAFixtureLog)
{
    const HistoryModel model = FixtureModel(LogOwner::User);

    // One expected bar: its span within the day in seconds, whether its session is still open, and
    // whether it carries on from or into the next day.
    struct Bar {
        int from, to;
        bool open, fromPrevious, toNext;
    };
    // 2 Jan: 08:15 to 12:15, then an open session from 13:00 drawn to midnight. 3 Jan: 22:00
    // carrying on into 4 Jan, where it ends at 02:00.
    const std::vector<std::pair<QDate, std::vector<Bar>>> expected = {
        {QDate(2024, 1, 2), {{H(8, 15), H(12, 15), false, false, false}, {H(13), H(24), true, false, false}}},
        {QDate(2024, 1, 3), {{H(9, 30), H(11, 30), false, false, false}, {H(22), H(24), false, false, true}}},
        {QDate(2024, 1, 4), {{0, H(2), false, true, false}}},
    };
    ASSERT_EQ(model.days.size(), expected.size());
    for (std::size_t d = 0; d < expected.size(); ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(model.days[d].date, expected[d].first);
        ASSERT_EQ(model.days[d].bars.size(), expected[d].second.size());
        for (std::size_t b = 0; b < expected[d].second.size(); ++b) {
            const DayBar& got = model.days[d].bars[b];
            const Bar& want = expected[d].second[b];
            EXPECT_EQ(got.fromSecond, want.from);
            EXPECT_EQ(got.toSecond, want.to);
            EXPECT_EQ(got.open, want.open);
            EXPECT_EQ(got.continuedFromPreviousDay, want.fromPrevious);
            EXPECT_EQ(got.continuesNextDay, want.toNext);
        }
    }

    std::array<qint64, 24> hours{};
    // One logon in each of the hours 8, 9, 13 and 22, matching the four sessions.
    hours[8] = hours[9] = hours[13] = hours[22] = 1;
    EXPECT_EQ(model.logonsPerHour, hours);

    EXPECT_EQ(model.totals.sessions, 4);
    EXPECT_EQ(model.totals.openSessions, 1);
    // Durations 4 h, 2 h, 4 h: the open session has none.
    EXPECT_EQ(model.totals.medianSeconds, std::optional<qint64>(H(4)));
    EXPECT_EQ(model.totals.firstLogon->toString(Qt::ISODate), QStringLiteral("2024-01-02T08:15:00Z"));
    EXPECT_EQ(model.totals.lastLogon->toString(Qt::ISODate), QStringLiteral("2024-01-03T22:00:00Z"));
    EXPECT_EQ(model.totals.distinctOthers, 3); // PC001, PC002, PC003 (pc003 is the same)
    EXPECT_EQ(model.unreadableLines, 1);
    EXPECT_EQ(model.logoffsWithoutLogon, 1);
}

TEST(HistoryModel, AComputersLogCountsUsers)
{
    EXPECT_EQ(FixtureModel(LogOwner::Computer).totals.distinctOthers, 1); // jdupont, JDUPONT
}

TEST(HistoryModel, EvenCountMedianAndEmptyLog)
{
    SessionBuilder builder;
    const char16_t* lines[] = {u"[LOGON] 02/01/2024 08:00 Computer=a User=b", u"[LOGOFF] 02/01/2024 09:00 Computer=a User=b",
                               u"[LOGON] 02/01/2024 10:00 Computer=a User=b", u"[LOGOFF] 02/01/2024 13:00 Computer=a User=b"};
    for (int i = 0; i < 4; ++i)
        builder.addLine(i, QStringView(lines[i]));
    // Durations of 1 h and 3 h: with an even count the median is the mean of the two middle ones,
    // 2 h.
    EXPECT_EQ(BuildHistoryModel(builder.finish(), LogOwner::User).totals.medianSeconds, std::optional<qint64>(H(2)));

    // A log with no sessions gives no days, zero sessions, and no median or first logon.
    const HistoryModel empty = BuildHistoryModel(SessionLog(), LogOwner::User);
    EXPECT_TRUE(empty.days.empty());
    EXPECT_EQ(empty.totals.sessions, 0);
    EXPECT_FALSE(empty.totals.medianSeconds);
    EXPECT_FALSE(empty.totals.firstLogon);
}

TEST(HistoryModel, ASessionOverYearsCostsTwoRowsNotOnePerDay)
{
    // Anyone can write such lines into their own log; one row per day would be 3.6 million.
    SessionBuilder builder;
    const char16_t* lines[] = {u"[LOGON] 0001-01-01 00:00 Computer=a User=b", u"[LOGOFF] 9999-12-31 23:59 Computer=a User=b",
                               u"[LOGON] 2024-01-01 22:00 Computer=a User=b", u"[LOGOFF] 2024-01-03 00:00 Computer=a User=b"};
    for (int i = 0; i < 4; ++i)
        builder.addLine(i, QStringView(lines[i]));
    const HistoryModel model = BuildHistoryModel(builder.finish(), LogOwner::User);
    // The session spanning the years counts as one long session and adds only its first and last
    // day as rows.
    EXPECT_EQ(model.longSessions, 1);
    EXPECT_EQ(model.totals.sessions, 2);
    std::vector<QDate> days;
    for (const HistoryDay& d : model.days)
        days.push_back(d.date);
    // The short session over midnight still gets its two days, up to the midnight it ended at.
    EXPECT_EQ(days, (std::vector<QDate>{QDate(1, 1, 1), QDate(2024, 1, 1), QDate(2024, 1, 2), QDate(9999, 12, 31)}));
    const DayBar& first = model.days.front().bars.at(0);
    EXPECT_EQ(first.fromSecond, 0);
    EXPECT_EQ(first.toSecond, H(24));
    EXPECT_TRUE(first.continuesNextDay);
    const DayBar& last = model.days.back().bars.at(0);
    EXPECT_EQ(last.fromSecond, 0);
    EXPECT_EQ(last.toSecond, H(23, 59));
    EXPECT_TRUE(last.continuedFromPreviousDay);
    // Two durations, so the median is their mean: the long one in seconds plus 26 h (22:00 on 1
    // Jan to 00:00 on 3 Jan), divided by 2.
    EXPECT_EQ(model.totals.medianSeconds, std::optional<qint64>((ToWallSeconds(QDate(9999, 12, 31), QTime(23, 59)) -
                                                                 ToWallSeconds(QDate(1, 1, 1), QTime(0, 0)) + H(26)) / 2));
}

} // namespace
