// The streamed line reader gives the lines the viewer shows, whatever the block boundaries.

#include "history/LogLines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace History;

namespace {

// Feeds the bytes in slices of the given size and stops early once the splitter has ended, for
// example at a NUL. Line numbers must count from 0 without gaps.
QStringList Split(QByteArrayView bytes, qsizetype block)
{
    QStringList lines;
    LogLineSplitter splitter([&](qint64 n, QStringView text) {
        EXPECT_EQ(n, lines.size());
        lines << text.toString();
    });
    for (qsizetype at = 0; at < bytes.size() && !splitter.ended(); at += block)
        splitter.addBytes(bytes.sliced(at, std::min(block, bytes.size() - at)));
    splitter.finish();
    return lines;
}

TEST(LogLines, DecodesAndSplitsAsTheViewer)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // Lengths are given where the bytes hold NULs, so the QByteArray keeps them; with a UTF-8 or
    // UTF-16 mark the mark itself is never part of a line.
    const Case cases[] = {
        {"CR LF, CR and LF", QByteArray("a\r\nb\rc\nd"), {"a", "b", "c", "d"}},
        {"a final break adds no line", QByteArray("a\r\n"), {"a"}},
        {"an empty file has no line", QByteArray(), {}},
        {"a lone break is one empty line", QByteArray("\n"), {""}},
        {"empty lines between", QByteArray("a\r\n\r\nb"), {"a", "", "b"}},
        {"a tab is four spaces", QByteArray("a\tb"), {"a    b"}},
        {"NUL ends the text", QByteArray("a\nb\0c\nd", 7), {"a", "b"}},
        {"windows-1252 without a mark", QByteArray("caf\xE9 \x80"), {QStringLiteral("café €")}},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), {QStringLiteral("café")}},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {"a", "b"}},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
        {"a cut UTF-8 character at the end", QByteArray("\xEF\xBB\xBF" "a\xC3"), {QStringLiteral("a\uFFFD")}},
        {"a cut UTF-8 character before a break", QByteArray("\xEF\xBB\xBF" "a\xE2\x82\nb"), {QStringLiteral("a\uFFFD"), "b"}},
        {"a broken UTF-8 character before a break", QByteArray("\xEF\xBB\xBF" "a\xE9\nb\xE9"), {QStringLiteral("a\uFFFD"), QStringLiteral("b\uFFFD")}},
        {"only part of a mark", QByteArray("\xEF\xBB"), {QStringLiteral("ï»")}},
    };
    for (const Case& c : cases) {
        // Blocks of 1 and 2 bytes split every mark, CR LF pair and multi-byte character; 4096
        // takes each case in one piece.
        for (qsizetype block : {qsizetype(1), qsizetype(2), qsizetype(4096)}) {
            SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(block));
            EXPECT_EQ(Split(c.bytes, block), c.lines);
        }
    }
}

TEST(LogLines, ABrokenCharacterAtTheReadersBlockEdgeLosesNoBreak)
{
    // The reader takes 1 MiB at a time; a windows-1252 é in a UTF-8 log as its last byte, and
    // the LF right after it, open the next block.
    QByteArray bytes("\xEF\xBB\xBF");
    qint64 lines = 0;
    // Each logon line is 73 bytes, so the loop stops between 80 and 8 bytes short of 1 MiB.
    while (bytes.size() < (1 << 20) - 80) {
        bytes += "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"jdupont\"\n";
        ++lines;
    }
    // Padding with x puts the 0xE9 byte at offset 1 MiB − 1, the last byte of the first block.
    bytes += QByteArray((1 << 20) - 1 - bytes.size(), 'x');
    bytes += "\xE9\n[LOGOFF] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"jdupont\"\nlast\n";
    // The padded line ending in é, the logoff line and "last".
    lines += 3;
    ASSERT_EQ(bytes.at((1 << 20) - 1), '\xE9');

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("edge.LOG")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QStringList got;
    ASSERT_EQ(ReadLogLines(file.fileName(), [&](qint64 n, QStringView text) {
                  EXPECT_EQ(n, got.size());
                  got << text.toString();
              }),
              ReadOutcome::Done);
    ASSERT_EQ(got.size(), lines);
    // The stray é is not valid UTF-8 and reads as U+FFFD at the end of its own line.
    EXPECT_TRUE(got.at(lines - 3).endsWith(QStringLiteral("x\uFFFD")));
    EXPECT_TRUE(got.at(lines - 2).startsWith(QStringLiteral("[LOGOFF]")));
    EXPECT_EQ(got.at(lines - 1), QStringLiteral("last"));
}

TEST(LogLines, OnlyRegularFilesAreRead)
{
    // A folder and a missing file both fail; a cancel flag already set before the read gives
    // Cancelled.
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES), [](qint64, QStringView) {}), ReadOutcome::Failed);
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES "/missing.LOG"), [](qint64, QStringView) {}),
              ReadOutcome::Failed);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES "/jdupont.LOG"), [](qint64, QStringView) {}, &cancel),
              ReadOutcome::Cancelled);
}

} // namespace
