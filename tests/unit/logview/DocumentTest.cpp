// The line store: states from the indexing pass, edits held apart, following a growing file,
// cancelling and failing passes.
#include "LogTestFiles.h"
#include "viewer/LineSink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

// bracketGroup is cast to int so it prints as a number whatever its integer type.
void PrintTo(const ScanState& s, std::ostream* os)
{
    *os << "{comment=" << s.inBlockComment << ", bracket=" << int(s.bracketGroup) << "}";
}

namespace {
// States as a scan from the top gives them.
std::vector<ScanState> freshStates(const LogDocument& doc, const LogScanner& scanner)
{
    std::vector<ScanState> out;
    ScanState st;
    for (qsizetype i = 0; i < doc.lineCount(); ++i) {
        out.push_back(st);
        QList<LogPiece> ignored;
        st = scanner.scanLine(doc.line(LineIndex(i)), st, &ignored);
    }
    return out;
}

// The states the document keeps, to be compared with a scan from the top.
std::vector<ScanState> keptStates(const LogDocument& doc)
{
    std::vector<ScanState> out;
    for (qsizetype i = 0; i < doc.lineCount(); ++i) out.push_back(doc.stateAtStart(LineIndex(i)));
    return out;
}

TEST(LogDocument, LinesAndStatesAfterLoad)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    loadLines(doc, dir, {"a \"b", "c\" {", "d", "} e"});
    ASSERT_EQ(doc.lineCount(), 4);
    EXPECT_EQ(doc.line(LineIndex(1)), u"c\" {");
    // 'a "b' and 'c" {' are the longest lines, at four characters each.
    EXPECT_EQ(doc.longestLine(), 4);
    EXPECT_EQ(keptStates(doc), freshStates(doc, scanner));
    EXPECT_EQ(doc.stateAtStart(LineIndex(1)).bracketGroup, 3);
    EXPECT_TRUE(doc.stateAtStart(LineIndex(2)).inBlockComment);
    EXPECT_EQ(doc.textBetween({LineIndex(0), 2}, {LineIndex(2), 1}), "\"b\nc\" {\nd");
}

TEST(LogDocument, RandomEditsKeepStatesExact)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    const QString pieces[] = {"\"", "{", "}", "//", "x", " ", "http://a}", "1", "[LOGON]"};
    quint32 seed = 99;
    // Bits 16 and up of the generator, reduced mod n. n is never zero: the replace and remove
    // branches check n first, and the insert branch passes n + 1.
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    auto randomLine = [&] {
        QString l;
        // Zero to five pieces. Quotes, braces, comment marks, a URL holding a brace and a section
        // name change the scan state from line to line.
        for (quint32 k = rnd(6); k > 0; --k) l += pieces[rnd(9)];
        return l;
    };
    QStringList start;
    for (int i = 0; i < 400; ++i) start << randomLine();
    // Small blocks: the pass's states come through many batches.
    doc.setBlockSize(97);
    loadLines(doc, dir, start);
    // The lines must read back unchanged before any edits are checked.
    ASSERT_EQ(documentLines(doc), start);
    ASSERT_EQ(keptStates(doc), freshStates(doc, scanner));
    // Each step replaces one line, inserts two, or removes one to three. After each step the kept
    // states must equal a full rescan, so every edit has to carry state changes down to the lines
    // after it.
    for (int step = 0; step < 1500; ++step) {
        const qsizetype n = doc.lineCount();
        switch (rnd(3)) {
        case 0:
            if (n > 0) doc.replaceLine(LineIndex(rnd(quint32(n))), randomLine());
            break;
        case 1: doc.insertLines(LineIndex(rnd(quint32(n + 1))), {randomLine(), randomLine()}); break;
        case 2:
            if (n > 1) doc.removeLines(LineIndex(rnd(quint32(n))), 1 + rnd(3));
            break;
        }
        ASSERT_EQ(keptStates(doc), freshStates(doc, scanner)) << "after step " << step;
    }
}

