// Archives a generated log store of 20,000 logs, about 1 GB, with the console's archiver
// and with Info-ZIP's `zip -1 -r -q` over the same USERS and COMPUTERS folders, page
// cache warm for both. Best of two rounds each.
//
// usage: bench_archive [folder]   (default: a temporary folder, removed afterwards)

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

constexpr int kLogs = 20000;
constexpr qint64 kTotalBytes = qint64(1) << 30;

// Session log lines: date, time, event, account, computer, address.
QByteArray LogContent(std::mt19937& random, qint64 bytes)
{
    static const char* const events[] = { "Ouverture de session", "Fermeture de session",
                                          "Verrouillage de la station", "Deverrouillage de la station",
                                          "Connexion distante", "Deconnexion distante" };
    QByteArray out;
    out.reserve(bytes + 160);
    char line[200];
    while (out.size() < bytes) {
        const unsigned r = random();
        const int n = std::snprintf(line, sizeof line,
                                    "[%02u/%02u/2015 %02u:%02u:%02u] %s CORP\\u%05u sur PC-%04u "
                                    "(10.%u.%u.%u) session %u\r\n",
                                    1 + r % 28, 1 + (r >> 5) % 12, (r >> 9) % 24, (r >> 14) % 60,
                                    (r >> 20) % 60, events[(r >> 26) % 6], unsigned(random() % 30000),
                                    unsigned(random() % 2000), (r >> 3) % 256, (r >> 11) % 256,
                                    (r >> 19) % 256, unsigned(random() % 100000));
        out.append(line, n);
    }
    return out;
}

void MakeStore(const QString& root)
{
    std::mt19937 random(2015);
    std::exponential_distribution<double> sizes(double(kLogs) / double(kTotalBytes));
    QDir().mkpath(root + "/USERS");
    QDir().mkpath(root + "/COMPUTERS");
    for (int i = 0; i < kLogs; ++i) {
        const qint64 size = std::clamp<qint64>(qint64(sizes(random)), 200, 2 << 20);
        const QString path = root + (i % 4 == 3 ? QStringLiteral("/COMPUTERS/PC-%1.LOG")
                                                : QStringLiteral("/USERS/user%1.LOG"))
                                        .arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LogContent(random, size)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
}

qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

double RunOurs(const QString& root, qint64& archiveBytes)
{
    QDir(root + "/BACKUP").removeRecursively();
    LogArchive::LogArchiver archiver(root, QStringLiteral("CORP\\bench"));
    QElapsedTimer timer;
    timer.start();
    const LogArchive::ArchiveResult result = archiver.run(QDateTime::currentDateTime());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (result.outcome != LogArchive::Outcome::Written || result.entriesWritten != kLogs) {
        std::fprintf(stderr, "archive failed: %s\n", qPrintable(result.error));
        std::exit(1);
    }
    archiveBytes = QFileInfo(result.archivePath).size();
    return seconds;
}

double RunPeer(const QString& root, qint64& archiveBytes)
{
    const QString out = root + "/peer.zip";
    QFile::remove(out);
    QProcess zip;
    zip.setWorkingDirectory(root);
    QElapsedTimer timer;
    timer.start();
    zip.start(QStringLiteral("zip"), { "-1", "-r", "-q", out, "USERS", "COMPUTERS" });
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
    std::optional<QTemporaryDir> temporary;
    if (argc < 2)
        temporary.emplace();
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary->path();
    if (!QFileInfo::exists(root + "/USERS")) {
        std::printf("generating %d logs in %s\n", kLogs, qPrintable(root));
        std::fflush(stdout);
        MakeStore(root);
    }
    std::printf("store: %.0f MB\n",
                (FolderBytes(root + "/USERS") + FolderBytes(root + "/COMPUTERS")) / 1e6);

    qint64 oursBytes = 0;
    qint64 peerBytes = 0;
    RunOurs(root, oursBytes); // warms the page cache for both
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < 2; ++round) {
        ours = std::min(ours, RunOurs(root, oursBytes));
        peer = std::min(peer, RunPeer(root, peerBytes));
    }
    std::printf("archive bytes: ours %.1f MB, zip %.1f MB\n", oursBytes / 1e6, peerBytes / 1e6);
    std::printf("archive ours=%.2fs peer=%.2fs ratio=%.2f\n", ours, peer, ours / peer);
    return 0;
}
