/*
 * Helpers behind the archive tests: they write files into the fixture's temporary store, make
 * sample log text, run LogArchiver on the store, and judge the ZIP it makes with outside programs
 * (a Python reader script, Info-ZIP unzip, 7z). Each outside program runs synchronously with a
 * ten-minute limit, and one that does not start or finish adds a GoogleTest failure rather than
 * letting the case pass. Extracted copies go below extracted_, one folder per reader, apart from
 * the store in dir_.
 */
#include "archive_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

QString ArchiveTest::writeFile(const QString& relative, const QByteArray& content) const
{
    // relative must not start with a slash: root() already ends with one, so "USERS/a.LOG" gives
    // <dir>/USERS/a.LOG.
    const QString path = root() + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open is reported but does not stop the case; the write then fails and the path is
    // still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
    return path;
}

QByteArray ArchiveTest::logLines(int bytes, int seed)
{
    static const char* const events[] = { "Ouverture de session", "Fermeture de session",
                                          "Verrouillage", "Deverrouillage" };
    // The same seed always gives the same bytes, so tests can predict and hash the content they
    // wrote.
    QRandomGenerator random(quint32(seed + 1));
    QByteArray out;
    out.reserve(bytes + 128);
    // Whole lines are added until the size is reached, so the result is at least `bytes` long and
    // overshoots by less than one line; 0 gives an empty array.
    while (out.size() < bytes) {
        out += QByteArrayLiteral("[") + QByteArray::number(10 + random.bounded(18)) + "/0"
            + QByteArray::number(1 + random.bounded(9)) + "/2015 "
            + QByteArray::number(random.bounded(24)) + ":" + QByteArray::number(10 + random.bounded(50))
            + ":" + QByteArray::number(10 + random.bounded(50)) + "] " + events[random.bounded(4)]
            + " CORP\\user" + QByteArray::number(random.bounded(3000)) + " sur PC-"
            + QByteArray::number(random.bounded(800)) + " (10.0." + QByteArray::number(random.bounded(255))
            + "." + QByteArray::number(random.bounded(255)) + ")\r\n";
    }
    return out;
}

LogArchive::ArchiveResult ArchiveTest::archive(const QString& user, const QDateTime& when)
{
    LogArchive::LogArchiver archiver(root(), user);
    return archiver.run(when);
}

QJsonObject ArchiveTest::inspect(const QString& archive, bool contents)
{
    QProcess python;
    // The reader is copied beside the test program, which may run from a copy of its folder.
    const QString script = QCoreApplication::applicationDirPath() + QStringLiteral("/zip_read_back.py");
    QStringList arguments { script, archive };
    if (contents)
        arguments << QStringLiteral("--contents");
    python.start(QStringLiteral(PYTHON_PROGRAM), arguments);
    // A reader that is not there must fail the case, not pass it.
    if (!python.waitForStarted() || !python.waitForFinished(600000)) {
        ADD_FAILURE() << "python3 (" PYTHON_PROGRAM ") did not run: " << qPrintable(python.errorString());
        return {};
    }
    // A nonzero exit still returns whatever JSON was printed; output that is not a JSON object
    // gives an empty object.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

bool ArchiveTest::unzipTestPasses(const QString& archive)
{
    QProcess unzip;
    // -t checks each entry's data against its CRC without extracting; -qq keeps only the problems
    // in the output.
    unzip.start(QStringLiteral(UNZIP_PROGRAM), { QStringLiteral("-tqq"), archive });
    if (!unzip.waitForStarted() || !unzip.waitForFinished(600000)) {
        ADD_FAILURE() << "unzip (" UNZIP_PROGRAM ") did not run: " << qPrintable(unzip.errorString());
        return false;
    }
    // unzip reports bad entries on standard output, which is why that channel goes into the
    // failure.
    if (unzip.exitCode() != 0)
        ADD_FAILURE() << unzip.readAllStandardOutput().constData();
    return unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

QList<ArchiveTest::ExtractedBy> ArchiveTest::extractWithEachReader(const QString& archive) const
{
    const QString unzipped = extracted_.path() + QStringLiteral("/unzip");
    const QString sevenZip = extracted_.path() + QStringLiteral("/7z");
    const QString python = extracted_.path() + QStringLiteral("/python");
    const struct {
        QString program;
        QStringList arguments;
        ExtractedBy extracted;
    } readers[] = {
        { QStringLiteral(UNZIP_PROGRAM), { QStringLiteral("-qq"), archive, QStringLiteral("-d"), unzipped },
          { QStringLiteral("unzip"), unzipped } },
        { QStringLiteral(SEVEN_ZIP_PROGRAM), { QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + sevenZip, archive },
          { QStringLiteral("7z"), sevenZip } },
        { QStringLiteral(PYTHON_PROGRAM),
          { QStringLiteral("-c"), QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"),
            archive, python },
          { QStringLiteral("python"), python } },
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // One fixed UTF-8 locale, so each reader writes names the same way whatever locale the host
    // has.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QList<ExtractedBy> out;
    for (const auto& reader : readers) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // Merged channels put errors and ordinary output together in the failure message.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(reader.program, reader.arguments);
        if (!process.waitForStarted() || !process.waitForFinished(600000)) {
            ADD_FAILURE() << qPrintable(reader.extracted.reader) << " (" << qPrintable(reader.program)
                          << ") did not run: " << qPrintable(process.errorString());
            // A reader that did not run is left out of the list, so callers loop only over readers
            // that made a folder.
            continue;
        }
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(reader.extracted.reader) << ": "
                                          << process.readAll().constData();
        // A reader that exited nonzero is still listed, so the caller's checks on its folder show
        // what it produced.
        out << reader.extracted;
    }
    return out;
}

QByteArray ArchiveTest::entryNameBytes(const QJsonObject& entry)
{
    // The reader script gives names in hex so raw bytes that are not UTF-8 survive the JSON.
    return QByteArray::fromHex(entry[QStringLiteral("name_hex")].toString().toLatin1());
}

QByteArrayList ArchiveTest::entryNames(const QJsonObject& inspected)
{
    QByteArrayList names;
    for (const QJsonValue entry : inspected[QStringLiteral("entries")].toArray())
        names << entryNameBytes(entry.toObject());
    return names;
}

QStringList ArchiveTest::filesIn(const QString& folder)
{
    // Hidden and system files are listed too, so a stray temporary file beside the archive is
    // caught.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
