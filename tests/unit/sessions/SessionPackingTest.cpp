#include "sessions/SessionPacking.h"

#include <gtest/gtest.h>

namespace {

// The logons still open go into a log's read state with their names; whatever the script of a
// name, it comes back as it went in (ASCII names take a way of their own).
TEST(ReadState, OpenLogonsComeBackWithTheirNamesInAnyScript)
{
    Sessions::ResumePoint point;
    point.offset = 123456;
    point.line = 789;
    point.day = QDate(2015, 1, 2);
    point.encoding = LogEncoding::Utf8;
    point.headCheck = QByteArray(20, 'h');
    point.headLength = 256;
    point.tailCheck = QByteArray(20, 't');
    const QStringList names = {QStringLiteral("user08180"), QStringLiteral("Łukasz"), QStringLiteral("Ольга"),
                               QStringLiteral("日本"), QStringLiteral("José"), QString(), QStringLiteral("PC-042")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        History::SessionBuilder::WaitingLogon w;
        w.user = names[i];
        w.computer = names[(i + 1) % names.size()];
        w.server = names[(i + 2) % names.size()];
        w.session.start = 1420070400 + i;
        w.session.startLine = 10 + i;
        w.session.marker = History::LogonMarker::Dot;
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
        EXPECT_EQ(got.user, want.user) << i;
        EXPECT_EQ(got.computer, want.computer) << i;
        EXPECT_EQ(got.server, want.server) << i;
        EXPECT_EQ(got.session.start, want.session.start) << i;
        EXPECT_EQ(got.session.startLine, want.session.startLine) << i;
        EXPECT_EQ(got.place.offset, want.place.offset) << i;
        EXPECT_EQ(got.place.length, want.place.length) << i;
    }
}

// A name's number in the names table, worked out from its UTF-8 as it is hashed, is the number
// of its key, in any script and case.
TEST(NameHash, OfANameIsTheHashOfItsKey)
{
    for (const QString& name : {QStringLiteral("user08180"), QStringLiteral("PC-042"), QStringLiteral("Pc-042"),
                                QStringLiteral("ŁUKASZ"), QStringLiteral("Łukasz"), QStringLiteral("ОЛЬГА"),
                                QStringLiteral("日本"), QStringLiteral("JOSÉ"), QStringLiteral("Straße"), QString()}) {
        const QByteArray utf8 = name.toUtf8();
        EXPECT_EQ(Sessions::NameHashOfName(std::string_view(utf8.constData(), std::size_t(utf8.size()))),
                  Sessions::NameHash(Sessions::NameKey(name)))
            << name.toStdString();
    }
    EXPECT_EQ(Sessions::NameHashOfName("PC-042"), Sessions::NameHashOfName("pc-042"));
    EXPECT_EQ(Sessions::NameHashOfName("ŁUKASZ"), Sessions::NameHashOfName("łukasz"));
}

} // namespace
