// What the archive holds: which logs, in which order, under which names, how deflated,
// and its comment.

#include "archive_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using LogArchive::Outcome;

namespace {

// Hex SHA-1, in the form of the sha1 field the reader script gives for each entry.
QString Sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Matches on raw name bytes, since stored names may be code page 850 or UTF-8; a missing name
// fails the case and returns an empty object, whose fields then read as defaults.
QJsonObject EntryNamed(const QJsonObject& inspected, const QByteArray& name)
{
    for (const QJsonValue entry : inspected[QStringLiteral("entries")].toArray())
        if (QByteArray::fromHex(entry[QStringLiteral("name_hex")].toString().toLatin1()) == name)
            return entry.toObject();
    ADD_FAILURE() << "no entry " << name.toHex().constData();
    return {};
}

} // namespace

TEST(ArchiveNaming, DateTimeAndFolder)
{
    // Seconds are dropped and the date comes day first with a two-digit year: 25 Dec 2014 14:05:59
    // gives 251214_1405.
    EXPECT_EQ(LogArchive::ArchiveFileName(QDateTime(QDate(2015, 2, 3), QTime(9, 7))), "030215_0907.ZIP");
    EXPECT_EQ(LogArchive::ArchiveFileName(QDateTime(QDate(2014, 12, 25), QTime(14, 5, 59))), "251214_1405.ZIP");
    // The slash is added only when missing.
    EXPECT_EQ(LogArchive::BackupFolder("/srv/vesk/"), "/srv/vesk/BACKUP/");
    EXPECT_EQ(LogArchive::BackupFolder("/srv/vesk"), "/srv/vesk/BACKUP/");
}

TEST_F(ArchiveTest, UsersThenComputersUnderOemNamesAtLevelOne)
{
    QMap<QByteArray, QByteArray> contents; // entry name (CP850 bytes) -> content
    const auto log = [&](const QString& relative, const QByteArray& entryName, int size) {
        // Each log is seeded with the count written so far, so no two logs share content.
        const QByteArray content = logLines(size, int(contents.size()));
        writeFile(relative, content);
        contents.insert(entryName, content);
    };
    log(QStringLiteral("COMPUTERS/PC-001.LOG"), "COMPUTERS/PC-001.LOG", 30000);
    log(QStringLiteral("USERS/zoe.LOG"), "USERS/zoe.LOG", 20000);
    // The stored name is the code page 850 form of café, one byte for the é.
    log(QStringLiteral("USERS/café.LOG"), "USERS/caf\x82.LOG", 1000);
    // Subfolders are archived too, and the log suffix matches in any case, as empty.Log shows.
    log(QStringLiteral("USERS/old/2014/bob.log"), "USERS/old/2014/bob.log", 5000);
    log(QStringLiteral("USERS/empty.Log"), "USERS/empty.Log", 0);
    // Not counted: a file without the log suffix, thin clients' logs and a folder other than USERS
    // and COMPUTERS; filesFound of 5 below confirms it.
    writeFile(QStringLiteral("USERS/notes.txt"), "not a log");
    writeFile(QStringLiteral("THIN-CLIENTS/TC-01.LOG"), logLines(1000));
    writeFile(QStringLiteral("OTHER/x.LOG"), logLines(1000));

    const auto result = archive(QStringLiteral("CORP\\josé"));
    ASSERT_EQ(result.outcome, Outcome::Written) << qPrintable(result.error);
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.folder, backup());
    EXPECT_EQ(result.archivePath, backup() + "030215_0907.ZIP");
    EXPECT_EQ(result.filesFound, 5);
    EXPECT_EQ(result.entriesWritten, 5);
    EXPECT_TRUE(result.leftOut.isEmpty());
    // Only the archive is left in BACKUP, with no temporary file beside it.
    EXPECT_EQ(filesIn(backup()), QStringList { "030215_0907.ZIP" });
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    // Readable by the owner's group (the other administrators), by no one else: the logs
    // tell who worked where and when.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(result.archivePath).constData(), &st), 0);
    // umask can only be read by setting it, hence the set and restore just above; with the usual
    // 022 the expected mode stays 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640 & ~mask);

    const QJsonObject zip = inspect(result.archivePath);
    // USERS comes before COMPUTERS, and files directly in a folder come before those in its
    // subfolders.
    EXPECT_EQ(entryNames(zip),
              (QByteArrayList { "USERS/caf\x82.LOG", "USERS/empty.Log", "USERS/zoe.LOG",
                             "USERS/old/2014/bob.log", "COMPUTERS/PC-001.LOG" }));
    // The plain end record is enough for an archive this small.
    EXPECT_FALSE(zip["zip64_end_record"].toBool());
    for (const QJsonValue value : zip["entries"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QByteArray name = entryNameBytes(entry);
        SCOPED_TRACE(name.constData());
        // Method 8 is deflate.
        EXPECT_EQ(entry["method"].toInt(), 8);
        EXPECT_EQ(entry["flags"].toInt(), 0x4); // not encrypted, not UTF-8, fast deflate
        EXPECT_EQ(entry["create_system"].toInt(), 0); // MS-DOS: names are OEM text
        // 20 is version 2.0, the lowest that can read deflate.
        EXPECT_EQ(entry["extract_version"].toInt(), 20);
        // Only the name beyond ASCII carries its Unicode Path copy.
        EXPECT_EQ(entry["central_extra"].toArray().size(), name.contains('\x82') ? 1 : 0);
        // Local and central headers carry the same extra fields.
        EXPECT_EQ(entry["local_extra"].toArray(), entry["central_extra"].toArray());
        EXPECT_EQ(entry["sha1"].toString(), Sha1(contents.value(name)));
        EXPECT_TRUE(entry["level1_exact"].toBool());
    }

    const QByteArray comment = QByteArray::fromHex(zip["comment_hex"].toString().toLatin1());
    const QList<QByteArray> lines = comment.split('\n');
    // Four lines joined by single LF bytes, with no newline after the last.
    ASSERT_EQ(lines.size(), 4) << comment.constData();
    EXPECT_EQ(lines[0], "### Backup Vesk Log Session Console ###");
    EXPECT_EQ(lines[1], "Original filename : 030215_0907.ZIP");
    EXPECT_EQ(lines[2], "User : CORP\\jos\xe9"); // windows-1252
    EXPECT_TRUE(lines[3].startsWith("Date Time : ")) << lines[3].constData();
    // 12 is the length of "Date Time : ".
    const QString shown = QString::fromLatin1(lines[3].mid(12));
    const QLocale locale = QLocale::system();
    // Only the date part is checked, in the system locale's short form, and it is today's date
    // rather than the 2015 time given to the run, which only names the file.
    EXPECT_TRUE(shown.startsWith(locale.toString(QDate::currentDate(), QLocale::ShortFormat)))
        << qPrintable(shown);
    EXPECT_FALSE(comment.endsWith('\n'));
}

