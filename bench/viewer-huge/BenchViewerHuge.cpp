// bench_viewer-huge: a 4 GB session log of the demo store's line shapes, generated under
// /var/tmp and deleted at the end. Our viewer in a child process of its own: time to the first
// highlighted screen, time to the whole log indexed, peak RSS. The peer is `wc -l` on the same
// file in the same run, with the page cache as warm for it as for us.
#include "viewer/LogViewer.h"
#include "benchviewer/SessionLogWriter.h"
#include "benchviewer/ViewerProbes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
using BenchViewer::peakRssKb;
constexpr qint64 TargetBytes = qint64(4) << 30;

int runOurs(const QString& path)
{
    LogViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    QCoreApplication::processEvents();
    BenchViewer::FirstScreenWatch watch(viewer);
    QElapsedTimer t;
    t.start();
    if (!viewer.loadFile(path)) return 2;
    watch.wait();
    const double firstScreen = t.nsecsElapsed() / 1e9;
    // Sleeps until the next batch comes: the overload with a time limit never waits, and
    // spinning here would take a core from the pass being timed.
    while (viewer.isIndexing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double indexed = t.nsecsElapsed() / 1e9;
    // The last line, read from the far end of the file.
    viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
    viewer.viewport()->repaint();
    std::printf("first=%.3f indexed=%.3f rss=%ld lines=%d\n", firstScreen, indexed, peakRssKb(), viewer.lineCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3) {
        QApplication app(argc, argv);
        return runOurs(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const QString dir = QStringLiteral("/var/tmp/vesk-bench-viewer-huge");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/journal.LOG");
    std::printf("viewer-huge: writing %s\n", qPrintable(path));
    std::fflush(stdout);
    BenchViewer::writeSessionLog(path, TargetBytes);
    const qint64 bytes = QFileInfo(path).size();

    // The peer first: it reads the whole file, so both find it in the page cache.
    QElapsedTimer t;
    t.start();
    QProcess wc;
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    wc.waitForFinished(-1);
    const double peer = t.nsecsElapsed() / 1e9;
    const QString peerLines = QString::fromUtf8(wc.readAllStandardOutput()).trimmed().split(u' ').first();

    const auto ours = BenchViewer::runChild(QStringLiteral("--ours"), path);
    QFile::remove(path);
    QDir().rmdir(dir);

    const double rssKb = ours["rss"].toDouble();
    std::printf("viewer-huge log: %.2f GB, %s lines (wc -l: %s)\n", bytes / 1e9, qPrintable(ours["lines"]),
                qPrintable(peerLines));
    std::printf("viewer-huge ours: first highlighted screen %s s, whole log indexed %s s, peak RSS %.0f MB "
                "(%.3fx file size)\n",
                qPrintable(ours["first"]), qPrintable(ours["indexed"]), rssKb / 1024, rssKb * 1024 / bytes);
    std::printf("viewer-huge peer: wc -l %.3f s; first screen %.3fx, index %.3fx the peer's time\n", peer,
                ours["first"].toDouble() / peer, ours["indexed"].toDouble() / peer);
    const double o = ours["first"].toDouble();
    std::printf("viewer-huge ours=%.3fs peer=%.3fs ratio=%.3f\n", o, peer, o / peer);
    return 0;
}
