// bench_follow: a writer thread appends a session line to the shown log every 10 ms, as a
// logon script does all day; the viewer follows the file. For each line: the delay from its
// write to the first paint that shows it. The peer is the goal every change notice must beat:
// the one-second size poll for shares that send none.
#include "viewer/LogViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int InitialLines = 1000;
constexpr int AppendedLines = 1000;
constexpr auto Interval = std::chrono::milliseconds(10);

QByteArray sessionLine(int i)
{
    return QByteArrayLiteral("[LOGON] 02/01/2024 08:15:32 Server=\"DC1\" Computer=\"PC") + QByteArray::number(i % 120)
           + "\" User=\"bulk" + QByteArray::number(i) + "\"\r\n";
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = QDir::tempPath() + QStringLiteral("/vesk-bench-follow");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/grow.LOG");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
        for (int i = 0; i < InitialLines; ++i) f.write(sessionLine(i));
    }

    LogViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    if (!viewer.loadFile(path)) qFatal("cannot load %s", qPrintable(path));
    while (viewer.isIndexing() || viewer.lineCount() < InitialLines)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // At the end: the new lines are painted as they come.
    viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());

    std::vector<Clock::time_point> written(AppendedLines), painted(AppendedLines);
    std::mutex lock;
    int count = 0;  // lines written, under lock

    struct Watch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) onPaint();
            return false;
        }
    } watch;
    int shownUpTo = 0;
    watch.onPaint = [&] {
        // The paint about to be done shows the lines indexed so far, up to the screen's bottom.
        const Clock::time_point now = Clock::now();
        const int indexed = viewer.lineCount() - InitialLines;
        const int visible = viewer.verticalScrollBar()->value() + viewer.verticalScrollBar()->pageStep() - InitialLines;
        std::lock_guard g(lock);
        const int upTo = std::min({indexed, visible, count});
        for (int k = shownUpTo; k < upTo; ++k) painted[size_t(k)] = now;
        shownUpTo = std::max(shownUpTo, upTo);
    };
    viewer.viewport()->installEventFilter(&watch);

    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        auto next = Clock::now();
        for (int k = 0; k < AppendedLines; ++k) {
            std::this_thread::sleep_until(next);
            next += Interval;
            const QByteArray line = sessionLine(InitialLines + k);
            {
                std::lock_guard g(lock);
                written[size_t(k)] = Clock::now();
                count = k + 1;
            }
            if (::write(fd, line.constData(), size_t(line.size())) != line.size()) std::abort();
        }
        ::close(fd);
    });
    const auto deadline = Clock::now() + Interval * AppendedLines + std::chrono::seconds(5);
    while (Clock::now() < deadline && shownUpTo < AppendedLines)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    writer.join();
    viewer.viewport()->removeEventFilter(&watch);
    QFile::remove(path);
    QDir().rmdir(dir);

    std::vector<double> delays;
    for (int k = 0; k < shownUpTo; ++k)
        delays.push_back(std::chrono::duration<double, std::milli>(painted[size_t(k)] - written[size_t(k)]).count());
    if (delays.empty()) qFatal("no appended line was painted");
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    const double p99 = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
    std::printf("follow: %d lines appended one every %lld ms, %zu painted, %d never painted\n", AppendedLines,
                qlonglong(Interval.count()), delays.size(), AppendedLines - int(delays.size()));
    std::printf("follow: delay from write to painted line: median %.1f ms, p99 %.1f ms, max %.1f ms\n", median, p99,
                delays.back());
    std::printf("follow ours=%.1fms peer=1000ms ratio=%.3f\n", p99, p99 / 1000.0);
    return 0;
}