TEST_F(ArchiveTest, NamesOutsideTheOemCodePageAreStoredAsUtf8)
{
    struct Case {
        QString file;
        QByteArray storedName;
        bool utf8; // UTF-8 flag, else code page 850 with a Unicode Path copy when not ASCII
    };
    // Names code page 850 can hold are stored in it; Ł, the CJK names and the emoji cannot be, so
    // they are stored as UTF-8.
    const Case cases[] = {
        { QStringLiteral("Müller.LOG"), "USERS/M\x81ller.LOG", false },
        { QStringLiteral("Émile.LOG"), "USERS/\x90mile.LOG", false },
        { QStringLiteral("plain.LOG"), "USERS/plain.LOG", false },
        { QStringLiteral("Łukasz.LOG"), "USERS/\xC5\x81ukasz.LOG", true },
        { QStringLiteral("日本.LOG"), "USERS/\xE6\x97\xA5\xE6\x9C\xAC.LOG", true },
        { QStringLiteral("中国.LOG"), "USERS/\xE4\xB8\xAD\xE5\x9B\xBD.LOG", true },
        { QStringLiteral("emoji😀.LOG"), "USERS/emoji\xF0\x9F\x98\x80.LOG", true },
    };
    for (const Case& c : cases)
        writeFile(QStringLiteral("USERS/") + c.file, c.file.toUtf8());

    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    const QJsonObject zip = inspect(result.archivePath);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        const QJsonObject entry = EntryNamed(zip, c.storedName);
        // 0x800 is the UTF-8 name flag, set on top of the fast-deflate bit.
        EXPECT_EQ(entry["flags"].toInt(), c.utf8 ? 0x804 : 0x4);
        // MS-DOS names are read as OEM text; a UTF-8 name is marked as made on Unix.
        EXPECT_EQ(entry["create_system"].toInt(), c.utf8 ? 3 : 0);
        const QJsonArray extra = entry["central_extra"].toArray();
        EXPECT_EQ(entry["local_extra"].toArray(), extra);
        // plain.LOG is pure ASCII, so like the UTF-8 names it needs no Unicode Path copy; the 'p'
        // test picks it out.
        if (c.utf8 || c.file.startsWith(u'p')) {
            EXPECT_TRUE(extra.isEmpty());
            continue;
        }
        // Info-ZIP Unicode Path field: version 1, CRC-32 of the OEM name, the UTF-8 name.
        ASSERT_EQ(extra.size(), 1);
        EXPECT_EQ(extra[0]["tag"].toInt(), 0x7075);
        const QByteArray data = QByteArray::fromHex(extra[0]["data"].toString().toLatin1());
        // The first five bytes are the version byte and the four-byte CRC-32; the rest is the full
        // path in UTF-8.
        EXPECT_EQ(data.mid(5), (QStringLiteral("USERS/") + c.file).toUtf8());
    }

    // Every reader extracts one file per log, under its own name.
    QStringList expected;
    for (const Case& c : cases)
        expected << c.file;
    expected.sort();
    // All readers extract the same archive, each into its own folder.
    for (const ExtractedBy& reader : extractWithEachReader(result.archivePath)) {
        SCOPED_TRACE(qPrintable(reader.reader));
        QStringList utf8Names;
        for (const Case& c : cases)
            if (c.utf8 || c.file.startsWith(u'p'))
                utf8Names << c.file;
        // Python's zipfile reads names without the flag as code page 437, not 850.
        const QStringList& wanted = reader.reader == QStringLiteral("python") ? utf8Names : expected;
        for (const QString& name : wanted) {
            QFile file(reader.folder + QStringLiteral("/USERS/") + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            EXPECT_EQ(file.readAll(), name.toUtf8());
        }
        // Whatever names a reader gives the code page 850 entries, there must be exactly one file
        // per case.
        EXPECT_EQ(QDir(reader.folder + QStringLiteral("/USERS")).entryList(QDir::Files).size(), expected.size());
    }
}

