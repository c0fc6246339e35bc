// bench_viewer: time from "load this log" to the first coloured screen painted (ours goes on
// indexing in the background; the time to the whole log indexed is printed too), peak memory,
// and the cost of jumping to any line. Ours and the peer each run in a
// child process of their own so that their peak RSS figures do not mix.
#include "viewer/LogScanner.h"
#include "viewer/LogViewer.h"
#include "benchviewer/ViewerProbes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QSyntaxHighlighter>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchViewer::peakRssKb;
using BenchViewer::runChild;
constexpr int LineCount = 1000000;

// A session log in the console's vocabulary: dates, times, markers, labels, quoted values,
// addresses and ### lines, CR LF line ends as the recording component writes them.
void writeLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    // The buffer never grows past what is reserved here: it is written out once it holds more than
    // 4 MiB minus 256 bytes, and one formatted line adds at most 255 more.
    QByteArray out;
    out.reserve(1 << 22);
    // A fixed seed, so every run writes the same file, and ours and the peer read the same bytes.
    quint32 seed = 2014;
    // Linear congruential step; the low 8 bits are shifted away before reducing modulo n.
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    const char* markers[] = {"[LOGON]", "[LOGON.]", "[LOGON_]", "[LOGOFF]"};
    char line[256];
    for (int i = 0; i < LineCount; ++i) {
        // Day 1..28 and month 1..12, so every date printed exists in every month.
        const unsigned day = 1 + rnd(28), month = 1 + rnd(12), h = rnd(24), m = rnd(60), s = rnd(60);
        int n;
        if (i % 40 == 0) {
            n = std::snprintf(line, sizeof line, "### Session journal %02u-%02u-14 rotated on SRV-DC%02u ###\r\n",
                              day, month, rnd(4));
        } else {
            // User number 0..4999, printed with four digits.
            const unsigned u = rnd(5000);
            n = std::snprintf(line, sizeof line,
                              "%02u/%02u/14 %02u:%02u:%02u %s Server=\"DC%02u\" Computer=\"PC%04u\" "
                              "User=\"user%04u\" 10.0.%u.%u\r\n",
                              day, month, h, m, s, markers[rnd(4)], rnd(4), rnd(9000), u, rnd(256), rnd(256));
        }
        out.append(line, n);
        // Flushes after the append, so the check sees the size including the line just added.
        if (out.size() > (1 << 22) - 256) {
            f.write(out);
            out.clear();
        }
    }
    // Writes what is left after the last full buffer; the QFile closes when it goes out of scope.
    f.write(out);
}

