// Bytes of a log file to lines: marks, windows-1252, breaks, tabs, NUL and broken input.
#include "LogTestFiles.h"
#include "viewer/LineSink.h"
#include "viewer/LogFile.h"

#include <QDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// Lines as a sink of the indexing pass gets them: the pass reads the file block by block.
class CollectingSink : public LineSink {
public:
    // Checks that line numbers arrive from zero in order, with none skipped or repeated, however
    // the blocks cut the file.
    void addLine(qint64 number, QStringView text) override
    {
        EXPECT_EQ(number, lines.size());
        lines << text.toString();
    }
    // Stores 1 for a complete pass and 0 for an interrupted one, so a test can tell a finished
    // pass from one that only stopped.
    void finish(bool complete) override { finished = complete ? 1 : 0; }
    QStringList lines;
    // Stays -1 until finish is called.
    int finished = -1;
};

// Both lists are compared with the same expected lines, so decoding during the pass and reading
// back through the index must agree.
struct ReadBack {
    QStringList fromPass;      // what the pass decoded
    QStringList fromDocument;  // what the viewer reads back from the file by the index
};

// Writes the bytes to a fresh temporary file, opens it with the given block size, waits for
// indexing and returns both readings. The return value is built before dir and doc are destroyed,
// so documentLines still finds the file.
ReadBack readThroughBlocks(const QByteArray& bytes, qint64 blockSize)
{
    QTemporaryDir dir;
    const QString path = writeLogFile(dir, QStringLiteral("t.LOG"), bytes);
    const LogScanner scanner;
    auto sink = std::make_shared<CollectingSink>();
    LogDocument doc(&scanner);
    // The block size is set before open starts the pass.
    doc.setBlockSize(blockSize);
    EXPECT_TRUE(doc.open(path, {sink}));
    EXPECT_TRUE(waitIndexed(doc));
    // A finished pass that reported incomplete would still leave waitIndexed true, so the sink's
    // own outcome is checked as well.
    EXPECT_EQ(sink->finished, 1);
    return {sink->lines, documentLines(doc)};
}

// name becomes the test name; lines is the result expected for every block size.
struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

// Expected where invalid bytes follow a UTF-8 mark, where a sequence is cut at the end, and where
// a UTF-16 file has an odd byte count.
const QString fffd(QChar::ReplacementCharacter);

// Every row must hold for each block size the test uses. A trailing break ends a line without
// opening an empty one, so "\n" gives one empty line and "a\n\n" gives two lines. A NUL drops
// everything after it, later lines included.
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
    // Without a mark each line on its own: UTF-8 when it is valid UTF-8, else windows-1252.
    {"UTF-8 lines without a mark", QByteArray("Computer=\"\xC5\xBB\xC3\x93\xC5\x81W-PC01\"\n\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC"),
     {QStringLiteral("Computer=\"ŻÓŁW-PC01\""), QStringLiteral("Ольга 日本")}},
    {"UTF-8 and windows-1252 lines in one log", QByteArray("caf\xC3\xA9\r\ncaf\xE9\r\n\xC5\x81ukasz\tx"),
     {QStringLiteral("café"), QStringLiteral("café"), QStringLiteral("Łukasz    x")}},
    {"not UTF-8: overlong, surrogate, cut, stray", QByteArray("\xC0\xAF\n\xED\xA0\x80\ncaf\xC3\n\xA9t\xC3\xA9"),
     {QStringLiteral("À¯"), QStringLiteral("í\u00A0€"), QStringLiteral("cafÃ"), QStringLiteral("©tÃ©")}},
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

// Parameterised over cases; each row runs once as its own test.
class DecodingCases : public ::testing::TestWithParam<Case> {};

