// bench_matches: the matching lines of a 4 GB session log (viewer-huge's line shapes), as the
// matches pane asks for them, against grep counting the same lines in the same run: a text
// (grep -c -F) and a pattern with a text in it (grep -c -E). Same case rules as grep (case
// counts); the case-blind text is shown beside. The log is made once under /var/tmp and kept,
// the page cache warm for both; best of three rounds each.
//
// usage: bench_matches [GB]   (4 by default)
#include "benchpeer/PeerRun.h"
#include "benchviewer/SessionLogWriter.h"
#include "viewer/LineMatching.h"
#include "viewer/LineSnapshot.h"
#include "viewer/LogDocument.h"
#include "viewer/LogScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
double runOurs(const LogDocument& doc, const MatchQuery& q, qint64& count)
{
    QElapsedTimer t;
    t.start();
    const auto lines = LineSnapshot::take(doc, 0, doc.lineCount());
    const auto matcher = LineMatcher::compile(q);
    if (!matcher) qFatal("bad query");
    const std::atomic<bool> cancelled{false};
    count = 0;
    ForEachMatchingLine(*lines, *matcher, cancelled, [&](std::span<const qsizetype> batch) {
        count += qint64(batch.size());
        return true;
    });
    return t.nsecsElapsed() / 1e9;
}

double runGrep(const QStringList& args, qint64& count)
{
    const BenchPeer::PeerRun run = BenchPeer::Run(QStringLiteral("grep"), args);
    count = run.output.trimmed().toLongLong();
    return run.seconds;
}

struct Figures {
    double ours = 1e9, peer = 1e9;
    qint64 oursCount = 0, peerCount = 0;
};

Figures compare(const LogDocument& doc, const MatchQuery& q, const QStringList& grepArgs)
{
    Figures f;
    for (int round = 0; round < 3; ++round) {
        f.ours = std::min(f.ours, runOurs(doc, q, f.oursCount));
        f.peer = std::min(f.peer, runGrep(grepArgs, f.peerCount));
    }
    if (f.oursCount != f.peerCount)
        qFatal("ours found %lld lines, grep %lld", static_cast<long long>(f.oursCount), static_cast<long long>(f.peerCount));
    return f;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double gb = argc > 1 ? std::atof(argv[1]) : 4.0;
    const qint64 target = qint64(gb * double(qint64(1) << 30));
    const QString dir = QStringLiteral("/var/tmp/vesk-bench-matches");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/journal-%1.LOG").arg(target);
    if (!QFileInfo::exists(path)) {
        std::printf("matches: writing %s\n", qPrintable(path));
        std::fflush(stdout);
        BenchViewer::writeSessionLog(path + QStringLiteral(".part"), target);
        QFile::rename(path + QStringLiteral(".part"), path);
    }

    const LogScanner scanner;
    LogDocument doc(&scanner);
    QElapsedTimer t;
    t.start();
    if (!doc.open(path)) qFatal("cannot open %s", qPrintable(path));
    while (doc.isIndexing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("matches log: %.2f GB, %lld lines, indexed in %.1f s\n", QFileInfo(path).size() / 1e9,
                static_cast<long long>(doc.lineCount()), t.nsecsElapsed() / 1e9);

    const QString text = QStringLiteral("User=\"jdupont\"");
    const QString pattern = QStringLiteral("PC1[0-9]{2}\" User=\"jdupont\"");
    const Figures plain = compare(doc, {text, false, Qt::CaseSensitive, false},
                                  {QStringLiteral("-c"), QStringLiteral("-F"), text, path});
    qint64 blind = 0;
    double blindTime = 1e9;
    for (int round = 0; round < 3; ++round) blindTime = std::min(blindTime, runOurs(doc, {text, false, Qt::CaseInsensitive, false}, blind));
    const Figures regex = compare(doc, {pattern, true, Qt::CaseSensitive, false},
                                  {QStringLiteral("-c"), QStringLiteral("-E"), pattern, path});
    std::printf("matches text %s: %lld lines; ours %.3f s (any case: %.3f s, %lld lines), grep -c -F %.3f s\n",
                qPrintable(text), static_cast<long long>(plain.oursCount), plain.ours, blindTime,
                static_cast<long long>(blind), plain.peer);
    std::printf("matches pattern %s: %lld lines; ours %.3f s, grep -c -E %.3f s\n", qPrintable(pattern),
                static_cast<long long>(regex.oursCount), regex.ours, regex.peer);
    std::printf("matches-regex ours=%.3fs peer=%.3fs ratio=%.3f\n", regex.ours, regex.peer, regex.ours / regex.peer);
    std::printf("matches ours=%.3fs peer=%.3fs ratio=%.3f\n", plain.ours, plain.peer, plain.ours / plain.peer);
    return 0;
}
