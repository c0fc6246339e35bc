#pragma once
// Probes the viewer benchmarks share: peak resident memory of the process, the moment the
// viewer has painted a full first screen of its log, and a run in a child process of its own.
#include "viewer/LogViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScrollBar>

namespace BenchViewer {

// Peak resident set size in KiB, or -1 when the kernel does not say.
inline long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Runs this benchmark again as `mode path` in a child process (so that peak memory figures do not
// mix) and returns the key=value pairs it printed.
inline QMap<QString, QString> runChild(const QString& mode, const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {mode, path});
    p.waitForFinished(-1);
    QMap<QString, QString> out;
    for (const QString& kv : QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ')) {
        const qsizetype eq = kv.indexOf(u'=');
        if (eq > 0) out[kv.left(eq)] = kv.mid(eq + 1);
    }
    if (p.exitCode() != 0 || out.isEmpty()) qFatal("%s run failed", qPrintable(mode));
    return out;
}

// Watches the viewer's paints from its construction; wait() runs the event loop until a paint
// happened with at least a screen of lines in the viewer.
class FirstScreenWatch : public QObject {
public:
    explicit FirstScreenWatch(LogViewer& viewer)
        : viewer_(viewer), rows_(viewer.verticalScrollBar()->pageStep())
    {
        viewer_.viewport()->installEventFilter(this);
    }
    ~FirstScreenWatch() override { viewer_.viewport()->removeEventFilter(this); }

    void wait()
    {
        while (!seen_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && viewer_.lineCount() >= rows_) seen_ = true;
        return false;
    }

private:
    LogViewer& viewer_;
    int rows_;
    bool seen_ = false;
};

} // namespace BenchViewer
