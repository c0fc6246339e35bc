// bench_find: time to find a word on the last line of an 87 MB, million-line log, and the
// longest the window's event loop went without a turn meanwhile. Ours: the viewer's find,
// which hands the search to a worker (any case, as the find dialog does by default). Peer:
// grep -F -n -m1 of the word on the same file. Shown beside: the same search line by line on
// the window thread, as the viewer searched before (the window frozen for all of it).
// Page cache warm; best of three rounds each.
#include "benchpeer/PeerRun.h"
#include "viewer/LogFind.h"
#include "viewer/LogViewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int LineCount = 1000000;

// Session log lines in the console's vocabulary, CR LF ends; the word sought ends the log.
void writeLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    QByteArray out;
    quint32 seed = 2014;
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    const char* markers[] = {"[LOGON]", "[LOGON.]", "[LOGON_]", "[LOGOFF]"};
    char line[256];
    for (int i = 0; i < LineCount; ++i) {
        int n;
        if (i % 40 == 0)
            n = std::snprintf(line, sizeof line, "### Session journal %02u-%02u-14 rotated on SRV-DC%02u ###\r\n",
                              1 + rnd(28), 1 + rnd(12), rnd(4));
        else
            n = std::snprintf(line, sizeof line,
                              "%02u/%02u/14 %02u:%02u:%02u %s Server=\"DC%02u\" Computer=\"PC%04u\" "
                              "User=\"user%04u\" 10.0.%u.%u\r\n",
                              1 + rnd(28), 1 + rnd(12), rnd(24), rnd(60), rnd(60), markers[rnd(4)], rnd(4), rnd(9000),
                              rnd(5000), rnd(256), rnd(256));
        out.append(line, n);
        if (out.size() > (1 << 22)) {
            f.write(out);
            out.clear();
        }
    }
    out += "12/05/14 23:59:59 [LOGOFF] Server=\"DC01\" User=\"zz-last-one\"\r\n";
    f.write(out);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = QDir::temp().filePath(QStringLiteral("bench_find.LOG"));
    writeLog(path);
    const QString word = QStringLiteral("zz-last-one");

    LogViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    if (!viewer.loadFile(path)) qFatal("cannot load %s", qPrintable(path));
    while (viewer.isIndexing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    std::printf("find log: %d lines, %.1f MB\n", viewer.lineCount(), QFile(path).size() / 1e6);

    // Ours: the event loop runs while the worker searches; a 5 ms timer measures its turns.
    double ours = 1e9;
    qint64 maxGap = 0;
    for (int round = 0; round < 3; ++round) {
        viewer.setCaret(TextPosition{LineIndex(0), 0});
        QElapsedTimer clock;
        qint64 lastTurn = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxGap = std::max(maxGap, now - lastTurn);
            lastTurn = now;
        });
        bool done = false;
        bool found = false;
        const auto connection = QObject::connect(&viewer, &LogViewer::findFinished, [&](LogViewer::FindOutcome o, const QString&) {
            done = true;
            found = o == LogViewer::FindOutcome::Found;
        });
        ticker.start(5);
        clock.start();
        const LogViewer::FindOutcome first = viewer.findNext(word, false, false);
        if (first != LogViewer::FindOutcome::Searching) {
            done = true;
            found = first == LogViewer::FindOutcome::Found;
        }
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ours = std::min(ours, clock.nsecsElapsed() / 1e9);
        maxGap = std::max(maxGap, clock.nsecsElapsed() - lastTurn);
        ticker.stop();
        QObject::disconnect(connection);
        if (!found || viewer.caret().line.value != viewer.lineCount() - 1) qFatal("ours did not find the last line");
    }
    std::printf("find ours: %.3f s to the hit on the last line, longest wait of the window's loop %.1f ms\n", ours,
                maxGap / 1e6);

    // Peer: grep, stopping at the first matching line and printing its number.
    double peer = 1e9;
    for (int round = 0; round < 3; ++round) {
        const BenchPeer::PeerRun run =
            BenchPeer::Run(QStringLiteral("grep"), {QStringLiteral("-F"), QStringLiteral("-n"), QStringLiteral("-m1"), word, path});
        peer = std::min(peer, run.seconds);
        if (run.output.split(':').value(0).toLongLong() != viewer.lineCount())
            qFatal("grep did not find the last line");
    }
    std::printf("find peer: grep -F -n -m1 %.3f s\n", peer);

    // Before: line by line through the document on the window thread.
    const LogDocument& doc = viewer.document();
    const FindQuery q{word, Qt::CaseInsensitive, false, false, {}};
    QElapsedTimer clock;
    clock.start();
    qsizetype hitLine = -1;
    for (qsizetype i = 0; i < doc.lineCount() && hitLine < 0; ++i)
        if (FindInLine(doc.line(LineIndex(i)), i, q) >= 0) hitLine = i;
    const double before = clock.nsecsElapsed() / 1e9;
    if (hitLine != viewer.lineCount() - 1) qFatal("the line-by-line search did not find the last line");
    std::printf("find before: %.3f s line by line on the window thread, which waits all of it\n", before);

    QFile::remove(path);
    std::printf("find ours=%.3fs peer=%.3fs ratio=%.3f\n", ours, peer, ours / peer);
    return 0;
}
