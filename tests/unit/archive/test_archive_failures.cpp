// Runs that cannot archive everything: taken names, unreadable logs, links in loops,
// a folder or a file that cannot be written. Never a half archive, never a silent loss.

#include "archive_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <csignal>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using LogArchive::Outcome;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison with
// its expected content instead of the test stopping.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decodes the archive comment from the hex text that inspect reports, splits it at LF and takes
// the line with this index, counting from 0; a line past the end gives an empty array.
QByteArray CommentLine(const QJsonObject& zip, int line)
{
    return QByteArray::fromHex(zip["comment_hex"].toString().toLatin1()).split('\n').value(line);
}

} // namespace

// With the planned name and its _2 form both taken, the run must pick _3 and leave the two older
// files as they were.
TEST_F(ArchiveTest, TakenNameGoesToTheNextFreeOne)
{
    writeFile(QStringLiteral("USERS/a.LOG"), logLines(500));
    writeFile(QStringLiteral("BACKUP/030215_0907.ZIP"), "first");
    writeFile(QStringLiteral("BACKUP/030215_0907_2.ZIP"), "second");

    LogArchive::LogArchiver archiver(root(), QStringLiteral("CORP\\admin"));
    const QDateTime when(QDate(2015, 2, 3), QTime(9, 7));
    // The planned name comes from the start time as day, month, two-digit year, then hour and
    // minute: 3 Feb 2015 09:07 gives 030215_0907, and _3 is added here because _2 is taken too.
    EXPECT_EQ(archiver.plannedArchiveName(when), "030215_0907_3.ZIP");
    const auto result = archiver.run(when);
    ASSERT_EQ(result.outcome, Outcome::Written);
    EXPECT_EQ(result.archivePath, backup() + "030215_0907_3.ZIP");
    EXPECT_EQ(ReadAll(backup() + "030215_0907.ZIP"), "first");
    EXPECT_EQ(ReadAll(backup() + "030215_0907_2.ZIP"), "second");
    // The second comment line records the name the archive was finally given, not the first name
    // planned.
    EXPECT_EQ(CommentLine(inspect(result.archivePath), 1), "Original filename : 030215_0907_3.ZIP");
    // Exactly three files: the two older ones and the new archive, with no working file left
    // beside them.
    EXPECT_EQ(filesIn(backup()).size(), 3);
}

TEST_F(ArchiveTest, NameTakenDuringTheRunIsNotReplaced)
{
    for (int i = 0; i < 3; ++i)
        writeFile(QStringLiteral("USERS/u%1.LOG").arg(i), logLines(500, i));
    LogArchive::LogArchiver archiver(root(), QStringLiteral("CORP\\admin"));
    // Another run publishes the planned name while this one is writing.
    bool taken = false;
    // The slot runs inside run() on the same thread; std::exchange lets only the first report with
    // at least one log done create the competing file.
    QObject::connect(&archiver, &LogArchive::LogArchiver::progress, [&](int done, int) {
        if (done > 0 && !std::exchange(taken, true))
            writeFile(QStringLiteral("BACKUP/030215_0907.ZIP"), "other run");
    });
    const auto result = archiver.run(QDateTime(QDate(2015, 2, 3), QTime(9, 7)));
    ASSERT_EQ(result.outcome, Outcome::Written);
    // The name is checked again when the archive is published: the competing file keeps the plain
    // name, and this run moves on to _2.
    EXPECT_EQ(result.archivePath, backup() + "030215_0907_2.ZIP");
    EXPECT_EQ(ReadAll(backup() + "030215_0907.ZIP"), "other run");
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    EXPECT_EQ(CommentLine(inspect(result.archivePath), 1), "Original filename : 030215_0907_2.ZIP");
}

TEST_F(ArchiveTest, FailedWriteLeavesNoFileBehind)
{
    // 2 << 20 is 2 MiB, filled with seeded random 32-bit words (size / 4 of them), so deflate
    // cannot bring it under the 256 KiB cap.
    QByteArray noise(2 << 20, '\0');
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    writeFile(QStringLiteral("USERS/noise.LOG"), noise);
    QDir().mkpath(backup());

    // The archive may not grow past 256 KiB: its writes fail with EFBIG.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process; ignoring it turns
    // the oversized write into an EFBIG error the archiver must report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved limit can be put back afterwards.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = archive();
    // The limit and the handler are restored before any check, so a failing expectation cannot
    // leave the cap on the rest of the tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.complete());
    EXPECT_TRUE(result.archivePath.isEmpty());
    // The error starts with the planned archive path and " : "; the text after it is not checked.
    EXPECT_TRUE(result.error.startsWith(backup() + "030215_0907.ZIP : ")) << qPrintable(result.error);
    // Not even a partial file under the planned name may remain.
    EXPECT_EQ(filesIn(backup()), QStringList());
}

TEST_F(ArchiveTest, CancelledRunLeavesNoPartialFile)
{
    for (int i = 0; i < 50; ++i)
        writeFile(QStringLiteral("USERS/u%1.LOG").arg(i), logLines(20000, i));
    LogArchive::LogArchiver archiver(root(), QStringLiteral("CORP\\admin"));
    // Cancelled as soon as the logs are counted, from the worker itself: the run cannot
    // have ended before the cancel.
    QObject::connect(&archiver, &LogArchive::LogArchiver::progress, &archiver,
                     [&archiver](int done, int) { if (done == 0) archiver.cancel(); }, Qt::DirectConnection);
    // start() runs the archive away from the caller; wait() spins the event loop until finished
    // arrives or 60 s pass.
    QSignalSpy finished(&archiver, &LogArchive::LogArchiver::finished);
    archiver.start(QDateTime(QDate(2015, 2, 3), QTime(9, 7)));
    ASSERT_TRUE(finished.wait(60000));
    // The first argument of the first finished signal holds the ArchiveResult as a QVariant.
    const auto result = finished.constFirst().constFirst().value<LogArchive::ArchiveResult>();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_FALSE(result.complete());
    EXPECT_TRUE(result.archivePath.isEmpty());
    EXPECT_EQ(filesIn(backup()), QStringList());
}

