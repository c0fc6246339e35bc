// Pairing logons with logoffs into sessions, fed line by line as the viewer's pass feeds it.

#include "history/SessionBuilder.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace History;

namespace {

// Formats a wall time as day/month hour:minute, e.g. 02/01 08:00.
QString Stamp(WallSeconds t)
{
    return FromWallSeconds(t).toString(QStringLiteral("dd/MM HH:mm"));
}

// One text per session: "user@computer start-end", "… start-open" or "… start-open<next".
QStringList Describe(const SessionLog& log)
{
    // user and computer are indices into log.names, which keeps the names as first written, so ann
    // stays ann even after an ANN logoff.
    QStringList out;
    for (const Session& s : log.sessions) {
        QString text = log.names[s.user] + u'@' + log.names[s.computer] + u' ' + Stamp(s.start) + u'-';
        if (!s.isOpen())
            text += Stamp(s.end);
        else if (s.isStillOpen())
            text += QStringLiteral("open");
        else
            text += QStringLiteral("open<") + Stamp(s.endedBefore);
        out << text;
    }
    return out;
}

// Lines are numbered from 0 in the order given.
SessionLog Feed(const QStringList& lines)
{
    SessionBuilder builder;
    for (qsizetype i = 0; i < lines.size(); ++i)
        builder.addLine(i, lines[i]);
    return builder.finish();
}

// The two counts default to 0, so most cases give only their lines and expected sessions.
struct PairingCase {
    const char* name;
    QStringList lines;
    QStringList sessions;
    qint64 unreadable = 0;
    qint64 logoffsWithoutLogon = 0;
};

TEST(Pairing, PairsBySameUserAndComputer)
{
    // Each case gives its lines, the sessions expected in start order, then the unreadable and
    // unmatched logoff counts; a logoff earlier than the open logon, or of another user, is
    // counted as unmatched and closes nothing.
    const PairingCase cases[] = {
        {"logon then logoff",
         {"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "[LOGOFF] 02/01/2024 12:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 08:00-02/01 12:00"}},
        {"interleaved computers pair each with its own",
         {"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "[LOGON] 02/01/2024 08:30 Computer=PC2 User=ann",
          "[LOGOFF] 02/01/2024 09:00 Computer=PC2 User=ann", "[LOGOFF] 02/01/2024 10:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 08:00-02/01 10:00", "ann@PC2 02/01 08:30-02/01 09:00"}},
        {"a logoff of another user closes nothing",
         {"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "[LOGOFF] 02/01/2024 09:00 Computer=PC1 User=bob"},
         {"ann@PC1 02/01 08:00-open"}, 0, 1},
        {"names match in any case",
         {"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "[LOGOFF] 02/01/2024 09:00 Computer=pc1 User=ANN"},
         {"ann@PC1 02/01 08:00-02/01 09:00"}},
        {"a second logon ends the first without a logoff",
         {"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "[LOGON] 03/01/2024 08:00 Computer=PC1 User=ann",
          "[LOGOFF] 03/01/2024 17:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 08:00-open<03/01 08:00", "ann@PC1 03/01 08:00-03/01 17:00"}},
        {"a logoff without logon is counted, not paired",
         {"[LOGOFF] 02/01/2024 09:00 Computer=PC1 User=ann"}, {}, 0, 1},
        {"a logoff before its logon's time does not close it",
         {"[LOGON] 02/01/2024 10:00 Computer=PC1 User=ann", "[LOGOFF] 02/01/2024 09:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 10:00-open"}, 0, 1},
        {"over midnight",
         {"[LOGON] 02/01/2024 22:00 Computer=PC1 User=ann", "[LOGOFF] 03/01/2024 01:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 22:00-03/01 01:00"}},
        {"undated lines take the day line above",
         {"### 05/01/2024 ###", "[LOGON] 08:00 Computer=PC1 User=ann", "### 06/01/2024 ###",
          "[LOGOFF] 07:00 Computer=PC1 User=ann"},
         {"ann@PC1 05/01 08:00-06/01 07:00"}},
        {"an undated line with no day above is unreadable",
         {"[LOGON] 08:00 Computer=PC1 User=ann", "[LOGOFF] 02/01/2024 09:00 Computer=PC1 User=ann"}, {}, 1, 1},
        {"after a day line naming no day, undated lines are unreadable",
         {"### 05/01/2024 ###", "### 32/01/2024 ###", "[LOGON] 08:00 Computer=PC1 User=ann"}, {}, 2, 0},
        {"other lines are left alone",
         {"hello", "[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann", "### title ###",
          "[LOGOFF] 02/01/2024 09:00 Computer=PC1 User=ann"},
         {"ann@PC1 02/01 08:00-02/01 09:00"}},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionLog log = Feed(c.lines);
        EXPECT_EQ(Describe(log), c.sessions);
        EXPECT_EQ(log.unreadableLines, c.unreadable);
        EXPECT_EQ(log.logoffsWithoutLogon, c.logoffsWithoutLogon);
        // Every fed line is counted, whatever kind it turns out to be.
        EXPECT_EQ(log.lines, c.lines.size());
    }
}

TEST(Pairing, KeepsTheLinesOfEachSessionAndOfUnreadableLines)
{
    // Lines are numbered 0 for the day line, 1 for the logon, 2 for the junk and 3 for the logoff;
    // the junk line neither ends nor starts a session.
    const SessionLog log = Feed({"### 02/01/2024 ###", "[LOGON] 08:00 Computer=PC1 User=ann", "[LOGON] junk",
                                 "[LOGOFF] 09:00 Computer=PC1 User=ann"});
    ASSERT_EQ(log.sessions.size(), 1u);
    EXPECT_EQ(log.sessions[0].startLine, 1);
    EXPECT_EQ(log.sessions[0].endLine, 3);
    EXPECT_EQ(log.firstUnreadable, std::vector<qint64>{2});
}

TEST(Pairing, KeepsABoundedNumberOfSessionsAndCountsTheRest)
{
    // A limit of two sessions: five logons on five computers make five open sessions, the first
    // two are kept and the other three only counted.
    SessionBuilder builder(2);
    for (int i = 0; i < 5; ++i)
        builder.addLine(i, QStringLiteral("[LOGON] 02/01/2024 0%1:00 Computer=PC%1 User=ann").arg(i));
    const SessionLog log = builder.finish();
    ASSERT_EQ(log.sessions.size(), 2u);
    EXPECT_EQ(log.sessions[0].startLine, 0);
    EXPECT_EQ(log.sessions[1].startLine, 1);
    EXPECT_EQ(log.sessionsLeftOut, 3);
}

TEST(Pairing, ACancelledFeedSaysSo)
{
    SessionBuilder builder;
    builder.addLine(0, u"[LOGON] 02/01/2024 08:00 Computer=PC1 User=ann");
    // finish(false) marks the log as incomplete, as for a read that was cancelled.
    EXPECT_FALSE(builder.finish(false).complete);
}

} // namespace
