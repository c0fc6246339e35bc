// Archives a generated log store of 20,000 logs, about 1 GB, with the console's archiver
// and with Info-ZIP's `zip -1 -r -q` over the same USERS and COMPUTERS folders, page
// cache warm for both. Best of two rounds each.
//
// usage: bench_archive [folder]   (default: a temporary folder, removed afterwards)

#include "GeneratedStore.h"
#include "logarchive/LogArchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

namespace {

using GeneratedStore::kLogs;

// Times one archiver run over the store below root and sets archiveBytes to the size of the
// archive it reports; it ends the program unless the run wrote an archive holding every generated
// log.
double RunOurs(const QString& root, qint64& archiveBytes)
{
    // Removes any BACKUP folder left by an earlier run, so every timed run starts from the same
    // folder state.
    QDir(root + "/BACKUP").removeRecursively();
    LogArchive::LogArchiver archiver(root, QStringLiteral("CORP\\bench"));
    QElapsedTimer timer;
    timer.start();
    const LogArchive::ArchiveResult result = archiver.run(QDateTime::currentDateTime());
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Anything short of all kLogs entries counts as a failure, so a partial archive is never
    // timed.
    if (result.outcome != LogArchive::Outcome::Written || result.entriesWritten != kLogs) {
        std::fprintf(stderr, "archive failed: %s\n", qPrintable(result.error));
        std::exit(1);
    }
    archiveBytes = QFileInfo(result.archivePath).size();
    return seconds;
}

double RunPeer(const QString& root, qint64& archiveBytes)
{
    // The old archive is removed first, because zip adds to an existing archive rather than
    // starting a new one.
    const QString out = root + "/peer.zip";
    QFile::remove(out);
    QProcess zip;
    zip.setWorkingDirectory(root);
    QElapsedTimer timer;
    timer.start();
    zip.start(QStringLiteral("zip"), { "-1", "-r", "-q", out, "USERS", "COMPUTERS" });
    // Waits with no time limit, since zipping a 1 GB store can take longer than the default wait.
    zip.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
        std::fprintf(stderr, "zip failed: %s\n", zip.readAllStandardError().constData());
        std::exit(1);
    }
    archiveBytes = QFileInfo(out).size();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With no folder argument the store goes in a temporary folder, which is deleted when
    // temporary is destroyed at the end of main.
    std::optional<QTemporaryDir> temporary;
    if (argc < 2)
        temporary.emplace();
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary->path();
    // An existing USERS folder is taken as a finished store and reused as is.
    if (!QFileInfo::exists(root + "/USERS")) {
        std::printf("generating %d logs in %s\n", kLogs, qPrintable(root));
        std::fflush(stdout);
        GeneratedStore::Make(root, GeneratedStore::LineShape::Events);
    }
    std::printf("store: %.0f MB\n",
                (GeneratedStore::FolderBytes(root + "/USERS") + GeneratedStore::FolderBytes(root + "/COMPUTERS")) / 1e6);

    qint64 oursBytes = 0;
    qint64 peerBytes = 0;
    // An untimed round whose time is thrown away.
    RunOurs(root, oursBytes); // warms the page cache for both
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < 2; ++round) {
        ours = std::min(ours, RunOurs(root, oursBytes));
        peer = std::min(peer, RunPeer(root, peerBytes));
    }
    std::printf("archive bytes: ours %.1f MB, zip %.1f MB\n", oursBytes / 1e6, peerBytes / 1e6);
    // A ratio below 1 means ours was faster: 4.00 s against 8.00 s prints ratio=0.50.
    std::printf("archive ours=%.2fs peer=%.2fs ratio=%.2f\n", ours, peer, ours / peer);
    return 0;
}
