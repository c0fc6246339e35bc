// The reports over sessions, on small fixtures whose answers are known, and the CSV writer.

#include "sessions/CsvWriter.h"
#include "sessions/SessionReports.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Sessions;
using History::ToWallSeconds;

namespace {

// Wall-clock seconds for a day of January 2024 at the given time; At(6, h) is a Saturday and At(7,
// h) a Sunday.
History::WallSeconds At(int day, int hour, int minute = 0)
{
    return ToWallSeconds(QDate(2024, 1, day), QTime(hour, minute)); // 1 January 2024 was a Monday
}

// Builds a session whose entry is the computer for category 0 and the user for any other category;
// endedBefore defaults to no time.
IndexedSession S(const char* user, const char* computer, History::WallSeconds start, History::WallSeconds end,
                 History::WallSeconds endedBefore = History::kNoTime, int category = 0)
{
    IndexedSession s;
    s.user = QString::fromUtf8(user);
    s.computer = QString::fromUtf8(computer);
    s.start = start;
    s.end = end;
    s.endedBefore = endedBefore;
    s.category = category;
    s.entry = category == 0 ? s.computer : s.user;
    return s;
}

constexpr History::WallSeconds kOpen = History::kNoTime;

TEST(SessionReports, DistinctCountsASessionOnceFromItsTwoLogs)
{
    // The first two are one logon seen in two logs, spelt in different case; Distinct keeps one of
    // them plus the 10:00 session, two in all.
    const auto distinct = Distinct({S("ann", "PC1", At(2, 8), At(2, 9), kOpen, 1), S("ANN", "pc1", At(2, 8), At(2, 9), kOpen, 0),
                                    S("ann", "PC1", At(2, 10), At(2, 11))});
    ASSERT_EQ(distinct.size(), 2u);
    EXPECT_EQ(distinct[0].category, 0); // the computer's log, first of the categories
}

TEST(SessionReports, SimultaneousSessions)
{
    const std::vector<IndexedSession> sessions{
        S("ann", "PC1", At(2, 8), At(2, 12)),
        S("Ann", "PC2", At(2, 11), At(2, 13)),      // overlaps the first: reported
        S("ann", "PC3", At(2, 12), At(2, 14)),      // starts when the first ends: overlaps the second only
        S("ann", "PC1", At(2, 12, 30), At(2, 12, 40)), // same computer as none running... overlaps PC2 and PC3
        S("bob", "PC1", At(2, 8), kOpen),           // still open: runs until now
        S("bob", "PC4", At(3, 8), At(3, 9)),
        S("carl", "PC1", At(2, 8), kOpen, At(2, 10)), // ended unrecorded: left out
        S("carl", "PC5", At(2, 9), At(2, 9, 30)),
    };
    // At(5, 0) is the time open sessions run until, so bob's open PC1 session runs to 5 January
    // and covers his PC4 session on 3 January.
    const OverlapReport report = SimultaneousSessions(sessions, At(5, 0));
    QStringList found;
    for (const Overlap& o : report.overlaps)
        found << o.first.user + ':' + o.first.computer + '+' + o.second.computer;
    // Pairs list the earlier start first, and ann and Ann count as one user. PC1 ending at 12:00
    // does not overlap PC3 starting at 12:00. carl's PC1 session, ended at an unknown time before
    // 10:00, pairs with nothing, so his PC5 session is not reported.
    EXPECT_EQ(found, (QStringList{"ann:PC1+PC2", "Ann:PC2+PC3", "Ann:PC2+PC1", "ann:PC3+PC1", "bob:PC1+PC4"}));
    // carl's PC1 session is the only one with endedBefore set.
    EXPECT_EQ(report.endUnknown, 1);
}

TEST(SessionReports, LogonsOutsideWorkingHours)
{
    const WorkingHours hours; // 07:00-20:00
    // Working hours include their start and exclude their end: 07:00 and 19:59 are inside, while
    // 06:59 and 20:00 are outside.
    struct Case {
        History::WallSeconds logon;
        bool outside;
    } cases[] = {
        {At(2, 6, 59), true},  {At(2, 7, 0), false}, {At(2, 19, 59), false}, {At(2, 20, 0), true},
        {At(6, 10), true},     // Saturday
        {At(7, 10), true},     // Sunday
        {At(8, 10), false},    // Monday
        {ToWallSeconds(QDate(1969, 12, 27), QTime(10, 0)), true}, // a Saturday before 1970
        {ToWallSeconds(QDate(1969, 12, 29), QTime(3, 0)), true},
        {ToWallSeconds(QDate(1969, 12, 29), QTime(10, 0)), false},
    };
    // Times before 1970 are negative seconds, yet the weekday and hour still come out right; 29
    // December 1969 is a Monday.
    for (const Case& c : cases)
        EXPECT_EQ(IsOutsideHours(c.logon, hours), c.outside) << History::FromWallSeconds(c.logon).toString().toStdString();
    EXPECT_TRUE(IsOutsideHours(At(2, 8), {QTime(9, 0), QTime(17, 0)}));
    // Only the 06:00 logon falls outside the default hours.
    EXPECT_EQ(LogonsOutsideHours({S("a", "b", At(2, 6), kOpen), S("a", "b", At(2, 8), kOpen)}, hours).size(), 1u);
}

TEST(SessionReports, NoLogonForDays)
{
    const std::vector<IndexedSession> sessions{
        S("ann", "PC1", At(1, 8), At(1, 9)),
        S("ANN", "PC2", At(20, 8), At(20, 9)), // ann's last logon, PC2's too
        S("bob", "pc1", At(5, 8), At(5, 9)),   // PC1's last logon
    };
    // The limit is 10 days and now is 25 January 08:00. ann, and PC2, last logged on 20 January,
    // five days ago; bob and PC1 last logged on 5 January, twenty days ago. Users are listed
    // before computers, and a computer keeps the spelling of its last session.
    const auto idle = NoLogonSince(sessions, 10, At(25, 8));
    QStringList found;
    for (const Idle& i : idle)
        found << QStringLiteral("%1 %2 %3").arg(i.kind == Idle::Kind::User ? "user" : "computer", i.name).arg(i.days);
    EXPECT_EQ(found, (QStringList{"user bob 20", "computer pc1 20"}));
    EXPECT_TRUE(NoLogonSince(sessions, 30, At(25, 8)).empty());
}

TEST(SessionReports, UseOverAPeriod)
{
    const std::vector<IndexedSession> sessions{
        S("ann", "PC1", At(1, 22), At(2, 2)),    // 2 h inside [2 Jan, 3 Jan)
        S("bob", "PC1", At(2, 8), At(2, 9, 30)), // 1.5 h
        S("Ann", "pc1", At(2, 10), kOpen),       // no known end
        S("ann", "PC1", At(3, 8), At(3, 9)),     // after the period
        S("ann", "PC2", At(2, 8), At(2, 9)),     // another computer
        S("carl", "PC1", At(1, 8), At(1, 9)),    // before it
    };
    // pc1 matches PC1 in any case. Over [2 Jan, 3 Jan), ann's session is cut to its last 2 h and
    // bob adds 5400 s. Ann's open session counts as a session but adds no seconds and raises
    // endUnknown. ann and Ann make one partner, and bob is the second.
    const Use pc1 = UseOver(sessions, true, "pc1", At(2, 0), At(3, 0));
    EXPECT_EQ(pc1.sessions.size(), 3u);
    EXPECT_EQ(pc1.partners, 2);
    EXPECT_EQ(pc1.seconds, 2 * 3600 + 5400);
    EXPECT_EQ(pc1.endUnknown, 1);
    // By user: ann's two PC1 sessions and her PC2 one fall in the period, and the partners are PC1
    // and PC2.
    const Use ann = UseOver(sessions, false, "ANN", At(2, 0), At(3, 0));
    EXPECT_EQ(ann.sessions.size(), 3u);
    EXPECT_EQ(ann.partners, 2);
}

TEST(Csv, Rfc4180Fields)
{
    // Plain fields stay bare, an empty field stays empty, and each record ends in CR LF.
    EXPECT_EQ(CsvRecord({"a", "b c", ""}), QByteArray("a,b c,\r\n"));
    // A field holding a comma, a quote, LF or CR is quoted, with inner quotes doubled.
    EXPECT_EQ(CsvRecord({"Martin, Anne", "say \"hi\"", "two\nlines", "cr\r"}),
              QByteArray("\"Martin, Anne\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n"));
    // Text is written as UTF-8 bytes.
    EXPECT_EQ(CsvRecord({QStringLiteral("Hélène")}), QByteArray("H\xC3\xA9l\xC3\xA8ne\r\n"));

    QTemporaryDir dir;
    const QString path = dir.path() + "/report.csv";
    ASSERT_TRUE(WriteCsv(path, {"User", "Computer"}, {{"ann", "PC1"}, {"bob", "PC,2"}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("User,Computer\r\nann,PC1\r\nbob,\"PC,2\"\r\n"));
    QString error;
    // A missing folder is not created: the write fails and fills the error text.
    EXPECT_FALSE(WriteCsv(dir.path() + "/missing/report.csv", {"x"}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
