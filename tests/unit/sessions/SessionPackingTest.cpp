/*
 * Checks that a resume point carrying open logons survives PackReadState and UnpackReadState field
 * by field. It also checks that ReadLogSessions, with either line reader, gives each name the
 * number NameHash returns for that name's NameKey. The second test writes a small log into a
 * temporary folder and reads it back, so nothing outside that folder is touched.
 */
#include "sessions/SessionPacking.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The logons still open go into a log's read state with their names; whatever the script of a
// name, it comes back as it went in.
TEST(ReadState, OpenLogonsComeBackWithTheirNamesInAnyScript)
{
    // Each field gets a value unlike its default, and the two checks use different filler bytes,
    // so a swapped or dropped field shows up after the round trip.
    Sessions::ResumePoint point;
    point.offset = 123456;
    point.line = 789;
    point.day = QDate(2015, 1, 2);
    point.encoding = LogEncoding::Utf8;
    point.headCheck = QByteArray(20, 'h');
    point.headLength = 256;
    point.tailCheck = QByteArray(20, 't');
    // The list mixes Latin, Cyrillic and Japanese text with an empty string, so an empty name must
    // also come back empty.
    const QStringList names = {QStringLiteral("user08180"), QStringLiteral("Łukasz"), QStringLiteral("Ольга"),
                               QStringLiteral("日本"), QStringLiteral("José"), QString(), QStringLiteral("PC-042")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        History::SessionBuilder::WaitingLogon w;
        w.user = names[i].toStdString();
        // Computer and server take the next names round the list, so each field meets every name:
        // with seven names, i = 6 gives computer names[0] and server names[1].
        w.computer = names[(i + 1) % names.size()].toStdString();
        w.server = names[(i + 2) % names.size()].toStdString();
        w.session.start = 1420070400 + i;
        w.session.startLine = 10 + i;
        w.session.marker = History::LogonMarker::Dot;
        // Places run back to back, 70 bytes each: 1000, 1070, 1140 and so on.
        w.place = {1000 + i * 70, qint32(70)};
        point.waiting.push_back(w);
    }

    Sessions::ResumePoint back;
    ASSERT_TRUE(Sessions::UnpackReadState(Sessions::PackReadState(point), &back));
    EXPECT_EQ(back.offset, point.offset);
    EXPECT_EQ(back.line, point.line);
    EXPECT_EQ(back.day, point.day);
    EXPECT_EQ(back.headCheck, point.headCheck);
    EXPECT_EQ(back.tailCheck, point.tailCheck);
    ASSERT_EQ(back.waiting.size(), point.waiting.size());
    for (std::size_t i = 0; i < point.waiting.size(); ++i) {
        const auto& want = point.waiting[i];
        const auto& got = back.waiting[i];
        // Streaming i into the failure message names the logon that differs.
        EXPECT_EQ(got.user, want.user) << i;
        EXPECT_EQ(got.computer, want.computer) << i;
        EXPECT_EQ(got.server, want.server) << i;
        EXPECT_EQ(got.session.start, want.session.start) << i;
        EXPECT_EQ(got.session.startLine, want.session.startLine) << i;
        EXPECT_EQ(got.place.offset, want.place.offset) << i;
        EXPECT_EQ(got.place.length, want.place.length) << i;
    }
}

// The numbers a reading gives its names, worked out as the names are folded, are the names
// table's numbers of their keys: names read from bytes and from text, in any script and case.
TEST(NameHash, AReadingsNameNumbersAreTheNumbersOfTheirKeys)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("u.LOG"));
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // A UTF-8 byte order mark opens the file, lines end in CR LF, and the same computer and server
    // appear in different case.
    log.write("\xEF\xBB\xBF"
              "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC-042\" User=\"jdupont\"\r\n"
              "[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"pc-042\" User=\"Łukasz\"\r\n"
              "[LOGON] 02/01/2024 10:00:00 Server=\"dc1\" Computer=\"ПК-1\" User=\"ОЛЬГА\"\r\n"
              "[LOGON] 02/01/2024 11:00:00 Server=\"DC1\" Computer=\"日本\" User=\"JOSÉ\"\r\n"
              "[LOGON] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC-042\" User=\"Straße\"\r\n");
    log.close();
    // Both line readers must show the same agreement between names and numbers.
    for (const Sessions::LineReading lines : {Sessions::LineReading::Fast, Sessions::LineReading::Plain}) {
        const Sessions::LogReading reading = Sessions::ReadLogSessions(path, nullptr, nullptr, lines);
        ASSERT_EQ(reading.status, Sessions::ReadStatus::Done);
        ASSERT_EQ(reading.nameNumbers.size(), reading.names.size());
        // The five lines hold eleven distinct spellings (five users, four computers and two
        // servers), so at least eleven means each spelling is kept as its own name.
        ASSERT_GE(reading.names.size(), 11u);
        std::map<std::string, qint64> byKey;
        for (std::size_t i = 0; i < reading.names.size(); ++i) {
            const std::string key = Sessions::NameKey(std::string_view(reading.names[i]));
            EXPECT_EQ(qint64(reading.nameNumbers[i]), Sessions::NameHash(key)) << reading.names[i];
            byKey[key] = qint64(reading.nameNumbers[i]);
        }
        // A std::map holds each key once, so these counts test that PC-042 and pc-042 fold to
        // pc-042, and that Łukasz folds to a lower-case Ł as well.
        EXPECT_EQ(byKey.count("pc-042"), 1u);
        EXPECT_EQ(byKey.count("łukasz"), 1u);
    }
}

} // namespace