// A store with two good logs and some that cannot be read.
class ArchiveLeftOut : public ArchiveTest {
protected:
    // Takes the list by value so it can be sorted; both sides are sorted because the order the
    // archiver meets the bad logs in is not fixed. Each left-out log must come with a reason, and
    // the archive must still pass the unzip test with the two good entries only, in that order.
    void ExpectOnlyGoodLogsArchived(QStringList expectedLeftOut)
    {
        const auto result = archive();
        EXPECT_EQ(result.outcome, Outcome::WrittenIncomplete);
        EXPECT_FALSE(result.complete());
        QStringList leftOut;
        for (const LogArchive::LeftOut& item : result.leftOut) {
            leftOut << item.path;
            EXPECT_FALSE(item.reason.isEmpty()) << qPrintable(item.path);
        }
        leftOut.sort();
        expectedLeftOut.sort();
        EXPECT_EQ(leftOut, expectedLeftOut);
        ASSERT_TRUE(unzipTestPasses(result.archivePath));
        EXPECT_EQ(entryNames(inspect(result.archivePath)),
                  (QByteArrayList { "USERS/good.LOG", "COMPUTERS/PC1.LOG" }));
    }
};

TEST_F(ArchiveLeftOut, UnreadableLogsAreNamedAndTheRestArchived)
{
    writeFile(QStringLiteral("USERS/good.LOG"), logLines(1000));
    writeFile(QStringLiteral("COMPUTERS/PC1.LOG"), logLines(1000));
    QStringList expectedLeftOut;
    const QString fifo = root() + "USERS/pipe.LOG";
    // A FIFO with no writer: opening it to read would block, and it must end up in the left-out
    // list instead.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    expectedLeftOut << fifo;
    const QString dangling = root() + "USERS/gone.LOG";
    // The link points at a path that does not exist, so the log cannot be opened.
    ASSERT_TRUE(QFile::link(root() + "USERS/nowhere", dangling));
    expectedLeftOut << dangling;
    ExpectOnlyGoodLogsArchived(expectedLeftOut);
}

// Also run as an unprivileged user by the archive_unprivileged test.
TEST_F(ArchiveLeftOut, LogsTheUserMayNotReadAreNamedAndTheRestArchived)
{
    // Permission bits do not stop root, so the unreadable cases could not fail here.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads anything; the archive_unprivileged test runs this case without rights";
    writeFile(QStringLiteral("USERS/good.LOG"), logLines(1000));
    writeFile(QStringLiteral("COMPUTERS/PC1.LOG"), logLines(1000));
    const QString locked = writeFile(QStringLiteral("USERS/locked.LOG"), "x");
    // No rights at all: the file exists but cannot be opened.
    QFile::setPermissions(locked, {});
    const QString closed = root() + "COMPUTERS/closed";
    QDir().mkpath(closed);
    writeFile(QStringLiteral("COMPUTERS/closed/hidden.LOG"), "x");
    // The closed folder itself is expected in the list, not hidden.LOG, since its content cannot
    // be listed.
    QFile::setPermissions(closed, {});
    ExpectOnlyGoodLogsArchived({ locked, closed });
    // Owner rights are given back so the folder can be listed and removed again after the test.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ArchiveTest, FolderLinksInALoopAreEnteredOnce)
{
    writeFile(QStringLiteral("USERS/a.LOG"), logLines(100));
    writeFile(QStringLiteral("USERS/sub/b.LOG"), logLines(100));
    // up points back to USERS from inside it and self points at its own folder, so following links
    // naively would never end.
    ASSERT_TRUE(QFile::link(root() + "USERS", root() + "USERS/sub/up"));
    ASSERT_TRUE(QFile::link(".", root() + "USERS/sub/self"));
    writeFile(QStringLiteral("COMPUTERS/c.LOG"), logLines(100));
    // A link from COMPUTERS to itself makes a second loop in the other store.
    ASSERT_TRUE(QFile::link(root() + "COMPUTERS", root() + "COMPUTERS/again"));

    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    // Each log appears once under its real path; none is repeated through up, self or again.
    EXPECT_EQ(entryNames(inspect(result.archivePath)),
              (QByteArrayList { "USERS/a.LOG", "USERS/sub/b.LOG", "COMPUTERS/c.LOG" }));
}

TEST_F(ArchiveTest, BackupFolderThatCannotBeMadeStopsBeforeAnyArchive)
{
    writeFile(QStringLiteral("USERS/a.LOG"), logLines(100));
    // A regular file named BACKUP stands where the folder would be made, so it cannot be created.
    writeFile(QStringLiteral("BACKUP"), "a file where the folder should be");
    const auto result = archive();
    EXPECT_EQ(result.outcome, Outcome::FolderNotCreated);
    EXPECT_EQ(result.folder, backup());
    EXPECT_TRUE(result.error.startsWith(backup())) << qPrintable(result.error);
    EXPECT_TRUE(result.archivePath.isEmpty());
    // The file in the folder's place is left untouched.
    EXPECT_EQ(ReadAll(root() + "BACKUP"), "a file where the folder should be");
}
