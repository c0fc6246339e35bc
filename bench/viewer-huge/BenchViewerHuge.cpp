// bench_viewer-huge: a 4 GB session log of the demo store's line shapes, generated under
// /var/tmp and deleted at the end. Our viewer in a child process of its own: time to the first
// highlighted screen, time to the whole log indexed, peak RSS. The peer is `wc -l` on the same
// file in the same run, with the page cache as warm for it as for us.
#include "viewer/LogViewer.h"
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

// Lines as the session recorder writes them: a "###" line when the day changes, [LOGON] and
// [LOGOFF] lines with Server=, Computer= and User=, CR LF ends.
void writeLog(const QString& path)
{
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) qFatal("cannot write %s", qPrintable(path));
    static char buffer[1 << 22];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    quint32 seed = 1405;
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    static const char* users[] = {"jdupont", "ezoe", "amartin", "pdoe", "nnotitle", "lanne", "manne",
                                  "jemile", "mbernard", "lpetit", "cmoreau", "hroux", "jsmith", "ewilson"};
    unsigned day = 2, month = 1, year = 2024;
    qint64 written = 0;
    char line[256];
    written += std::fprintf(f, "### Vesk Log Sessions - PC001 ###\r\n");
    while (written < TargetBytes) {
        if (rnd(100) < 4) {
            if (++day > 28) { day = 1; if (++month > 12) { month = 1; ++year; } }
            written += std::fprintf(f, "### %02u/%02u/%u ###\r\n", day, month, year);
        }
        const char* marker = rnd(100) < 4 ? "[LOGON.]" : rnd(100) < 4 ? "[LOGON_]" : "[LOGON]";
        const unsigned pc = 1 + rnd(120);
        const char* who = rnd(3) == 0 ? users[rnd(14)] : nullptr;
        char bulk[16];
        if (!who) {
            std::snprintf(bulk, sizeof bulk, "bulk%04u", 1 + rnd(260));
            who = bulk;
        }
        int n = std::snprintf(line, sizeof line, "%s %02u/%02u/%u %02u:%02u:%02u Server=\"DC1\" Computer=\"PC%03u\" User=\"%s\"\r\n",
                              marker, day, month, year, 7 + rnd(3), rnd(60), rnd(60), pc, who);
        std::fwrite(line, 1, size_t(n), f);
        written += n;
        if (rnd(10) < 9) {
            n = std::snprintf(line, sizeof line, "[LOGOFF] %02u/%02u/%u %02u:%02u:%02u Server=\"DC1\" Computer=\"PC%03u\" User=\"%s\"\r\n",
                              day, month, year, 12 + rnd(7), rnd(60), rnd(60), pc, who);
            std::fwrite(line, 1, size_t(n), f);
            written += n;
        }
    }
    // Written back before anything is timed: neither run shares the machine with the flush.
    if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0 || std::fclose(f) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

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
    writeLog(path);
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
