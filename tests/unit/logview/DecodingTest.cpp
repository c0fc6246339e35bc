// Bytes of a log file to lines: marks, windows-1252, breaks, tabs, NUL and broken input.
#include "viewer/LogDecoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QStringList linesOf(const DecodedLog& log)
{
    QStringList out;
    for (const LineSpan& l : log.lines) out << log.text.mid(l.start, l.length);
    return out;
}

struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

const QString fffd(QChar::ReplacementCharacter);

const Case cases[] = {
    {"empty file", QByteArray(), {}},
    {"only a mark", QByteArray("\xEF\xBB\xBF"), {}},
    {"one line break", QByteArray("\n"), {QString()}},
    {"final break adds no line", QByteArray("a\n\n"), {"a", ""}},
    {"CR LF, CR and LF", QByteArray("x\r\ny\rz\nw"), {"x", "y", "z", "w"}},
    {"CR then CR LF", QByteArray("\r\r\n"), {"", ""}},
    {"CR, a letter, LF", QByteArray("\rX\n"), {"", "X"}},
    {"tab is four spaces anywhere", QByteArray("a\tb\t\tc"), {"a    b        c"}},
    {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), {QString::fromUtf8("caf\xC3\xA9")}},
    {"same bytes without mark are windows-1252", QByteArray("caf\xC3\xA9"), {QString::fromUtf8("caf\xC3\x83\xC2\xA9")}},
    {"windows-1252 is not Latin-1", QByteArray("\x80\x9C"), {QString::fromUtf8("\xE2\x82\xAC\xC5\x93")}},
    {"NUL ends the text", QByteArray("ab\0cd\nef", 8), {"ab"}},
    {"UTF-16 LE", QByteArray("\xFF\xFEh\0i\0\r\0\n\0j\0", 12), {"hi", "j"}},
    {"UTF-16 BE", QByteArray("\xFE\xFF\0h\0i\0\n\0\xE9", 10), {"hi", QString::fromUtf8("\xC3\xA9")}},
    {"UTF-16 odd byte count", QByteArray("\xFF\xFEh\0i", 5), {"h" + fffd}},
    {"UTF-16 NUL", QByteArray("\xFF\xFEh\0\0\0i\0", 8), {"h"}},
    {"invalid bytes after UTF-8 mark", QByteArray("\xEF\xBB\xBF" "a\xFF" "b"), {"a" + fffd + "b"}},
    {"cut UTF-8 sequence at the end", QByteArray("\xEF\xBB\xBF" "a\xC3"), {"a" + fffd}},
    {"second mark is text", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), {QString(QChar(0xFEFF)) + "x"}},
};

class DecodingCases : public ::testing::TestWithParam<Case> {};

TEST_P(DecodingCases, GivesTheLines)
{
    EXPECT_EQ(linesOf(decodeLogBytes(GetParam().bytes)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Log, DecodingCases, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(uchar(ch)) ? ch : '_';
    return n;
});

TEST(Decoding, CharacterCutByTheReadPieceStaysWhole)
{
    // Files are decoded a megabyte at a time; put é and a CR LF across that boundary.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += QByteArray((1 << 20) - 4, 'a');
    bytes += "\xC3\xA9";
    bytes += QByteArray((1 << 20) - 2, 'b');
    bytes += "\r\nz";
    const QStringList lines = linesOf(decodeLogBytes(bytes));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), (1 << 20) - 4 + 1 + (1 << 20) - 2);
    EXPECT_EQ(lines[0][(1 << 20) - 4], QChar(0xE9));
    EXPECT_EQ(lines[1], "z");
}

TEST(Decoding, LineBreakCutByTheReadPieceCountsOnce)
{
    QByteArray bytes((1 << 20) - 1, 'a');
    bytes += "\r\n\tz";
    const QStringList lines = linesOf(decodeLogBytes(bytes));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), (1 << 20) - 1);
    EXPECT_EQ(lines[1], "    z");
}

TEST(Decoding, BinaryBytesNeverFail)
{
    QByteArray bytes(1 << 18, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : bytes) c = char(((seed = seed * 1664525u + 1013904223u) >> 24) | 1);  // no NUL
    const DecodedLog log = decodeLogBytes(bytes);
    EXPECT_GT(log.lines.size(), 100u);
    EXPECT_GE(log.text.size(), bytes.size() / 2);
}

TEST(ReadLogFile, FailsWhenTheFileCannotBeRead)
{
    QTemporaryDir dir;
    DecodedLog log;
    EXPECT_FALSE(readLogFile(dir.filePath("missing.LOG"), &log));
    ASSERT_TRUE(QDir(dir.path()).mkdir("X.LOG"));
    EXPECT_FALSE(readLogFile(dir.filePath("X.LOG"), &log));

    QFile empty(dir.filePath("empty.LOG"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(readLogFile(empty.fileName(), &log));
    EXPECT_TRUE(log.lines.empty());

    QFile locked(dir.filePath("locked.LOG"));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("secret\n");
    locked.close();
    locked.setPermissions(QFileDevice::WriteOwner);
    if (QFile(locked.fileName()).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running with rights that read anything; the logview_unprivileged test runs this case without them";
    EXPECT_FALSE(readLogFile(locked.fileName(), &log));
}

TEST(ReadLogFile, ReadsWhatDecodeGives)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("jdoe.LOG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes("\xFF\xFE[\0L\0\t\0x\0\r\0\n\0", 14);
    f.write(bytes);
    f.close();
    DecodedLog log;
    ASSERT_TRUE(readLogFile(f.fileName(), &log));
    EXPECT_EQ(linesOf(log), linesOf(decodeLogBytes(bytes)));
    EXPECT_EQ(linesOf(log), QStringList{"[L    x"});
}
}  // namespace