TEST_F(ArchiveTest, NoTwoEntriesShareAStoredName)
{
    // Two names that are not UTF-8 decode to the same text.
    writeFile(QStringLiteral("USERS/a.LOG"), "a");
    for (const char* raw : { "\xFF.LOG", "\xFE.LOG" }) {
        // Raw POSIX calls create these names byte for byte, which a QString path could not carry.
        const QByteArray path = QFile::encodeName(root() + "USERS/") + raw;
        // O_EXCL fails the case rather than reuse a file already there.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, raw, 1), 1);
        ::close(fd);
    }

    const auto result = archive();
    // One log is left out, so the run is incomplete, yet the other two entries are written.
    EXPECT_EQ(result.outcome, Outcome::WrittenIncomplete);
    EXPECT_EQ(result.entriesWritten, 2);
    ASSERT_EQ(result.leftOut.size(), 1);
    EXPECT_EQ(result.leftOut[0].reason, QStringLiteral("another log has the same name in the archive"));
    const QByteArrayList names = entryNames(inspect(result.archivePath));
    EXPECT_EQ(names.size(), 2);
    // The two stored names differ as bytes.
    EXPECT_EQ(QSet<QByteArray>(names.begin(), names.end()).size(), 2);
}

TEST_F(ArchiveTest, LinksOutOfTheStoreAreLeftOutAndNamed)
{
    QTemporaryDir outside;
    QFile secret(outside.path() + QStringLiteral("/secret.LOG"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("what only the administrator may read");
    secret.close();
    writeFile(QStringLiteral("USERS/own.LOG"), "own");
    writeFile(QStringLiteral("THIN-CLIENTS/TC-01.LOG"), "thin client");
    const QString fileLink = root() + QStringLiteral("USERS/planted.LOG");
    const QString folderLink = root() + QStringLiteral("USERS/planted-folder");
    // A link to a file and a link to a folder, both outside the store; each must be left out and
    // reported by its path in the store.
    ASSERT_TRUE(QFile::link(secret.fileName(), fileLink));
    ASSERT_TRUE(QFile::link(outside.path(), folderLink));
    // Within the store a link is followed.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("THIN-CLIENTS/TC-01.LOG"), root() + QStringLiteral("USERS/tc.LOG")));

    const auto result = archive();
    EXPECT_EQ(result.outcome, Outcome::WrittenIncomplete);
    QStringList leftOut;
    for (const LogArchive::LeftOut& item : result.leftOut)
        leftOut << item.path;
    leftOut.sort();
    // Sorted so listing order does not matter; planted-folder comes before planted.LOG because '-'
    // sorts before '.'.
    EXPECT_EQ(leftOut, (QStringList { folderLink, fileLink })) << qPrintable(leftOut.join(u'\n'));
    // The thin client's log is archived only through the USERS link, under the link's name.
    EXPECT_EQ(entryNames(inspect(result.archivePath)), (QByteArrayList { "USERS/own.LOG", "USERS/tc.LOG" }));
}

TEST_F(ArchiveTest, LargeLogDeflatedInPiecesReadsBackWhole)
{
    // 9 << 20 is 9 MiB, 9,437,184 bytes.
    const QByteArray big = logLines(9 << 20, 7); // three pieces
    writeFile(QStringLiteral("USERS/big.LOG"), big);
    writeFile(QStringLiteral("USERS/small.LOG"), logLines(100));
    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    const QJsonObject entry = EntryNamed(inspect(result.archivePath), "USERS/big.LOG");
    EXPECT_EQ(entry["sha1"].toString(), Sha1(big));
    EXPECT_EQ(entry["size"].toDouble(), double(big.size()));
    // Checks the data was really compressed: repeated log text deflates to well under a third.
    EXPECT_LT(entry["compressed"].toDouble(), big.size() / 3.0);
    EXPECT_TRUE(entry["local_extra"].toArray().isEmpty()); // no ZIP64 for a 9 MiB log
}

// A store without a log to archive gives no archive at all: an empty ZIP would pass for
// a backup. Only USERS and COMPUTERS count; thin clients' logs are never archived.
TEST_F(ArchiveTest, StoreWithoutLogsGivesNoArchive)
{
    const struct {
        const char* store;
        QStringList folders;
        QStringList files;
    } cases[] = {
        {"nothing at all", {}, {}},
        {"empty category folders", {QStringLiteral("USERS"), QStringLiteral("COMPUTERS")}, {}},
        {"only thin clients' logs", {QStringLiteral("USERS")}, {QStringLiteral("THIN-CLIENTS/TC01.LOG")}},
        {"files that are not logs", {}, {QStringLiteral("USERS/notes.txt"), QStringLiteral("COMPUTERS/PC01.OLD")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        // A fresh store for each case, apart from the fixture's own.
        QTemporaryDir store;
        for (const QString& folder : c.folders)
            ASSERT_TRUE(QDir(store.path()).mkpath(folder));
        for (const QString& file : c.files) {
            ASSERT_TRUE(QDir(store.path()).mkpath(QFileInfo(file).path()));
            QFile out(store.filePath(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(logLines(100));
        }
        LogArchive::LogArchiver archiver(store.path(), QStringLiteral("CORP\\admin"));
        const auto result = archiver.run(QDateTime(QDate(2015, 2, 3), QTime(9, 7)));
        EXPECT_EQ(result.outcome, Outcome::NothingToArchive);
        EXPECT_FALSE(result.complete());
        EXPECT_EQ(result.filesFound, 0);
        EXPECT_TRUE(result.archivePath.isEmpty());
        // No BACKUP folder is made either, so a run with nothing to archive leaves the store as it
        // was.
        EXPECT_FALSE(QFileInfo::exists(store.filePath(QStringLiteral("BACKUP"))));
    }
}

TEST_F(ArchiveTest, StartRunsOnAWorkerAndReportsProgress)
{
    // 300 logs, each with its own seed, so the progress totals below can be checked.
    for (int i = 0; i < 300; ++i)
        writeFile(QStringLiteral("USERS/u%1.LOG").arg(i), logLines(2000, i));
    LogArchive::LogArchiver archiver(root(), QStringLiteral("CORP\\admin"));
    QSignalSpy progress(&archiver, &LogArchive::LogArchiver::progress);
    QSignalSpy finished(&archiver, &LogArchive::LogArchiver::finished);
    const QDateTime when(QDate(2015, 2, 3), QTime(9, 7));
    EXPECT_EQ(archiver.plannedArchiveName(when), "030215_0907.ZIP");

    // The result comes only through the finished signal, as its first argument.
    archiver.start(when);
    // The run may have ended before the wait begins.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(60000));
    EXPECT_FALSE(archiver.isRunning());
    // ArchiveResult travels in a QVariant, so value<>() gets it back only if it is a registered
    // metatype.
    const auto result = finished.takeFirst().at(0).value<LogArchive::ArchiveResult>();
    EXPECT_EQ(result.outcome, Outcome::Written);
    EXPECT_EQ(result.entriesWritten, 300);
    ASSERT_FALSE(progress.isEmpty());
    // The first report comes before any log (0 of 300) and the last after every log (300 of 300).
    EXPECT_EQ(progress.first(), (QList<QVariant> { 0, 300 }));
    EXPECT_EQ(progress.last(), (QList<QVariant> { 300, 300 }));
    EXPECT_TRUE(unzipTestPasses(result.archivePath));
}
