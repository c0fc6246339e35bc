// The store search against a small store whose answers are known: every question, the three
// encodings and line-break kinds, files that are no logs, cancel, and the quick byte path
// giving what reading every line gives.

#include "StoreLogFiles.h"
#include "StoreSearch.h"
#include "sessions/StoreListing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace StoreSearch;
using LogStore::LogCategory;

namespace {

// Writes the bytes as given, with no encoding applied. ASSERT here returns from this helper only,
// so the calling test carries on after a failure.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A literal's bytes, NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's terminating NUL, which is dropped. NULs inside the literal stay,
    // where building from a plain char pointer would stop at the first one.
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray Lines(const QStringList& lines, const char* lineBreak)
{
    // Joins with the given break and ends the last line with it too; toLatin1 keeps these ASCII
    // lines byte for byte.
    return lines.join(QLatin1String(lineBreak)).toLatin1() + lineBreak;
}

class StoreSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QLatin1Char('/');
        // The three category folders the fixture logs are written into.
        for (const char* folder : {"COMPUTERS", "USERS", "THIN-CLIENTS"})
            QDir(root).mkdir(QLatin1String(folder));
        // windows-1252, CR LF; an undated line takes its day from the "###" line.
        Write(root + "COMPUTERS/PC042.LOG",
              QStringLiteral("### Vesk Log Sessions - PC042 ###\r\n"
                             "### 02/01/2024 ###\r\n"
                             "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                             "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                             "[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                             "[LOGON] 02/01/2024 14:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                             "[LOGOFF] 02/01/2024 18:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                             "### 03/01/2024 ###\r\n"
                             "[LOGON] 07:30 Server=\"DC1\" Computer=\"PC042\" User=\"café\"\r\n")
                  .toLatin1());
        // UTF-8 with its mark, LF.
        Write(root + "USERS/ann.LOG",
              "\xEF\xBB\xBF" + Lines({"### 02/01/2024 ###",
                                      "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"",
                                      "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"",
                                      "[LOGON] 05/01/2024 10:00:00 Server=\"DC1\" Computer=\"PC007\" User=\"ann\""},
                                     "\n"));
        // UTF-16 with its mark, CR LF.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        // WriteBom puts the byte-order mark in front, and the reader has only that mark to go on
        // for UTF-16.
        Write(root + "USERS/bob.LOG",
              utf16.encode(QStringLiteral("[LOGON] 02/01/2024 09:00:00 Computer=\"PC042\" User=\"bob\"\r\n"
                                          "[LOGON] 02/01/2024 14:00:00 Computer=\"PC042\" User=\"bob\"\r\n"
                                          "[LOGOFF] 02/01/2024 18:00:00 Computer=\"PC042\" User=\"bob\"\r\n")));
        // Lower-case extension, CR only.
        Write(root + "THIN-CLIENTS/TC001.log", Lines({"### 04/01/2024 ###", "[LOGON] 09:15 Computer=\"TC001\" User=\"Ann\""}, "\r"));
        // Not logs: a pipe would block a reader, a folder has no lines, other names are no logs.
        ASSERT_EQ(mkfifo(QFile::encodeName(root + "COMPUTERS/PIPE.LOG").constData(), 0600), 0);
        // A folder named like a log must be left out by its entry type, since its name alone would
        // pass.
        QDir(root).mkdir(QStringLiteral("COMPUTERS/DIR.LOG"));
        // This file holds a matching logon line, so only its extension keeps it out of every
        // answer.
        Write(root + "USERS/notes.txt", "[LOGON] 02/01/2024 10:00 Computer=\"PC042\" User=\"eve\"\n");
    }

    // Runs a search with no progress callback and a cancel flag that never changes, on two worker
    // threads unless told otherwise.
    Answer Ask(const Question& q, int threads = 2)
    {
        const std::atomic<bool> cancel{false};
        return StoreSearch::Run(root, q, cancel, {}, threads);
    }

    // QTemporaryDir owns the whole store and removes it when the fixture is destroyed after each
    // test.
    QTemporaryDir dir;
    QString root;
};

