// What the archive holds: which logs, in which order, under which names, how deflated,
// and its comment.

#include "archive_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

using LogArchive::Outcome;

namespace {

QString Sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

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
    EXPECT_EQ(LogArchive::ArchiveFileName(QDateTime(QDate(2015, 2, 3), QTime(9, 7))), "030215_0907.ZIP");
    EXPECT_EQ(LogArchive::ArchiveFileName(QDateTime(QDate(2014, 12, 25), QTime(14, 5, 59))), "251214_1405.ZIP");
    EXPECT_EQ(LogArchive::BackupFolder("/srv/vesk/"), "/srv/vesk/BACKUP/");
    EXPECT_EQ(LogArchive::BackupFolder("/srv/vesk"), "/srv/vesk/BACKUP/");
}

TEST_F(ArchiveTest, UsersThenComputersUnderOemNamesAtLevelOne)
{
    QMap<QByteArray, QByteArray> contents; // entry name (CP850 bytes) -> content
    const auto log = [&](const QString& relative, const QByteArray& entryName, int size) {
        const QByteArray content = logLines(size, int(contents.size()));
        writeFile(relative, content);
        contents.insert(entryName, content);
    };
    log(QStringLiteral("COMPUTERS/PC-001.LOG"), "COMPUTERS/PC-001.LOG", 30000);
    log(QStringLiteral("USERS/zoe.LOG"), "USERS/zoe.LOG", 20000);
    log(QStringLiteral("USERS/café.LOG"), "USERS/caf\x82.LOG", 1000);
    log(QStringLiteral("USERS/old/2014/bob.log"), "USERS/old/2014/bob.log", 5000);
    log(QStringLiteral("USERS/empty.Log"), "USERS/empty.Log", 0);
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
    EXPECT_EQ(filesIn(backup()), QStringList { "030215_0907.ZIP" });
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    // An ordinary file for the other administrators, not a private temporary one.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(result.archivePath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    const QJsonObject zip = inspect(result.archivePath);
    EXPECT_EQ(entryNames(zip),
              (QByteArrayList { "USERS/caf\x82.LOG", "USERS/empty.Log", "USERS/zoe.LOG",
                             "USERS/old/2014/bob.log", "COMPUTERS/PC-001.LOG" }));
    EXPECT_FALSE(zip["zip64_end_record"].toBool());
    for (const QJsonValue value : zip["entries"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QByteArray name = entryNameBytes(entry);
        SCOPED_TRACE(name.constData());
        EXPECT_EQ(entry["method"].toInt(), 8);
        EXPECT_EQ(entry["flags"].toInt(), 0x4); // not encrypted, not UTF-8, fast deflate
        EXPECT_EQ(entry["create_system"].toInt(), 0); // MS-DOS: names are OEM text
        EXPECT_EQ(entry["extract_version"].toInt(), 20);
        EXPECT_TRUE(entry["central_extra"].toArray().isEmpty());
        EXPECT_TRUE(entry["local_extra"].toArray().isEmpty());
        EXPECT_EQ(entry["sha1"].toString(), Sha1(contents.value(name)));
        EXPECT_TRUE(entry["level1_exact"].toBool());
    }

    const QByteArray comment = QByteArray::fromHex(zip["comment_hex"].toString().toLatin1());
    const QList<QByteArray> lines = comment.split('\n');
    ASSERT_EQ(lines.size(), 4) << comment.constData();
    EXPECT_EQ(lines[0], "### Backup Vesk Log Session Console ###");
    EXPECT_EQ(lines[1], "Original filename : 030215_0907.ZIP");
    EXPECT_EQ(lines[2], "User : CORP\\jos\xe9"); // windows-1252
    EXPECT_TRUE(lines[3].startsWith("Date Time : ")) << lines[3].constData();
    const QString shown = QString::fromLatin1(lines[3].mid(12));
    const QLocale locale = QLocale::system();
    EXPECT_TRUE(shown.startsWith(locale.toString(QDate::currentDate(), QLocale::ShortFormat)))
        << qPrintable(shown);
    EXPECT_FALSE(comment.endsWith('\n'));
}

TEST_F(ArchiveTest, NamesOutsideTheOemCodePageKeepAUnicodeCopy)
{
    struct Case {
        QString file;
        QByteArray oemName;
        bool exact;
    };
    const Case cases[] = {
        { QStringLiteral("Müller.LOG"), "USERS/M\x81ller.LOG", true },
        { QStringLiteral("Łukasz.LOG"), "USERS/?ukasz.LOG", false },
        { QStringLiteral("Жанна.LOG"), "USERS/?????.LOG", false },
        { QStringLiteral("emoji😀.LOG"), "USERS/emoji?.LOG", false },
    };
    for (const Case& c : cases)
        writeFile(QStringLiteral("USERS/") + c.file, "line\r\n");

    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    const QJsonObject zip = inspect(result.archivePath);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        const QJsonObject entry = EntryNamed(zip, c.oemName);
        const QJsonArray extra = entry["central_extra"].toArray();
        if (c.exact) {
            EXPECT_TRUE(extra.isEmpty());
            continue;
        }
        // Info-ZIP Unicode Path field: version 1, CRC-32 of the OEM name, the UTF-8 name.
        ASSERT_EQ(extra.size(), 1);
        EXPECT_EQ(extra[0]["tag"].toInt(), 0x7075);
        const QByteArray data = QByteArray::fromHex(extra[0]["data"].toString().toLatin1());
        EXPECT_EQ(data.mid(5), (QStringLiteral("USERS/") + c.file).toUtf8());
        EXPECT_EQ(entry["local_extra"].toArray(), extra);
    }
}

