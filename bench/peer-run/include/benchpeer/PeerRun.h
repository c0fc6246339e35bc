#pragma once
// One run of a peer tool for a benchmark: in the C locale (bytes, as our own search reads
// them), its output drained while it runs so that a full pipe never holds it up, timed from
// its start to its end.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace BenchPeer {

struct PeerRun {
    double seconds = 0;
    QByteArray output;
    bool exitedNormally = false;
    int exitCode = -1;
};

inline PeerRun Run(const QString& program, const QStringList& arguments)
{
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    peer.setProcessEnvironment(environment);
    PeerRun run;
    QElapsedTimer timer;
    timer.start();
    peer.start(program, arguments);
    peer.waitForStarted(-1);
    while (peer.state() != QProcess::NotRunning || peer.bytesAvailable() > 0) {
        peer.waitForReadyRead(100);
        run.output += peer.readAll();
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.exitedNormally = peer.exitStatus() == QProcess::NormalExit;
    run.exitCode = peer.exitCode();
    return run;
}

// grep -c over many files: one "path:count" line per file; the counts summed.
inline qint64 SumOfCounts(const QByteArray& output)
{
    qint64 sum = 0;
    for (const QByteArray& line : output.split('\n'))
        if (const qsizetype colon = line.lastIndexOf(':'); colon >= 0)
            sum += line.mid(colon + 1).toLongLong();
    return sum;
}

} // namespace BenchPeer
