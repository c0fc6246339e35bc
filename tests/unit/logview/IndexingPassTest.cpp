// The byte pass (ranges on two threads, most lines never decoded) finds the same lines, end
// states and text end as the pass that decodes every line, wherever ranges and blocks cut.
#include "LogTestFiles.h"
#include "viewer/LogByteIndex.h"
#include "viewer/LogFile.h"
#include "viewer/LogIndexing.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

namespace {
// Everything one run reports, compared whole through the defaulted ==. starts holds byte offsets
// of the line starts, and states holds each line's packed end state. textEnd stays -1 unless a
// done batch arrives, and batchesDone counts done batches.
struct Indexed {
    std::vector<qint64> starts;
    std::vector<int> states;
    qsizetype longest = 0;
    qint64 textEnd = -1;
    bool endedAtNul = false;
    bool lastLineOpen = false;
    bool endsAfterCr = false;
    int batchesDone = 0;
    QString error;
    friend bool operator==(const Indexed&, const Indexed&) = default;
};

void PrintTo(const Indexed& x, std::ostream* os)
{
    *os << "starts";
    for (qint64 s : x.starts) *os << ' ' << s;
    *os << " states";
    for (int s : x.states) *os << ' ' << s;
    *os << " longest " << x.longest << " end " << x.textEnd << " nul " << x.endedAtNul << " open "
        << x.lastLineOpen << " cr " << x.endsAfterCr << " done " << x.batchesDone << ' '
        << x.error.toStdString();
}

// Gathers every line start, end state and the largest longest value from the batches that run
// hands to the callback, then the end data from the done batch. decode selects the pass that
// decodes every line; rangeBytes 0 leaves the range size to the request's default.
Indexed indexFile(const std::shared_ptr<LogFile>& file, const LogScanner& scanner, const IndexStart& start,
                  bool decode, qint64 rangeBytes = 0, qint64 blockSize = 1 << 20)
{
    LogIndexing::Request request{file, scanner, start, {}, blockSize};
    request.decodeEveryLine = decode;
    request.rangeBytes = rangeBytes;
    // Never set, so only a finished pass can end the run.
    const std::atomic<bool> cancelled{false};
    Indexed out;
    LogIndexing::run(request, cancelled, [&](std::shared_ptr<IndexBatch> batch) {
        for (const LineStarts& run : batch->runs) {
            for (qsizetype i = 0; i < run.size(); ++i) {
                out.starts.push_back(run.start(i));
                out.states.push_back(run.endState(i));
            }
        }
        out.longest = std::max(out.longest, batch->longest);
        // Only a done batch carries the text end and the flags about the last line.
        if (!batch->done) return;
        ++out.batchesDone;
        out.textEnd = batch->textEnd.value;
        out.endedAtNul = batch->endedAtNul;
        out.lastLineOpen = batch->lastLineOpen;
        out.endsAfterCr = batch->endsAfterCr;
        out.error = batch->error;
    });
    return out;
}

// Runs body once on each byte path this processor has (the byte-at-a-time one everywhere),
// naming the path in failures.
template <class Body>
void onEveryBytePath(Body body)
{
    // The active path is saved and set back afterwards, so the loop does not change the path used
    // by later tests.
    const BytePath before = activeBytePath();
    for (BytePath path : supportedBytePaths()) {
        useBytePath(path);
        SCOPED_TRACE(std::string("byte path ") + bytePathName(path));
        body();
    }
    useBytePath(before);
}

// N - 1 drops the literal's own terminating NUL but keeps any inside it, so "ab\r\n\0cd" gives 7
// bytes.
struct Case {
    // Every byte of the literal, NULs included.
    template <size_t N>
    Case(const char* n, const char (&b)[N]) : name(n), bytes(b, N - 1)
    {
    }
    const char* name;
    QByteArray bytes;
};

const Case cases[] = {
    {"session lines", "[LOGON] 02/01/2024 08:12:33 Server=\"DC1\" Computer=\"PC042\" User=\"jdupont\"\r\n"
                      "### 03/01/2024 ###\r\n[LOGOFF] 03/01/2024 12:00:01 Server=\"DC1\" User=\"bulk0001\"\r\n"},
    {"CR LF, lone CR, LF", "a\r\nb\rc\nd\r\r\n\n\re"},
    {"ends with a CR", "a\r\"b\r"},
    {"NUL mid-file", "ab\r\n\"cd\0ef\"\ngh"},
    {"NUL right after a break", "ab\r\n\0cd"},
    {"tabs", "a\tb\n\"x\t\"y\n\t\t\"\n"},
    {"UTF-8 mark and non-ASCII", "\xEF\xBB\xBF" "caf\xC3\xA9 \"q\nz\" \xE2\x82\xAC\n\xC3"},
    {"windows-1252 bytes", "\x80\x9C \"a\nb\" c\xE9\n\xFF\"\n"},
    {"block comment over lines", "a { b\nc \" d\ne } \"f\ng\" {\n}\n"},
    {"quote over lines", "Server=\"DC1\nstill\" x \"\n\n\"y"},
    {"line comment hides quotes", "a // \"b\nc \"d/\"/ \"\n/\n/"},
    {"URL holds delimiters", "see http://x/{y \"q\nz www.a/}\" {http://b}\n"},
    {"UTF-16", "\xFF\xFEh\0\"\0\r\0\n\0j\0"},
    // Two whole 64-byte words: a block's second word must not keep the first one's bits.
    {"a break, then two words without one",
     "\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"a quote, then two words without one",
     "\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"only a mark", "\xEF\xBB\xBF"},
    {"empty", ""},
};

class BytePass : public ::testing::TestWithParam<Case> {};

TEST_P(BytePass, AgreesWithTheDecodingPassWhereverRangesAndBlocksCut)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    const QByteArray& bytes = GetParam().bytes;
    const auto file = LogFile::open(writeLogFile(dir, "t.LOG", bytes));
    ASSERT_TRUE(file);
    // The decoding pass from the file's start is the reference, and it must report its end exactly
    // once.
    const Indexed whole = indexFile(file, scanner, {}, true);
    ASSERT_EQ(whole.batchesDone, 1);
    // From the file's start, and as follow mode goes on: after any line or any CR.
    std::vector<IndexStart> starts{{}};
    // The encoding given by the file's mark is passed to every later start.
    const LogEncoding encoding = detectByteOrderMark(bytes).encoding;
    for (size_t k = 0; k < whole.starts.size(); ++k)
        starts.push_back({FileOffset(whole.starts[k]), encoding,
                          k ? ScanState::unpack(quint8(whole.states[k - 1])) : ScanState(), false, qint64(k)});
    // One start just after each CR, flagged true, with a default state and line number 0, as when
    // a following read resumes after a CR.
    for (qsizetype at = 1; at <= bytes.size(); ++at)
        if (bytes[at - 1] == '\r') starts.push_back({FileOffset(at), encoding, ScanState(), true, 0});
    for (const IndexStart& start : starts) {
        // Each start gets its own reference from the decoding pass, which the byte pass must
        // match.
        const Indexed expected = indexFile(file, scanner, start, true);
        onEveryBytePath([&] {
            // Ranges from one byte up to one past the file size. The blocks include 1 to 3 bytes,
            // 64 and 65 bytes on either side of a word, and one megabyte.
            for (qint64 range = 1; range <= bytes.size() + 1; ++range) {
                for (qint64 block : {qint64(1), qint64(2), qint64(3), qint64(64), qint64(65), qint64(1) << 20}) {
                    EXPECT_EQ(indexFile(file, scanner, start, false, range, block), expected)
                        << "from " << start.offset.value << " range " << range << " block " << block;
                }
            }
            // The default range size from the same start.
            EXPECT_EQ(indexFile(file, scanner, start, false), expected) << "from " << start.offset.value;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Log, BytePass, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(uchar(ch)) ? ch : '_';
    return n;
});

TEST(BytePassLarge, AgreesAcrossWordsPiecesAndRanges)
{
    // Long enough for whole 64-byte words and several pieces of a block; lines drawn from
    // the tricky ones above.
    const QByteArray shapes[] = {
        "[LOGON] 02/01/2024 08:12:33 Server=\"DC1\" Computer=\"PC042\" User=\"jdupont\"\r\n",
        "a { b \"\r\n", "} \"x\n", "caf\xE9 \"\r", "\t\"\n", "http://a/{\"\n", "// \"\n", "x/", "/ \"y\"\r\n",
        QByteArray(300, 'w') + "\"\n", "\r\n", "\n",
    };
    QByteArray bytes;
    quint32 seed = 11;
    // Appends randomly chosen shapes until the file reaches at least 100 KiB.
    while (bytes.size() < (100 << 10))
        bytes += shapes[((seed = seed * 1103515245u + 12345u) >> 8) % std::size(shapes)];
    QTemporaryDir dir;
    const LogScanner scanner;
    const auto file = LogFile::open(writeLogFile(dir, "big.LOG", bytes));
    ASSERT_TRUE(file);
    const Indexed expected = indexFile(file, scanner, {}, true);
    // More than 1000 lines shows that the shapes mixed enough to cross many words and ranges.
    ASSERT_GT(expected.starts.size(), 1000u);
    onEveryBytePath([&] {
        // Range 0 is the default. 63 and 16 KiB + 5 are odd sizes, and 40000 cuts the file into
        // only a few ranges.
        for (qint64 range : {qint64(0), qint64(63), qint64(4096), qint64(16 << 10) + 5, qint64(40000)})
            for (qint64 block : {qint64(1) << 20, qint64(5000), qint64(64)})
                EXPECT_EQ(indexFile(file, scanner, {}, false, range, block), expected)
                    << "range " << range << " block " << block;
    });
}

TEST(BytePaths, TheProductsSwitchChoosesThePath)
{
    // The run-time switch of the README; ctest runs this once with VESK_BYTE_PATH=bytewise.
    const QByteArray asked = qgetenv("VESK_BYTE_PATH");
    const std::vector<BytePath> paths = supportedBytePaths();
    ASSERT_FALSE(paths.empty());
    // The byte-at-a-time path is listed first and is always there.
    EXPECT_EQ(paths.front(), BytePath::Bytewise);
    if (asked == "bytewise") {
        EXPECT_EQ(activeBytePath(), BytePath::Bytewise);
    } else if (asked.isEmpty()) {
        // Without the variable, the last path in the list is the active one.
        EXPECT_EQ(activeBytePath(), paths.back());
    }
    // Prints the paths to the test log so each run shows which one it used.
    std::cout << "byte paths on this processor:";
    for (BytePath p : paths) std::cout << ' ' << bytePathName(p);
    std::cout << "; in use: " << bytePathName(activeBytePath()) << '\n';
}

TEST(BytePassLarge, CancelledPassDeliversNoEnd)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i) bytes += "[LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    QTemporaryDir dir;
    const LogScanner scanner;
    // 256-byte blocks and 4096-byte ranges give many batches, so cancelling after the first leaves
    // work undone.
    LogIndexing::Request request{LogFile::open(writeLogFile(dir, "c.LOG", bytes)), scanner, {}, {}, 256};
    request.rangeBytes = 4096;
    std::atomic<bool> cancelled{false};
    int batches = 0;
    bool done = false;
    LogIndexing::run(request, cancelled, [&](std::shared_ptr<IndexBatch> batch) {
        ++batches;
        done = done || batch->done;
        cancelled = true;  // after the first lines
    });
    // After the flag is set, no further batch reaches the callback and no done batch is delivered.
    EXPECT_EQ(batches, 1);
    EXPECT_FALSE(done);
}
}  // namespace