// "COMPUTERS/PC042:2 02/01/2024 08:00 open" per hit.
QStringList Describe(const Answer& answer)
{
    // hit.line is 0-based, and a byte-order mark does not count as a line. A day line has a date
    // but no time, so its entry ends in a blank.
    QStringList out;
    for (const Hit& hit : answer.hits) {
        // Folder and entry go through one arg call, so a '%' in an entry is not taken as a marker
        // by the following arg calls.
        out << QStringLiteral("%1/%2:%3 %4 %5%6")
                   .arg(LogStore::FolderName(hit.category), hit.entry)
                   .arg(hit.line)
                   .arg(hit.date.toString(QStringLiteral("dd/MM/yyyy")), hit.time.toString(QStringLiteral("HH:mm")),
                        hit.open ? QStringLiteral(" open") : QString());
    }
    return out;
}

// The moment is built in UTC, so the machine's time zone does not move it.
Question Who(const char* computer, QDate date, QTime time)
{
    Question q;
    q.kind = QuestionKind::WhoWasOn;
    q.name = QLatin1String(computer);
    q.at = QDateTime(date, time, Qt::UTC);
    return q;
}

Question Text(const QString& text, bool regularExpression = false)
{
    Question q;
    q.kind = QuestionKind::Text;
    q.text = text;
    q.regularExpression = regularExpression;
    return q;
}

TEST_F(StoreSearchTest, AnswersEveryQuestion)
{
    Question last;
    last.kind = QuestionKind::LastLogon;
    last.name = QStringLiteral("ANN");
    Question open;
    open.kind = QuestionKind::OpenSessions;

    // Hits are listed by folder in store order and then by line, except for the last-logon
    // question, which puts the newest first. At 10:00 the session begun at 08:00 runs until its
    // 12:00 logoff. The one begun at 09:00 has no logoff before the next logon at 14:00, so it is
    // reported open.
    const struct {
        const char* name;
        Question question;
        QStringList hits;
    } cases[] = {
        {"who was on at 10:00: both users, from every log that tells",
         Who("PC042", QDate(2024, 1, 2), QTime(10, 0)),
         {"COMPUTERS/PC042:2 02/01/2024 08:00", "COMPUTERS/PC042:4 02/01/2024 09:00 open",
          "USERS/ann:1 02/01/2024 08:00", "USERS/bob:0 02/01/2024 09:00 open"}},
        {"a logoff at that minute is gone; an open session lasts until the next logon",
         Who("pc042", QDate(2024, 1, 2), QTime(12, 0)),
         {"COMPUTERS/PC042:4 02/01/2024 09:00 open", "USERS/bob:0 02/01/2024 09:00 open"}},
        {"an undated logon still open", Who("PC042", QDate(2024, 1, 3), QTime(8, 0)),
         {"COMPUTERS/PC042:8 03/01/2024 07:30 open"}},
        {"nobody before the first logon", Who("PC042", QDate(2024, 1, 2), QTime(7, 59)), {}},
        {"last logon of a user, newest first, in any case", last,
         {"USERS/ann:3 05/01/2024 10:00", "THIN-CLIENTS/TC001:1 04/01/2024 09:15", "COMPUTERS/PC042:2 02/01/2024 08:00"}},
        {"sessions still open", open,
         {"COMPUTERS/PC042:8 03/01/2024 07:30 open", "USERS/ann:3 05/01/2024 10:00 open",
          "THIN-CLIENTS/TC001:1 04/01/2024 09:15 open"}},
        {"plain text in any case", Text(QStringLiteral("pc007")), {"USERS/ann:3 05/01/2024 10:00"}},
        {"regular expression", Text(QStringLiteral("user=\"b.b\""), true),
         {"COMPUTERS/PC042:4 02/01/2024 09:00", "COMPUTERS/PC042:5 02/01/2024 14:00",
          "COMPUTERS/PC042:6 02/01/2024 18:00", "USERS/bob:0 02/01/2024 09:00", "USERS/bob:1 02/01/2024 14:00",
          "USERS/bob:2 02/01/2024 18:00"}},
        {"accented text, a line dated by its day line", Text(QStringLiteral("CAFÉ")),
         {"COMPUTERS/PC042:8 03/01/2024 07:30"}},
        {"a day line is a hit with its date", Text(QStringLiteral("### 04/01")), {"THIN-CLIENTS/TC001:0 04/01/2024 "}},
    };
    // Besides the hits, every row checks that four files count as logs, none failed to read, and
    // nothing was cut short.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Ask(c.question);
        EXPECT_EQ(answer.outcome, Outcome::Finished);
        EXPECT_EQ(Describe(answer), c.hits);
        EXPECT_EQ(answer.logsSearched, 4); // the pipe, the folder and notes.txt are no logs
        EXPECT_TRUE(answer.unreadableLogs.isEmpty());
        EXPECT_FALSE(answer.truncated);
    }
}

