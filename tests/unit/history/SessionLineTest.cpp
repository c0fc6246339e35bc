// The tolerant reading of one session line: what it accepts, and what it refuses to guess.

#include "history/SessionLine.h"
#include "history/SessionLineBytes.h"

#include <gtest/gtest.h>

#include <thread>

using namespace History;

namespace {

// Name fields default to empty strings and the marker to Plain, so unreadable, other and day cases
// give only their kind, and a day line its date.
struct LineCase {
    const char* name;
    const char16_t* line;
    LineKind kind;
    QDate date = {};
    QTime time = {};
    const char16_t* computer = u"";
    const char16_t* user = u"";
    const char16_t* server = u"";
    LogonMarker marker = LogonMarker::Plain;
};

// Readable logon and logoff lines first, then lines with a marker that cannot be read safely, then
// lines that are not session lines, then day lines.
const LineCase kLines[] = {
    {"recorder's shape", u"[LOGON] 02/01/2024 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"jdupont\"",
     LineKind::Logon, QDate(2024, 1, 2), QTime(8, 15, 32), u"PC001", u"jdupont", u"DC1"},
    {"dot marker", u"[LOGON.] 02/01/2024 08:15:32 Computer=\"PC001\" User=\"jdupont\"", LineKind::Logon,
     QDate(2024, 1, 2), QTime(8, 15, 32), u"PC001", u"jdupont", u"", LogonMarker::Dot},
    {"underscore marker", u"[LOGON_] 02/01/2024 08:15:32 Computer=\"PC001\" User=\"jdupont\"", LineKind::Logon,
     QDate(2024, 1, 2), QTime(8, 15, 32), u"PC001", u"jdupont", u"", LogonMarker::Underscore},
    {"lower-case logoff", u"[logoff] 02/01/2024 18:00:00 Computer=\"PC001\" User=\"jdupont\"", LineKind::Logoff,
     QDate(2024, 1, 2), QTime(18, 0), u"PC001", u"jdupont"},
    {"iso date, marker after it, labels reordered",
     u"2024-01-02 08:15 [LOGOFF] User=\"jdupont\" Server=\"DC1\" Computer=\"PC001\"", LineKind::Logoff,
     QDate(2024, 1, 2), QTime(8, 15), u"PC001", u"jdupont", u"DC1"},
    {"two-digit year, one-digit hour, bare values", u"[LOGON] 2/1/24 8:15 User=jdupont;Computer=PC001",
     LineKind::Logon, QDate(2024, 1, 2), QTime(8, 15), u"PC001", u"jdupont"},
    {"two-digit year of the last century", u"[LOGON] 31/12/99 23:59:59 User=a Computer=b", LineKind::Logon,
     QDate(1999, 12, 31), QTime(23, 59, 59), u"b", u"a"},
    {"dotted date in brackets, fraction of a second",
     u"[LOGON] [02.01.2024 08:15:32.250] Computer=\"PC001\", User=\"jdupont\"", LineKind::Logon, QDate(2024, 1, 2),
     QTime(8, 15, 32), u"PC001", u"jdupont"},
    {"no date: the day line gives it", u"[LOGON] 08:15:32 Computer=\"PC001\" User=\"jdupont\"", LineKind::Logon,
     QDate(), QTime(8, 15, 32), u"PC001", u"jdupont"},
    {"a date inside a value is the value's", u"[LOGON] 02/01/2024 08:15 Computer=\"PC 03/04/2005 10:00\" User=\"x y\"",
     LineKind::Logon, QDate(2024, 1, 2), QTime(8, 15), u"PC 03/04/2005 10:00", u"x y"},
    {"the same date twice is one date", u"[LOGON] 02/01/2024 08:15 Computer=a User=b (02/01/2024)",
     LineKind::Logon, QDate(2024, 1, 2), QTime(8, 15), u"a", u"b"},
    {"unknown labels and words are left alone", u"[LOGON] 02/01/2024 08:15 Session=\"12:00\" Computer=a User=b ok",
     LineKind::Logon, QDate(2024, 1, 2), QTime(8, 15), u"a", u"b"},

    {"no time", u"[LOGON] 02/01/2024 Computer=\"PC001\" User=\"jdupont\"", LineKind::Unreadable},
    {"no such day", u"[LOGON] 31/02/2024 08:00 Computer=a User=b", LineKind::Unreadable},
    {"no such hour", u"[LOGON] 02/01/2024 25:00 Computer=a User=b", LineKind::Unreadable},
    {"two different dates", u"[LOGON] 02/01/2024 03/01/2024 08:00 Computer=a User=b", LineKind::Unreadable},
    {"two different times", u"[LOGON] 02/01/2024 08:00 09:00 Computer=a User=b", LineKind::Unreadable},
    {"a date form we do not read", u"[LOGON] 02-01-2024 08:00 Computer=a User=b", LineKind::Unreadable},
    {"an address is no date", u"[LOGON] 02/01/2024 08:00 10.0.0.1 Computer=a User=b", LineKind::Unreadable},
    {"no user", u"[LOGON] 02/01/2024 08:00 Computer=a", LineKind::Unreadable},
    {"empty computer", u"[LOGON] 02/01/2024 08:00 Computer=\"\" User=b", LineKind::Unreadable},
    {"a label twice with two values", u"[LOGON] 02/01/2024 08:00 Computer=a User=b User=c", LineKind::Unreadable},
    {"unclosed quote", u"[LOGON] 02/01/2024 08:00 Computer=a User=\"b", LineKind::Unreadable},
    {"two markers", u"[LOGON] [LOGOFF] 02/01/2024 08:00 Computer=a User=b", LineKind::Unreadable},

    {"plain text", u"Ouverture de session CORP\\jdupont", LineKind::Other},
    {"marker glued to a word", u"[LOGON]x 02/01/2024 08:00 Computer=a User=b", LineKind::Other},
    {"marker inside a word", u"a[LOGON] 02/01/2024 08:00 Computer=a User=b", LineKind::Other},
    {"title line", u"### Vesk Log Sessions - jdupont ###", LineKind::Other},
    {"empty line", u"", LineKind::Other},

    {"day line", u"### 02/01/2024 ###", LineKind::Day, QDate(2024, 1, 2)},
    {"day line without blanks", u"###2024-01-02###", LineKind::Day, QDate(2024, 1, 2)},
    {"day line naming no day", u"### 31/02/2024 ###", LineKind::UnreadableDay},
};

TEST(SessionLine, ReadsTheCommonFormsAndRefusesToGuess)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        const SessionLine line = ParseSessionLine(QStringView(c.line));
        EXPECT_EQ(line.kind, c.kind);
        // The remaining fields mean nothing when the kind is already wrong.
        if (line.kind != c.kind)
            continue;
        EXPECT_EQ(line.date, c.date);
        // Only session lines carry a time and names; a day line is checked for its date alone.
        if (c.kind == LineKind::Logon || c.kind == LineKind::Logoff) {
            EXPECT_EQ(line.time, c.time);
            EXPECT_EQ(line.computer, QString::fromUtf16(c.computer));
            EXPECT_EQ(line.user, QString::fromUtf16(c.user));
            EXPECT_EQ(line.server, QString::fromUtf16(c.server));
            EXPECT_EQ(line.marker, c.marker);
        }
    }
}

} // namespace