// Runs the event loop until the widget painted once and no event is pending.
void waitPaintedAndIdle(QWidget* painted)
{
    struct Watch : QObject {
        bool seen = false;
        // Returns false so the paint still reaches the widget; the filter only records that one
        // happened.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) seen = true;
            return false;
        }
    } watch;
    // Installed on the widget passed in, normally a viewport, which is where the paint events
    // arrive.
    painted->installEventFilter(&watch);
    while (!watch.seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Removed before the local watch is destroyed at the end of this function.
    painted->removeEventFilter(&watch);
    QEventLoop loop;
    // A zero-delay timer fires only after the loop has handled what was already queued, so work
    // the paint triggered is done before the caller starts or stops a clock.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds per jump: the middle value and the largest of the 25 jumps.
struct ScrollFigures {
    double medianMs, maxMs;
};

template <class Jump>
ScrollFigures timeJumps(QWidget* viewport, qsizetype lines, Jump jump)
{
    std::vector<double> ms;
    // 25 jumps: the first goes to the last line, the farthest from the top; the others are spread
    // over the log. With lines = 1000000, k = 1 gives (7919*131 + 17) % 1000000 = 37406, and k = 2
    // gives 74795.
    for (int k = 0; k < 25; ++k) {
        const qsizetype target = k == 0 ? lines - 1 : (qsizetype(k) * 7919 * 131 + 17) % lines;
        QElapsedTimer t;
        t.start();
        jump(int(target));
        // repaint() paints synchronously, so each time covers both the scroll and the drawing of
        // the new screen.
        viewport->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, index 12 of the 25 values is the median and the last value is the maximum.
    return {ms[ms.size() / 2], ms.back()};
}

// The peer's highlighter: the same scanner, run by QSyntaxHighlighter block by block.
class PeerHighlighter : public QSyntaxHighlighter {
public:
    explicit PeerHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
    {
        // One character format per scanner style, pushed in style order so that formats_[style]
        // finds the style's format.
        for (int s = 0; s < scanner_.styleCount(); ++s) {
            const PieceFormat f = scanner_.format(quint8(s));
            QTextCharFormat cf;
            cf.setForeground(f.text);
            cf.setBackground(f.background);
            cf.setFontWeight(f.style.has(FontStyle::Bold) ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(f.style.has(FontStyle::Italic));
            cf.setFontUnderline(f.style.has(FontStyle::Underline));
            formats_.push_back(cf);
        }
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // Qt gives -1 for the first block, which starts from a default ScanState; every other
        // block starts from the packed state the block before it ended in.
        const int prev = previousBlockState();
        const ScanState start = prev < 0 ? ScanState() : ScanState::unpack(quint8(prev));
        // The member list is cleared and reused for each block.
        pieces_.clear();
        const ScanState end = scanner_.scanLine(text, start, &pieces_);
        for (const LogPiece& p : pieces_)
            if (p.style != LogStyle::Default) setFormat(int(p.offset), int(p.length), formats_[p.style]);
        // Storing the end state lets QSyntaxHighlighter highlight the next block again when this
        // block's end state changes.
        setCurrentBlockState(end.pack());
    }

private:
    LogScanner scanner_;
    std::vector<QTextCharFormat> formats_;
    QList<LogPiece> pieces_;
};

int runOurs(const QString& path)
{
    LogViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    // Lets the empty viewer finish its first paint before the clock starts, so start-up painting
    // is not counted.
    waitPaintedAndIdle(viewer.viewport());
    // Created before loadFile so that it catches the first paint after loading; it reads the page
    // step at this point as the number of rows on a screen.
    BenchViewer::FirstScreenWatch firstScreenWatch(viewer);
    QElapsedTimer t;
    t.start();
    // Exit code 2 makes runChild in the parent stop with a fatal error.
    if (!viewer.loadFile(path)) return 2;
    firstScreenWatch.wait();
    const double firstScreen = t.nsecsElapsed() / 1e9;
    while (viewer.isIndexing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Waits for the repaint that follows the end of indexing before the indexed time is taken.
    waitPaintedAndIdle(viewer.viewport());
    const double indexed = t.nsecsElapsed() / 1e9;
    // The scroll bar value is set to the line number directly.
    const ScrollFigures s = timeJumps(viewer.viewport(), viewer.lineCount(),
                                      [&](int line) { viewer.verticalScrollBar()->setValue(line); });
    // A single line of key=value pairs separated by spaces, which runChild splits back into a map.
    std::printf("time=%.3f indexed=%.3f rss=%ld lines=%d scrollmedian=%.2f scrollmax=%.2f\n", firstScreen, indexed,
                peakRssKb(), viewer.lineCount(), s.medianMs, s.maxMs);
    return 0;
}

// The peer: the whole file decoded into a QPlainTextEdit, with the same scanner highlighting it
// block by block.
int runPeer(const QString& path)
{
    QPlainTextEdit edit;
    QFont font(QStringLiteral("Courier New"), 8);
    edit.setFont(font);
    // Without wrapping, each line of the log stays one row of the editor.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    // Attached before the text is set, so the highlighting of the loaded text falls inside the
    // timed span.
    PeerHighlighter highlighter(edit.document());
    edit.resize(1000, 700);
    edit.show();
    waitPaintedAndIdle(edit.viewport());
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    // The whole file is read and decoded in one go, inside the timed span.
    QString text = QStringDecoder("windows-1252").decode(f.readAll());
    text.replace(QLatin1Char('\t'), QLatin1StringView("    "));
    // The editor gets LF line ends only, with tabs already expanded to four spaces.
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    edit.setPlainText(text);
    // The decoded copy is no longer needed once setPlainText has returned.
    text.clear();
    text.squeeze();
    waitPaintedAndIdle(edit.viewport());
    const double seconds = t.nsecsElapsed() / 1e9;
    // The editor's block count stands for the number of lines.
    const ScrollFigures s = timeJumps(edit.viewport(), edit.blockCount(),
                                      [&](int line) { edit.verticalScrollBar()->setValue(line); });
    std::printf("time=%.3f rss=%ld lines=%d scrollmedian=%.2f scrollmax=%.2f\n", seconds, peakRssKb(),
                edit.blockCount(), s.medianMs, s.maxMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Two arguments mean a child run: argv[1] selects the mode, and anything other than --ours
    // runs the peer.
    if (argc == 3) {
        QApplication app(argc, argv);
        const QString mode = QString::fromLocal8Bit(argv[1]);
        return mode == u"--ours" ? runOurs(QString::fromLocal8Bit(argv[2])) : runPeer(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const QString dir = QDir::tempPath() + QStringLiteral("/vesk-bench-viewer");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/journal.LOG");
    writeLog(path);
    // The file size in decimal megabytes for the printout, and in KiB to compare with peak RSS,
    // which /proc reports in KiB.
    const double fileMb = QFileInfo(path).size() / 1e6;
    const double fileKb = QFileInfo(path).size() / 1024.0;

    // The two children run one after the other, so neither competes with the other for the
    // machine.
    const auto ours = runChild(QStringLiteral("--ours"), path);
    const auto peer = runChild(QStringLiteral("--peer"), path);
    QFile::remove(path);

    std::printf("viewer log: %s lines, %.1f MB\n", qPrintable(ours["lines"]), fileMb);
    for (const auto& [name, r] : {std::pair{"ours", ours}, std::pair{"peer", peer}}) {
        const double rss = r["rss"].toDouble();
        // The peer prints no "indexed" key, so its time to a fully indexed log falls back to its
        // load time.
        std::printf("viewer %s: first highlighted screen %.3f s, whole log indexed %s s, peak RSS %.0f MB "
                    "(%.2fx file size), jump to a line and repaint: median %s ms, max %s ms\n",
                    name, r["time"].toDouble(), qPrintable(r.value("indexed", r["time"])), rss / 1024.0,
                    rss / fileKb, qPrintable(r["scrollmedian"]), qPrintable(r["scrollmax"]));
    }
    const double o = ours["time"].toDouble(), p = peer["time"].toDouble();
    std::printf("viewer ours=%.3fs peer=%.3fs ratio=%.3f\n", o, p, o / p);
    return 0;
}