TEST(LogDocument, EditsAreHeldApartFromTheFile)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    loadLines(doc, dir, {"one", "two", "three"});
    doc.replaceLine(LineIndex(1), "TWO");
    doc.insertLines(LineIndex(3), {"four"});
    doc.removeLines(LineIndex(0), 1);
    EXPECT_EQ(documentLines(doc), (QStringList{"TWO", "three", "four"}));
    QFile f(doc.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file still holds what loadLines wrote, a UTF-8 mark and CR LF breaks, so the three edits
    // changed only the document.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBFone\r\ntwo\r\nthree\r\n"));
}

// Counts what a sink gets, and can fail like a pass that runs out of memory.
class CountingSink : public LineSink {
public:
    // -1 never matches, since line numbers start at zero.
    explicit CountingSink(qint64 throwAt = -1) : throwAt_(throwAt) {}
    void addLine(qint64 number, QStringView) override
    {
        // Throwing from inside the sink makes the pass fail the way an allocation failure would.
        if (number == throwAt_) throw std::bad_alloc();
        ++lines;
    }
    void finish(bool complete) override { outcome = complete ? 1 : 0; }
    // Atomic because the test reads these while the pass may still be calling the sink.
    std::atomic<qint64> lines = 0;
    std::atomic<int> outcome = -1;

private:
    qint64 throwAt_;
};

QByteArray manyLines(int n)
{
    QByteArray out;
    // Numbering the users makes every line different. Each line ends in CR LF.
    for (int i = 0; i < n; ++i) out += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    return out;
}

TEST(LogDocument, OpeningAnotherLogCancelsThePass)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    doc.setBlockSize(64);  // a pass of many blocks
    auto first = std::make_shared<CountingSink>();
    // 200000 lines read in 64-byte blocks keep the first pass running when the second open comes.
    ASSERT_TRUE(doc.open(writeLogFile(dir, "big.LOG", manyLines(200000)), {first}));
    auto second = std::make_shared<CountingSink>();
    // The second open is made while the first pass is still running.
    ASSERT_TRUE(doc.open(writeLogFile(dir, "small.LOG", "x\n"), {second}));
    ASSERT_TRUE(waitIndexed(doc));
    EXPECT_EQ(documentLines(doc), QStringList{"x"});
    EXPECT_EQ(second->outcome, 1);
    // The first pass reports its end later, so the test waits for it for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->outcome != -1; }, 5000));
    EXPECT_EQ(first->outcome, 0);  // interrupted, and told so
    // Fewer than all the lines shows that the pass stopped early.
    EXPECT_LT(first->lines, 200000);
}

TEST(LogDocument, APassThatRunsOutOfMemoryEndsInAMessage)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    doc.setBlockSize(256);
    QSignalSpy failed(&doc, &LogDocument::indexingFailed);
    auto sink = std::make_shared<CountingSink>(5000);
    ASSERT_TRUE(doc.open(writeLogFile(dir, "a.LOG", manyLines(10000)), {sink}));
    // The first argument of indexingFailed carries the message text.
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    EXPECT_FALSE(doc.isIndexing());
    // A failed pass leaves no lines in the document.
    EXPECT_EQ(doc.lineCount(), 0);
    // The sink is still told that the pass ended incomplete.
    EXPECT_EQ(sink->outcome, 0);
}

// Holds the pass that feeds it at one line until released, as a slow consumer does.
class HeldSink : public LineSink {
public:
    void addLine(qint64 number, QStringView) override
    {
        while (number == 100 && !released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++lines;
    }
    void finish(bool complete) override { outcome = complete ? 1 : 0; }
    std::atomic<bool> released = false;
    std::atomic<qint64> lines = 0;
    std::atomic<int> outcome = -1;
};

TEST(LogDocument, ASlowSinkNeitherHoldsTheLinesNorHidesHowFarTheLoadIs)
{
    QTemporaryDir dir;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    // 4096-byte blocks give the pass many batches, so progress can be reported while the sink
    // waits.
    doc.setBlockSize(4096);
    auto sink = std::make_shared<HeldSink>();
    QSignalSpy progress(&doc, &LogDocument::indexingProgress);
    QSignalSpy finished(&doc, &LogDocument::indexingFinished);
    const QByteArray text = manyLines(20000);
    ASSERT_TRUE(doc.open(writeLogFile(dir, "a.LOG", text), {sink}));
    // Every line is there while the sink still waits at its hundredth.
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.lineCount() == 20000; }, 10000)) << doc.lineCount();
    // The load counts as still indexing while the sink has not finished.
    EXPECT_TRUE(doc.isIndexing());
    // The progress goes on being told, and says the load is not over.
    const qsizetype told = progress.count();
    // Two more progress signals after this point show that progress keeps being reported while the
    // sink is held.
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.count() >= told + 2; }, 5000));
    // The first argument stays below the second while the load is unfinished.
    EXPECT_LT(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
    EXPECT_EQ(finished.count(), 0);

    sink->released = true;
    // indexingFinished may already have come before wait is called, and wait only sees new
    // signals, so the count is checked first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    // When the load ends, the first progress argument equals the file size in bytes.
    EXPECT_EQ(progress.last().at(0).toLongLong(), text.size());
    EXPECT_EQ(sink->outcome, 1);
    EXPECT_EQ(sink->lines, 20000);
    EXPECT_EQ(doc.lineCount(), 20000);
    EXPECT_EQ(keptStates(doc), freshStates(doc, scanner));
}