// The fast reading from bytes: every line it reads reads the same decoded, and the recorder's
// own lines are the ones it reads.
TEST(SessionLineBytes, ReadsTheRecordersLinesAsTheirTextReads)
{
    // fromBytes says whether the byte reader must accept the line itself; the false ones must be
    // left to the text reader.
    struct BytesCase {
        const char* line;
        bool fromBytes;
    };
    const BytesCase cases[] = {
        {"[LOGON] 02/01/2024 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"jdupont\"", true},
        {"[LOGOFF] 31/12/1999 23:59:59 Server=\"DC1\" Computer=\"PC 001\" User=\"j=d;u,p\"", true},
        {"[LOGON.] 29/02/2024 00:00:00 Server=\"x\" Computer=\"#pc\" User=\"u\"", true},
        {"[LOGON_] 01/01/1970 12:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", true},
        {"### 02/01/2024 ###", true},
        {"plain text, no marker", true},
        {"caf\xc3\xa9 sans marqueur", true},
        {"", true},
        // Left to the text reader.
        {"[LOGON] 29/02/2023 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},  // no such day
        {"[LOGON] 02/01/0000 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},  // no year 0
        {"[LOGON] 02/01/2024 24:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {"[LOGON] 02/01/2024 08:00:60 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {"[LOGON] 2/1/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"[u]\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\" u\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\t\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"\" User=\"u\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"\" Computer=\"pc\" User=\"u\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"\xc3\xa9lise\"", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\" ", false},
        {"[LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\" 10.0.0.1", false},
        {"[LOGON] 02/01/2024 08:00:00 User=\"u\" Computer=\"pc\" Server=\"x\"", false},
        {"[logon] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {"[LOGON] 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {" [LOGON] 02/01/2024 08:00:00 Server=\"x\" Computer=\"pc\" User=\"u\"", false},
        {"###  02/01/2024 ###", false},
        {"### 31/02/2024 ###", false},
        {"### Vesk Log Sessions ###", false},
    };
    std::vector<QByteArray> lines;
    for (const BytesCase& c : cases)
        lines.push_back(c.line);
    // Every text case is fed too, as UTF-8, with no expectation about acceptance: whatever the
    // byte reader accepts must agree with the text reader.
    for (const LineCase& c : kLines)
        lines.push_back(QString::fromUtf16(c.line).toUtf8());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QByteArray& bytes = lines[i];
        ByteSessionLine fast;
        const bool read = ReadSessionLineBytes(bytes, &fast);
        // Only the first std::size(cases) lines come from the table with expectations.
        if (i < std::size(cases)) {
            EXPECT_EQ(read, cases[i].fromBytes) << bytes.constData();
        }
        if (!read)
            continue;
        // The accepted bytes are decoded as UTF-8 and read by the text reader for comparison.
        const SessionLine plain = ParseSessionLine(QString::fromUtf8(bytes));
        ASSERT_EQ(fast.kind, plain.kind) << bytes.constData();
        if (fast.kind == LineKind::Other)
            continue;
        // fast.day counts days from 1970-01-01, whose Julian day is 2440588; 2 Jan 2024 is day
        // 19724, Julian day 2460312.
        EXPECT_EQ(QDate::fromJulianDay(fast.day + 2440588), plain.date) << bytes.constData();
        if (fast.kind == LineKind::Day)
            continue;
        EXPECT_EQ(fast.marker, plain.marker) << bytes.constData();
        // seconds is seconds after midnight; dividing the milliseconds drops any fraction.
        EXPECT_EQ(fast.seconds, plain.time.msecsSinceStartOfDay() / 1000) << bytes.constData();
        // The byte names are read as Latin-1, which matches the UTF-8 text only for ASCII; the
        // user name with é is among the refused cases.
        EXPECT_EQ(QString::fromLatin1(fast.server.data(), qsizetype(fast.server.size())), plain.server);
        EXPECT_EQ(QString::fromLatin1(fast.computer.data(), qsizetype(fast.computer.size())), plain.computer);
        EXPECT_EQ(QString::fromLatin1(fast.user.data(), qsizetype(fast.user.size())), plain.user);
    }
}

// The day of a day line is worked out without QDate: it must be QDate's day, and a date QDate
// refuses must be left to the text reader, around every month's end and the leap-year rules.
TEST(SessionLineBytes, DaysAreTheCalendarsDays)
{
    // Years at both ends of the range and around the rules for every 4th, 100th and 400th year.
    for (int year : {1, 2, 4, 99, 100, 399, 400, 1582, 1600, 1700, 1900, 1969, 1970, 2000, 2015, 2024, 2100, 2400, 9999}) {
        // Months 0 to 13 and days 0 to 32 include impossible values on both sides of each valid
        // range.
        for (int month = 0; month <= 13; ++month) {
            for (int day = 0; day <= 32; ++day) {
                // Every part is zero-padded, so day 0 of month 13 of year 1 reads "### 00/13/0001
                // ###".
                const QByteArray line = QStringLiteral("### %1/%2/%3 ###")
                                            .arg(day, 2, 10, QLatin1Char('0'))
                                            .arg(month, 2, 10, QLatin1Char('0'))
                                            .arg(year, 4, 10, QLatin1Char('0'))
                                            .toLatin1();
                const QDate date(year, month, day);
                ByteSessionLine fast;
                // The line must be accepted exactly when QDate takes the date, and then give the
                // same day count.
                ASSERT_EQ(ReadSessionLineBytes(line, &fast), date.isValid()) << line.constData();
                if (date.isValid()) {
                    ASSERT_EQ(fast.day, date.toJulianDay() - 2440588) << line.constData();
                }
            }
        }
    }
}

// The last day read is remembered by its text: a line of the same day, of another day, or of a
// date that only starts like it, reads as its text does, on a thread that has read nothing yet
// too (where nothing is remembered, not even ten NUL bytes).
TEST(SessionLineBytes, ADayRememberedIsTheDayOfTheSameTextOnly)
{
    // Ten NUL bytes in the date's place, the same day twice, the next day, a 31 February, a day
    // line, a date glued to the time, a date cut short and a day in another month: each accepted
    // one must read as its text does.
    const QByteArray lines[] = {
        QByteArray("[LOGON] ", 8) + QByteArray(10, '\0') + " 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "[LOGON] 30/01/2015 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "[LOGOFF] 30/01/2015 18:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "[LOGON] 31/01/2015 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "[LOGON] 31/02/2015 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "### 31/01/2015 ###",
        "[LOGON] 31/01/2015x08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
        "[LOGON] 31/01/201",
        "[LOGON] 01/02/2015 08:15:32 Server=\"DC1\" Computer=\"PC001\" User=\"j\"",
    };
    // The lines run on a new std::thread that is joined before the test ends; lines the byte
    // reader refuses are skipped.
    std::thread reader([&] {
        for (const QByteArray& bytes : lines) {
            ByteSessionLine fast;
            if (!ReadSessionLineBytes(bytes, &fast))
                continue;
            // Latin-1 maps each byte to one character, so the NUL bytes stay in the text as
            // U+0000.
            const SessionLine plain = ParseSessionLine(QString::fromLatin1(bytes));
            EXPECT_EQ(fast.kind, plain.kind) << bytes.toStdString();
            if (fast.kind != LineKind::Other) {
                EXPECT_EQ(QDate::fromJulianDay(fast.day + 2440588), plain.date) << bytes.toStdString();
            }
        }
    });
    reader.join();
}
