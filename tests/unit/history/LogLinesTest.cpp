// The streamed line reader gives the lines the viewer shows, whatever the block boundaries.

#include "history/LogLines.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace History;

namespace {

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
    };
    for (const Case& c : cases) {
        for (qsizetype block : {qsizetype(1), qsizetype(2), qsizetype(4096)}) {
            SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(block));
            EXPECT_EQ(Split(c.bytes, block), c.lines);
        }
    }
}

TEST(LogLines, OnlyRegularFilesAreRead)
{
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES), [](qint64, QStringView) {}), ReadOutcome::Failed);
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES "/missing.LOG"), [](qint64, QStringView) {}),
              ReadOutcome::Failed);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(ReadLogLines(QStringLiteral(HISTORY_FIXTURES "/jdupont.LOG"), [](qint64, QStringView) {}, &cancel),
              ReadOutcome::Cancelled);
}

} // namespace