class Following : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Following is switched on before the file is opened.
        doc.setFollowing(true);
        // No break after "b", so the last line stays open for appended text to extend.
        path = writeLogFile(dir, "grow.LOG", "a\r\nb");
        ASSERT_TRUE(doc.open(path));
        ASSERT_TRUE(waitIndexed(doc));
        ASSERT_EQ(documentLines(doc), (QStringList{"a", "b"}));
    }
    // The watcher or the one-second poll notices; both go through checkFile.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    QTemporaryDir dir;
    LogScanner scanner;
    // scanner is declared before doc, so it is built first and destroyed after the document that
    // points at it.
    LogDocument doc{&scanner};
    QString path;
};

TEST_F(Following, AppendedLinesArriveAndTheOpenLineGrows)
{
    QSignalSpy added(&doc, &LogDocument::linesAdded);
    // "c" joins the open line "b". The CR ends that line but adds no line while the file ends
    // after it.
    appendToFile(path, "c\r");
    ASSERT_TRUE(waitFor([&] { return doc.lineCount() == 2 && doc.line(LineIndex(1)) == "bc" && !doc.isIndexing(); }));
    // The LF of a CR LF cut by the writer adds no line.
    appendToFile(path, "\n\"d\t\r\n");
    ASSERT_TRUE(waitFor([&] { return doc.lineCount() == 3 && !doc.isIndexing(); }));
    // The LF finishing the earlier CR adds nothing. The tab after '"d' becomes four spaces, and
    // the line opens a quote whose state the next check covers.
    EXPECT_EQ(documentLines(doc), (QStringList{"a", "bc", "\"d    "}));
    EXPECT_EQ(keptStates(doc), freshStates(doc, scanner));
    ASSERT_FALSE(added.isEmpty());
    // The third argument of linesAdded is true when the open last line grew.
    EXPECT_TRUE(added.last().at(2).toBool());  // grown while shown
}

TEST_F(Following, ATruncatedFileIsReadAgainFromItsStart)
{
    QSignalSpy reloaded(&doc, &LogDocument::reloaded);
    QFile f(path);
    // Truncating and writing a shorter text makes the file smaller than what was read.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("z\n");
    f.close();
    ASSERT_TRUE(waitFor([&] { return !reloaded.isEmpty() && !doc.isIndexing(); }));
    EXPECT_EQ(documentLines(doc), QStringList{"z"});
}

TEST_F(Following, AReplacedFileIsReadAgainFromItsStart)
{
    QSignalSpy reloaded(&doc, &LogDocument::reloaded);
    // The new file is longer than the old one, so the change cannot be seen as a shrink.
    const QString other = writeLogFile(dir, "new.LOG", "new one, longer than before\n");
    ASSERT_TRUE(QFile::remove(path));
    // Removing first lets rename put the new file at the old path.
    ASSERT_TRUE(QFile::rename(other, path));
    ASSERT_TRUE(waitFor([&] { return !reloaded.isEmpty() && !doc.isIndexing(); }));
    EXPECT_EQ(documentLines(doc), QStringList{"new one, longer than before"});
}