TEST_F(ArchiveTest, LargeLogDeflatedInPiecesReadsBackWhole)
{
    const QByteArray big = logLines(9 << 20, 7); // three pieces
    writeFile(QStringLiteral("USERS/big.LOG"), big);
    writeFile(QStringLiteral("USERS/small.LOG"), logLines(100));
    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    ASSERT_TRUE(unzipTestPasses(result.archivePath));
    const QJsonObject entry = EntryNamed(inspect(result.archivePath), "USERS/big.LOG");
    EXPECT_EQ(entry["sha1"].toString(), Sha1(big));
    EXPECT_EQ(entry["size"].toDouble(), double(big.size()));
    EXPECT_LT(entry["compressed"].toDouble(), big.size() / 3.0);
    EXPECT_TRUE(entry["local_extra"].toArray().isEmpty()); // no ZIP64 for a 9 MiB log
}

TEST_F(ArchiveTest, EmptyStoreGivesAnEmptyArchive)
{
    const auto result = archive();
    ASSERT_EQ(result.outcome, Outcome::Written);
    EXPECT_EQ(result.entriesWritten, 0);
    const QJsonObject zip = inspect(result.archivePath);
    EXPECT_TRUE(zip["entries"].toArray().isEmpty());
    EXPECT_TRUE(QByteArray::fromHex(zip["comment_hex"].toString().toLatin1())
                    .startsWith("### Backup Vesk Log Session Console ###\nOriginal filename : 030215_0907.ZIP\n"));
}

TEST_F(ArchiveTest, StartRunsOnAWorkerAndReportsProgress)
{
    for (int i = 0; i < 300; ++i)
        writeFile(QStringLiteral("USERS/u%1.LOG").arg(i), logLines(2000, i));
    LogArchive::LogArchiver archiver(root(), QStringLiteral("CORP\\admin"));
    QSignalSpy progress(&archiver, &LogArchive::LogArchiver::progress);
    QSignalSpy finished(&archiver, &LogArchive::LogArchiver::finished);
    const QDateTime when(QDate(2015, 2, 3), QTime(9, 7));
    EXPECT_EQ(archiver.plannedArchiveName(when), "030215_0907.ZIP");

    archiver.start(when);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(archiver.isRunning());
    const auto result = finished.takeFirst().at(0).value<LogArchive::ArchiveResult>();
    EXPECT_EQ(result.outcome, Outcome::Written);
    EXPECT_EQ(result.entriesWritten, 300);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), (QList<QVariant> { 0, 300 }));
    EXPECT_EQ(progress.last(), (QList<QVariant> { 300, 300 }));
    EXPECT_TRUE(unzipTestPasses(result.archivePath));
}