TEST_P(DecodingCases, GivesTheLinesWhateverTheBlockSize)
{
    // Tiny blocks cut marks, characters and CR LF pairs at every place.
    for (qint64 block : {qint64(1), qint64(2), qint64(3), qint64(5), qint64(1) << 20}) {
        // Each block size reads a new file in a new temporary directory, so the runs share
        // nothing.
        const ReadBack got = readThroughBlocks(GetParam().bytes, block);
        // The block size is appended so a failure shows which cut broke the case.
        EXPECT_EQ(got.fromPass, GetParam().lines) << "block " << block;
        EXPECT_EQ(got.fromDocument, GetParam().lines) << "block " << block;
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "CR LF, CR and LF" gives "CR_LF__CR_and_LF". The uchar cast keeps isalnum away from
// negative char values.
INSTANTIATE_TEST_SUITE_P(Log, DecodingCases, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(uchar(ch)) ? ch : '_';
    return n;
});

TEST(Decoding, CharacterCutByTheReadPieceStaysWhole)
{
    // Put é and a CR LF across the one-megabyte block boundary.
    QByteArray bytes("\xEF\xBB\xBF");
    // The three mark bytes and 2^20-4 'a's fill 2^20-1 bytes, so the first byte of é is the last
    // byte of block one and its second byte opens block two.
    bytes += QByteArray((1 << 20) - 4, 'a');
    bytes += "\xC3\xA9";
    // With 2^20-2 'b's the total reaches 2^21-1 bytes, so the CR is the last byte of block two and
    // its LF the first byte of block three.
    bytes += QByteArray((1 << 20) - 2, 'b');
    bytes += "\r\nz";
    const QStringList lines = readThroughBlocks(bytes, 1 << 20).fromDocument;
    ASSERT_EQ(lines.size(), 2);
    // The a's, one character for the two bytes of é, and the b's. The mark adds nothing.
    EXPECT_EQ(lines[0].size(), (1 << 20) - 4 + 1 + (1 << 20) - 2);
    // The é sits right after the 2^20-4 'a's.
    EXPECT_EQ(lines[0][(1 << 20) - 4], QChar(0xE9));
    // The CR LF split over two blocks ends one line and adds no empty line before "z".
    EXPECT_EQ(lines[1], "z");
}

TEST(Decoding, LineBreakCutByTheReadPieceCountsOnce)
{
    // 2^20-1 'a's put the CR on the last byte of the first block and the LF on the first byte of
    // the next.
    QByteArray bytes((1 << 20) - 1, 'a');
    bytes += "\r\n\tz";
    const ReadBack got = readThroughBlocks(bytes, 1 << 20);
    ASSERT_EQ(got.fromDocument.size(), 2);
    EXPECT_EQ(got.fromDocument[0].size(), (1 << 20) - 1);
    // The tab after the break becomes four spaces.
    EXPECT_EQ(got.fromDocument[1], "    z");
    EXPECT_EQ(got.fromPass, got.fromDocument);
}

TEST(Decoding, BinaryBytesNeverFail)
{
    // 256 KiB from a linear congruential generator. Shifting by 24 keeps the top byte, and OR 1
    // sets its low bit, so no byte is zero and no NUL cuts the text short.
    QByteArray bytes(1 << 18, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : bytes) c = char(((seed = seed * 1664525u + 1013904223u) >> 24) | 1);  // no NUL
    // The same bytes with no mark, with the UTF-8 mark and with the two-byte mark of the "UTF-16
    // BE" case.
    for (const QByteArray& start : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFE\xFF")}) {
        // A block size of 4093 is not a power of two, so the block cuts land at shifting places in
        // every encoding.
        const ReadBack got = readThroughBlocks(start + bytes, 4093);
        // With no NUL and a non-empty file, at least one line must come out.
        EXPECT_GE(got.fromDocument.size(), 1);
        EXPECT_EQ(got.fromPass, got.fromDocument);
    }
}

// Only a regular file opens. A missing path, a directory, a named pipe, a socket and a device all
// fail.
TEST(LogFileOpen, OnlyRegularFilesAndNeverWaits)
{
    QTemporaryDir dir;
    QString error;
    // A failed open fills the error text when a pointer is given.
    EXPECT_FALSE(LogFile::open(dir.filePath("missing.LOG"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("X.LOG"));
    EXPECT_FALSE(LogFile::open(dir.filePath("X.LOG")));
    // A named pipe without a writer: a plain open would wait here for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.LOG")).constData(), 0600), 0);
    // The expectation passes only if open returns instead of blocking on the pipe.
    EXPECT_FALSE(LogFile::open(dir.filePath("pipe.LOG")));
    // Binding the socket to a path puts a socket file in the directory.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.filePath("sock.LOG"));
    // address is zero-filled, so a path shorter than sun_path keeps at least one NUL after it as
    // its terminator.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_FALSE(LogFile::open(dir.filePath("sock.LOG")));
    ::close(sock);
    // /dev/null is a character device, not a regular file.
    EXPECT_FALSE(LogFile::open(QStringLiteral("/dev/null")));
    EXPECT_TRUE(LogFile::open(writeLogFile(dir, "ok.LOG", "x\n")));
}

TEST(LogFileOpen, FailsWhenTheFileCannotBeRead)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    // Opening an empty file first gives the document a known state, zero lines, for the failed
    // open below to be checked against.
    ASSERT_TRUE(doc.open(writeLogFile(dir, "empty.LOG", "")));
    ASSERT_TRUE(waitIndexed(doc));
    EXPECT_EQ(doc.lineCount(), 0);

    const QString locked = writeLogFile(dir, "locked.LOG", "secret\n");
    // Leaves only the owner's write right, so a normal user cannot read the file.
    QFile(locked).setPermissions(QFileDevice::WriteOwner);
    // A process that can read it anyway, such as one run as root, cannot test the failure, so the
    // case is skipped.
    if (QFile(locked).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running with rights that read anything; the logview_unprivileged test runs this case without them";
    EXPECT_FALSE(doc.open(locked));
    // A failed open leaves the document with no lines.
    EXPECT_EQ(doc.lineCount(), 0);
}
}  // namespace
