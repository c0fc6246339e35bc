#pragma once
// Probes the viewer benchmarks share: peak resident memory of the process, and the moment the
// viewer has painted a full first screen of its log.
#include "viewer/LogViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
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