TEST_F(StoreSearchTest, ListsTheLogsTheSessionIndexLists)
{
    // The search tells regular files by the folder's entry types; links are followed.
    auto link = [this](const char* target, const char* name) {
        // Relative link targets resolve against the link's own folder, so "PC042.LOG" names the
        // real log beside it.
        ASSERT_EQ(symlink(target, QFile::encodeName(root + QLatin1String(name)).constData()), 0);
    };
    link("PC042.LOG", "COMPUTERS/LINK.LOG");
    link("NOWHERE.LOG", "COMPUTERS/DANGLING.LOG");
    link("PIPE.LOG", "COMPUTERS/TOPIPE.LOG");
    link("../COMPUTERS/DIR.LOG", "USERS/TODIR.LOG");

    auto listed = [this](StoreLogFiles::EntryTypes types) {
        const StoreLogFiles store(root, types);
        QStringList logs;
        for (const LogFile& log : store.logs())
            logs << QStringLiteral("%1 %2 %3").arg(int(log.category)).arg(log.entry, store.path(log));
        logs.sort();
        return logs;
    };
    // FromFolder relies on the entry types the folder listing reports, while StatEach stats every
    // entry; both must list what the session index lists.
    const QStringList ours = listed(StoreLogFiles::EntryTypes::FromFolder);
    std::vector<Sessions::StoreFolder> folders;
    // The index's folder list is built in refresh order, each folder with its category as a
    // number.
    for (LogCategory category : LogStore::kRefreshOrder)
        folders.push_back({int(category), LogStore::FolderName(category)});
    QStringList index;
    // The index takes the store path without a trailing '/', while StoreLogFiles takes root with
    // one; the printed paths must still agree.
    for (const Sessions::ListedLog& log : Sessions::ListStoreLogs(dir.path(), folders))
        index << QStringLiteral("%1 %2 %3").arg(log.category).arg(log.entry, log.path);
    index.sort();
    EXPECT_EQ(ours, index);
    EXPECT_EQ(ours, listed(StoreLogFiles::EntryTypes::StatEach));
    // Five means the four logs plus LINK.LOG: the dangling link and the links to the pipe and to
    // the folder are dropped like their targets.
    EXPECT_EQ(ours.size(), 5);
    // The search counts the link as a fifth log, so a log reached through a link is searched too.
    EXPECT_EQ(Ask(Text(QStringLiteral("PC042"))).logsSearched, 5);

    // A pipe put in a listed log's place opens without waiting for a writer, and is no log.
    const StoreLogFiles store(root);
    const auto ann = std::find_if(store.logs().begin(), store.logs().end(),
                                  [](const LogFile& log) { return log.entry == QLatin1String("ann"); });
    ASSERT_NE(ann, store.logs().end());
    const QByteArray path = QFile::encodeName(store.path(*ann));
    ASSERT_EQ(unlink(path.constData()), 0);
    ASSERT_EQ(mkfifo(path.constData(), 0600), 0);
    const FileDescriptor pipe = store.open(*ann);
    ASSERT_TRUE(pipe.isOpen());
    struct stat st {};
    // fstat on the returned descriptor shows that what was opened is the FIFO itself.
    ASSERT_EQ(fstat(pipe.get(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A store large enough for the index to share its stats between threads lists the same.
    for (int i = 0; i < 2100; ++i) {
        // Alternating "log" and "LoG" checks that the extension matches in any case.
        QFile bulk(root + QStringLiteral("USERS/bulk%1.%2").arg(i).arg(i % 2 ? "log" : "LoG"));
        ASSERT_TRUE(bulk.open(QIODevice::WriteOnly));
    }
    auto indexListing = [&] {
        QStringList logs;
        for (const Sessions::ListedLog& log : Sessions::ListStoreLogs(dir.path(), folders))
            logs << QStringLiteral("%1 %2 %3").arg(log.category).arg(log.entry, log.path);
        logs.sort();
        return logs;
    };
    const QStringList large = indexListing();
    EXPECT_EQ(large, listed(StoreLogFiles::EntryTypes::StatEach));
    // Of the five earlier logs, only the one now a pipe drops out, so 4 remain beside the 2100 new
    // files.
    EXPECT_EQ(large.size(), 4 + 2100); // ann is a pipe now
}

TEST(StoreSearchDecoding, UTF8LinesWithoutAMarkAreFoundAsWrittenBesideWindows1252Ones)
{
    // Linux writers put UTF-8 without a mark into the same log as Windows ones.
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QDir(root).mkdir(QStringLiteral("USERS"));
    // One unmarked file mixes line encodings: the first and third lines are UTF-8, and the middle
    // one is not valid UTF-8 and must be read as windows-1252, as the "PCé" search below shows.
    Write(root + "USERS/lnowak.LOG",
          QStringLiteral("[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"ŻÓŁW-PC01\" User=\"lnowak\" Łukasz\r\n").toUtf8() +
              QByteArray("[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC\xE9\" User=\"lnowak\"\r\n") +
              QStringLiteral("[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"ŻÓŁW-PC01\" User=\"lnowak\" Ольга 日本語\r\n").toUtf8());
    const std::atomic<bool> cancel{false};
    auto hits = [&](const Question& q) { return Describe(StoreSearch::Run(root, q, cancel, {}, 2)); };
    // Upper and lower case find the same lines, so case folding reaches letters beyond ASCII.
    for (const char* text : {"ŻÓŁW", "żółw-pc01"})
        EXPECT_EQ(hits(Text(QString::fromUtf8(text))),
                  (QStringList{"USERS/lnowak:0 02/01/2024 08:00", "USERS/lnowak:2 02/01/2024 12:00"}))
            << text;
    EXPECT_EQ(hits(Text(QStringLiteral("Łukasz"))), QStringList{"USERS/lnowak:0 02/01/2024 08:00"});
    EXPECT_EQ(hits(Text(QStringLiteral("Ольга 日本語"))), QStringList{"USERS/lnowak:2 02/01/2024 12:00"});
    // The pattern spans two scripts within one line, so that line must be decoded whole before
    // matching.
    EXPECT_EQ(hits(Text(QStringLiteral("ŻÓŁW.*Ольга"), true)), QStringList{"USERS/lnowak:2 02/01/2024 12:00"});
    EXPECT_EQ(hits(Text(QStringLiteral("PCé"))), QStringList{"USERS/lnowak:1 02/01/2024 09:00"});
    Question who;
    who.kind = QuestionKind::WhoWasOn;
    who.name = QStringLiteral("żółw-pc01");
    who.at = QDateTime(QDate(2024, 1, 2), QTime(10, 0), Qt::UTC);
    // WhoWasOn matches the computer name in any case as well. Only the 08:00 logon is on at 10:00,
    // because the 09:00 line names another computer.
    EXPECT_EQ(hits(who), QStringList{"USERS/lnowak:0 02/01/2024 08:00"});
}

TEST_F(StoreSearchTest, RefusesQuestionsItCannotAsk)
{
    // An invalid pattern, an empty text and a WhoWasOn without a name each give BadQuestion.
    EXPECT_EQ(Ask(Text(QStringLiteral("("), true)).outcome, Outcome::BadQuestion);
    EXPECT_EQ(Ask(Text(QString())).outcome, Outcome::BadQuestion);
    EXPECT_EQ(Ask(Who("", QDate(2024, 1, 2), QTime(10, 0))).outcome, Outcome::BadQuestion);
}

TEST_F(StoreSearchTest, ReadingOnlyMatchingLinesGivesWhatReadingAllGives)
{
    // A log of several blocks with breaks of every kind and day lines far above the hits.
    QByteArray big;
    const char* breaks[] = {"\r\n", "\n", "\r"};
    // Builds about 20 MiB, several of the 8 MiB blocks the quick path reads. A day line comes
    // every 5000 lines, breaks cycle through CR LF, LF and CR, and i % 977 gives computer names
    // PC0 to PC976.
    for (int i = 0; big.size() < 20 << 20; ++i) {
        if (i % 5000 == 0)
            big += QStringLiteral("### %1 ###\r\n").arg(QDate(2024, 1, 1).addDays(i / 5000).toString("dd/MM/yyyy")).toLatin1();
        big += QByteArray("[LOGON] 10:00 Computer=\"PC") + QByteArray::number(i % 977) + "\" User=\"u\" padding padding" +
               breaks[i % 3];
    }
    Write(root + "COMPUTERS/BIG.LOG", big);
    // A pattern inside a group requires no text of its own, so every line is read for it.
    auto wholeRead = [](const QString& pattern) { return Text(QStringLiteral("(?:%1)").arg(pattern), true); };
    // pc976" is the highest number i % 977 gives. PC42" with its closing quote matches PC42 only,
    // not PC420 to PC429, and ### hits only the day lines.
    for (const char* text : {"pc976\"", "PC42\"", "###"}) {
        SCOPED_TRACE(text);
        const Answer quick = Ask(Text(QLatin1String(text)));
        const Answer whole = Ask(wholeRead(QRegularExpression::escape(QLatin1String(text))));
        EXPECT_GT(quick.hits.size(), 0u);
        EXPECT_EQ(Describe(quick), Describe(whole));
    }
    // Patterns with a text they require are read the quick way too.
    for (const char* pattern : {"pc9\\d6\"", "computer=\"PC4[0-9]\" user", "^### 0[0-9]/01"}) {
        SCOPED_TRACE(pattern);
        const Answer quick = Ask(Text(QLatin1String(pattern), true));
        EXPECT_GT(quick.hits.size(), 0u);
        EXPECT_EQ(Describe(quick), Describe(Ask(wholeRead(QLatin1String(pattern)))));
    }
}

TEST_F(StoreSearchTest, ANulEndsTheTextOnTheQuickPathAsOnTheWholeRead)
{
    // The quick path reads 8 MiB at a time: a NUL ends the text there as it ends a whole read,
    // at a block's edge and inside a line alike.
    constexpr qsizetype kBlock = 8 << 20;
    // Builds exactly size bytes of logon lines ending in CR LF by cutting the last line two bytes
    // short and adding the break back.
    auto padding = [](qsizetype size) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "[LOGON] 10:00 Computer=\"PC7\" User=\"u" + QByteArray::number(i) + "\"\r\n";
        bytes.truncate(size - 2);
        return bytes + "\r\n";
    };
    // In the block-end row, the padding ends 15 bytes before the edge. The 8 bytes "PC42" x" and
    // its NUL follow, so the NUL lands 8 bytes before the edge and the 100 'y' run across it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"before a hit", Bytes("### 02/01/2024 ###\r\nPC42\" one\r\n\0PC42\" two\r\n")},
        {"in a hit's line after the text", Bytes("PC42\" one\0 tail\r\nPC42\" two\r\n")},
        {"in a hit's line before the text", Bytes("PC42\" one\r\nhead \0PC42\" two\r\nPC42\" three\r\n")},
        {"between a CR and its LF", Bytes("PC42\" one\r\0\nPC42\" two\r\n")},
        {"in the unfinished line at a block's end, after its text",
         padding(kBlock - 15) + Bytes("PC42\" x\0") + QByteArray(100, 'y') + "\r\nPC42\" after\r\n"},
        {"in the second block, with a day line above",
         "### 03/01/2024 ###\r\n" + padding(kBlock + 100) + Bytes("PC42\" kept\r\n\0PC42\" gone\r\n")},
        {"in a line longer than a block", QByteArray(1 << 20, 'x') + "PC42\"" + QByteArray(1 << 20, 'x') + QByteArray(1, '\0') +
                                              QByteArray(kBlock, 'x') + "\r\nPC42\" after\r\n"},
    };
    // Appends the last 20 characters of each hit's text, so where a NUL cut the line is part of
    // the comparison.
    auto describe = [](const Answer& answer) {
        QStringList out = Describe(answer);
        for (std::size_t i = 0; i < answer.hits.size(); ++i)
            out[qsizetype(i)] += QLatin1Char(' ') + answer.hits[i].text.right(20);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row overwrites the same file, so each NUL case is searched beside the fixture logs
        // alone.
        Write(root + "COMPUTERS/NUL.LOG", c.bytes);
        const Answer quick = Ask(Text(QStringLiteral("pc42\"")));
        EXPECT_GT(quick.hits.size(), 0u);
        // (?:pc42") has no required text of its own, so this reads every line and gives the
        // reference answer.
        EXPECT_EQ(describe(quick), describe(Ask(Text(QStringLiteral("(?:pc42\")"), true))));
    }
}

TEST_F(StoreSearchTest, CancelEndsWithTheCancelledOutcome)
{
    std::atomic<bool> cancel{false};
    int calls = 0;
    // With one thread, the callback sets cancel once a log is done, so the search stops with one
    // log searched after at least two progress calls.
    const Answer answer = StoreSearch::Run(root, Text(QStringLiteral("LOGON")), cancel,
                              [&](int done, int) {
                                  ++calls;
                                  if (done >= 1)
                                      cancel = true;
                              },
                              1);
    EXPECT_EQ(answer.outcome, Outcome::Cancelled);
    EXPECT_EQ(answer.logsSearched, 1);
    EXPECT_GE(calls, 2);
}

TEST_F(StoreSearchTest, RunsInTheBackgroundAndReportsByQueuedSignals)
{
    int argc = 0;
    // StoreSearcher reports through queued signals, which need an application object and a running
    // event loop to arrive.
    QCoreApplication app(argc, nullptr);
    StoreSearcher searcher;
    std::optional<Answer> answer;
    int lastDone = -1;
    QEventLoop loop;
    QObject::connect(&searcher, &StoreSearcher::progress, [&](int done, int) { lastDone = done; });
    QObject::connect(&searcher, &StoreSearcher::finished, [&](const Answer& a) {
        answer = a;
        loop.quit();
    });
    ASSERT_TRUE(searcher.start(root, Text(QStringLiteral("pc007"))));
    EXPECT_TRUE(searcher.isRunning());
    // While a search runs, a second start is refused and returns false.
    EXPECT_FALSE(searcher.start(root, Text(QStringLiteral("x")))); // one at a time
    // Ten-second cap: if no answer comes, the loop quits anyway and the ASSERT below fails instead
    // of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(searcher.isRunning());
    EXPECT_EQ(Describe(*answer), QStringList{"USERS/ann:3 05/01/2024 10:00"});
    // The last progress report counts all four logs of the fixture.
    EXPECT_EQ(lastDone, 4);
}

} // namespace