TEST_F(Following, AFileRewrittenInPlaceAtTheSameSizeIsReadAgain)
{
    QSignalSpy reloaded(&doc, &LogDocument::reloaded);
    // Same file, same size: only the bytes (and the time stamp) tell.
    auto rewrite = [&](const QByteArray& bytes, const QDateTime& stamp) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
        if (stamp.isValid()) {
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
    };
    // "x\r\ny" has the same four bytes as "a\r\nb", so only the content differs.
    rewrite("x\r\ny", {});
    ASSERT_TRUE(waitFor([&] { return reloaded.size() == 1 && !doc.isIndexing(); }));
    EXPECT_EQ(documentLines(doc), (QStringList{"x", "y"}));

    // The end unchanged: the modification time says it, whatever the clock's grain.
    const QDateTime before = QFileInfo(path).lastModified();
    // Writing "q" over the first byte gives "q\r\ny", with the same size and the same last bytes.
    // The modification time is moved five seconds so the change shows even with a coarse clock.
    rewrite("q", before.addSecs(5));
    ASSERT_TRUE(waitFor([&] { return reloaded.size() == 2 && !doc.isIndexing(); }));
    EXPECT_EQ(documentLines(doc), (QStringList{"q", "y"}));

    // Untouched, it is not read again.
    doc.checkFile();
    EXPECT_EQ(reloaded.size(), 2);
}

TEST(FollowingFromEmpty, AByteOrderMarkWrittenAfterTheOpenIsRead)
{
    // Opened while empty or while it held part of a mark, a log's encoding is not known yet:
    // what the writer puts first decides it.
    struct Case {
        const char* name;
        QByteArray before, after;
        QStringList lines;
    };
    const QString computer = QStringLiteral("[LOGON] Computer=\"PC\u00E9\"");
    // Each row gives what the file holds when opened and what is appended after. Splitting a mark
    // leaves its first bytes before the open and the rest after.
    const Case cases[] = {
        {"UTF-8, opened empty", "", "\xEF\xBB\xBF[LOGON] Computer=\"PC\xC3\xA9\"\r\n", {computer}},
        {"UTF-8, opened with part of the mark", "\xEF\xBB", "\xBF[LOGON] Computer=\"PC\xC3\xA9\"\r\n", {computer}},
        {"UTF-16 LE, opened empty", "", QByteArray("\xFF\xFE[\0a\0\r\0\n\0b\0\n\0", 14), {"[a", "b"}},
        {"UTF-16 LE, opened with the mark's first byte", "\xFF", QByteArray("\xFE[\0a\0\r\0\n\0", 9), {"[a"}},
        {"windows-1252, opened empty", "", "PC\xE9\n", {QStringLiteral("PC\u00E9")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        LogScanner scanner;
        LogDocument doc{&scanner};
        doc.setFollowing(true);
        // The document is opened on the "before" bytes and its first indexing is waited for.
        const QString path = writeLogFile(dir, "late.LOG", c.before);
        ASSERT_TRUE(doc.open(path));
        ASSERT_TRUE(waitIndexed(doc));
        appendToFile(path, c.after);
        EXPECT_TRUE(QTest::qWaitFor([&] { return documentLines(doc) == c.lines && !doc.isIndexing(); }, 5000))
            << documentLines(doc).join(u'|').toStdString();
        // Following goes on in the encoding found.
        appendToFile(path, c.after.startsWith("\xFF") || c.after.startsWith("\xFE") ? QByteArray("z\0\n\0", 4) : QByteArray("z\n"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return documentLines(doc).endsWith(QStringLiteral("z")) && !doc.isIndexing(); }, 5000))
            << documentLines(doc).join(u'|').toStdString();
    }
}

TEST_F(Following, ADeletedFileKeepsItsLines)
{
    // fileDeleted must come once, even after a further checkFile, and the lines read before must
    // remain.
    QSignalSpy deleted(&doc, &LogDocument::fileDeleted);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(waitFor([&] { return !deleted.isEmpty(); }));
    doc.checkFile();
    EXPECT_EQ(deleted.size(), 1);  // said once
    EXPECT_EQ(documentLines(doc), (QStringList{"a", "b"}));
}
}  // namespace
