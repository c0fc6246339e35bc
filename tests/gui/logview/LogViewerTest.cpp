// The viewer as a user meets it: load, type, reload, click an address, find, bad files.
#include "viewer/LogViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtMath>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// Returns the full path of the written file; the QFile closes when it leaves scope, so the bytes
// are on disk before a test loads them.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Loads and waits until the whole log is indexed.
bool loadAll(LogViewer& v, const QString& path, bool keepPlace = false)
{
    // A refused load returns false at once without waiting; a log still being indexed after 10 s
    // also counts as a failed load.
    if (!v.loadFile(path, {}, keepPlace)) return false;
    return QTest::qWaitFor([&] { return !v.isIndexing(); }, 10000);
}

// Finds as the dialog does and waits for a worker's answer; true when found.
bool find(LogViewer& v, const QString& text, bool matchCase = false, bool wholeWord = false, bool upwards = false)
{
    // The spy exists before findNext runs, so a findFinished sent during or just after the call is
    // still caught.
    QSignalSpy finished(&v, &LogViewer::findFinished);
    const LogViewer::FindOutcome now = v.findNext(text, matchCase, wholeWord, upwards);
    // Any outcome other than Searching is final: the lines were searched in this thread and no
    // signal needs waiting for.
    if (now != LogViewer::FindOutcome::Searching) return now == LogViewer::FindOutcome::Found;
    // A worker that has not answered within 30 s counts as not found.
    if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 30000)) return false;
    return finished.constLast().at(0).value<LogViewer::FindOutcome>() == LogViewer::FindOutcome::Found;
}

// Collects each line as the viewer shows it, so a tab appears already widened and line ends are
// gone.
QStringList shownLines(const LogViewer& v)
{
    QStringList out;
    for (int i = 0; i < v.lineCount(); ++i) out << v.lineText(i);
    return out;
}

// Each test gets a fresh temporary directory and a fresh viewer, so no text, caret or search
// setting carries over.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer.resize(600, 300);
        viewer.show();
        // The viewport must be laid out and exposed before charPoint's coordinates mean anything,
        // and key clicks need the focus set next.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.setFocus();
    }
    // Centre of the character at (line, column) in viewport coordinates.
    QPoint charPoint(int line, int column) const
    {
        // Assumes the viewer draws in 8-point Courier New: the width of 100 'M's divided by 100
        // gives a fractional character width, and the line height is rounded up; 2 is the left
        // margin. With a width of 6.0, column 8 is at x = 2 + 8.5 × 6 = 53.
        const QFontMetricsF fm(QFont(QStringLiteral("Courier New"), 8), viewer.viewport());
        const qreal cw = fm.horizontalAdvance(QString(100, QLatin1Char('M'))) / 100;
        const int lh = qCeil(fm.lineSpacing());
        return {qRound(2 + (column + 0.5) * cw), line * lh + lh / 2};
    }
    QTemporaryDir dir;
    LogViewer viewer;
};

TEST_F(Viewer, TypedTextLivesUntilTheNextLoad)
{
    // Mixes a CRLF and an LF line end and holds a tab, which is shown as four spaces ("second"
    // plus four spaces fills ten columns).
    const QByteArray content("[LOGON] User=\"jdoe\"\r\nsecond\tline\n");
    const QString path = writeFile(dir, QStringLiteral("jdoe.LOG"), content);
    ASSERT_TRUE(loadAll(viewer, path));
    const QStringList loaded{"[LOGON] User=\"jdoe\"", "second    line"};
    EXPECT_EQ(shownLines(viewer), loaded);
    EXPECT_EQ(viewer.caret(), TextPosition());

    QTest::keyClicks(&viewer, QStringLiteral("XY"));
    QTest::keyClick(&viewer, Qt::Key_Return);
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), loaded[0]);
    QTest::keyClick(&viewer, Qt::Key_Delete);
    QTest::keyClick(&viewer, Qt::Key_Backspace);
    EXPECT_EQ(shownLines(viewer), (QStringList{"XY", "second    line"}));

    // Selecting across lines with the keyboard and deleting joins them.
    QTest::keyClick(&viewer, Qt::Key_Home, Qt::ControlModifier);
    // Right puts the caret after "X"; Shift+Down selects to column 1 of the next line, so Delete
    // leaves "X" followed by "econd    line".
    QTest::keyClick(&viewer, Qt::Key_Right);
    QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_Delete);
    EXPECT_EQ(shownLines(viewer), (QStringList{"Xecond    line"}));

    // Reloading drops every edit and resets the caret; the file check afterwards shows the edits
    // only ever lived in memory.
    ASSERT_TRUE(loadAll(viewer, path));
    EXPECT_EQ(shownLines(viewer), loaded);
    EXPECT_EQ(viewer.caret(), TextPosition());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
}

TEST_F(Viewer, MouseSelectsAndCopiesPlainText)
{
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "a.LOG", "[LOGON] Server=\"DC1\"\n")));
    // Pressing 3 px left of column 8's centre and releasing 4 px right of column 14's centre
    // selects columns 8 to 14: after the eight characters of "[LOGON] ", that is the seven
    // characters of "Server=".
    QTest::mousePress(viewer.viewport(), Qt::LeftButton, {}, charPoint(0, 8) - QPoint(3, 0));
    QTest::mouseMove(viewer.viewport(), charPoint(0, 14) + QPoint(4, 0));
    QTest::mouseRelease(viewer.viewport(), Qt::LeftButton, {}, charPoint(0, 14) + QPoint(4, 0));
    EXPECT_EQ(viewer.selectedText(), "Server=");
    viewer.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Server=");
    // Copy puts only plain text on the clipboard, with no HTML rendering of the coloured text.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
}

TEST_F(Viewer, LeftClickOnAnAddressCallsTheOpener)
{
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "u.LOG",
                                          "see http://example.org/x now\nwww.vesk.test\n"
                                          "file:///usr/bin/xterm\nnntp://news.vesk.test/g\n"
                                          "FTP://ftp.vesk.test/a mailto:help@vesk.test\n")));
    QList<QUrl> opened;
    viewer.setUrlOpener([&](const QUrl& u) { opened << u; });
    // Column 1 is inside "see", outside any address, so the opener is not called.
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(0, 1));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(0, 10));
    // A bare www name opens as http, as the expected list shows.
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(1, 3));
    // Styled as addresses, but a click on a local file or a news link opens nothing.
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(2, 3));
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(3, 3));
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(4, 3));
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, charPoint(4, 30));
    // Addresses arrive in click order; the FTP scheme keeps the case it has in the log.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://example.org/x"), QUrl("http://www.vesk.test"),
                                   QUrl("FTP://ftp.vesk.test/a"), QUrl("mailto:help@vesk.test")}));
}

TEST_F(Viewer, RightClickAsksTheHostForItsMenu)
{
    QList<QPoint> asked;
    // The viewer only emits customContextMenuRequested and builds no menu of its own; the point is
    // in viewport coordinates.
    QObject::connect(&viewer, &QWidget::customContextMenuRequested, [&](QPoint p) { asked << p; });
    const QPoint at(40, 20);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, viewer.viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewer.viewport(), &ev);
    EXPECT_EQ(asked, QList<QPoint>{at});
}

TEST_F(Viewer, FindGoesDownFromTheCaretAndSelects)
{
    const QString path = writeFile(dir, "f.LOG", "User=a\n[logon] user\nUSER users\n");
    struct Step {
        const char* text;
        bool matchCase, wholeWord, found;
        TextPosition anchor, caret;
    };
    const Step steps[] = {
        {"user", false, false, true, {LineIndex(0), 0}, {LineIndex(0), 4}},
        {"user", true, false, true, {LineIndex(1), 8}, {LineIndex(1), 12}},
        {"user", false, true, true, {LineIndex(2), 0}, {LineIndex(2), 4}},
        {"user", false, true, false, {LineIndex(2), 0}, {LineIndex(2), 4}},  // "users" is no whole word
        {"USERS", true, false, false, {LineIndex(2), 0}, {LineIndex(2), 4}},
    };
    // The same answers whether the lines are searched at once or on a worker.
    for (const qsizetype atOnce : {qsizetype(10000), qsizetype(0)}) {
        // The loop runs once with up to 10000 lines searched in this thread and once with a
        // threshold of 0, which sends every find to a worker.
        SCOPED_TRACE(atOnce);
        viewer.setSearchedAtOnce(atOnce);
        ASSERT_TRUE(loadAll(viewer, path));
        for (const Step& s : steps) {
            EXPECT_EQ(find(viewer, QString::fromUtf8(s.text), s.matchCase, s.wholeWord), s.found) << s.text;
            EXPECT_EQ(viewer.caret(), s.caret) << s.text;
            // The selection length equals the caret column minus the anchor column, so each hit is
            // selected on a single line.
            EXPECT_EQ(viewer.selectedText().size(), s.caret.column - s.anchor.column) << s.text;
        }
        EXPECT_TRUE(find(viewer, QStringLiteral("[LOGON]"), false, false, true));
        EXPECT_EQ(viewer.selectedText(), "[logon]");
        EXPECT_FALSE(find(viewer, QStringLiteral("user"), true, false, true));  // "User=a" is no hit
        EXPECT_EQ(viewer.selectedText(), "[logon]");
        EXPECT_TRUE(find(viewer, QStringLiteral("user"), false, false, true));
        EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(0), 4}));
        // No wrap: upwards from the first hit there is none, and nothing moves.
        EXPECT_FALSE(find(viewer, QStringLiteral("user"), false, false, true));
        EXPECT_EQ(viewer.selectedText(), "User");
    }
}

TEST_F(Viewer, FindShowsAHitFarBelow)
{
    QByteArray log;
    // Line i holds "u" followed by i; searching with the quotes around it makes the hit land on
    // exactly one line.
    for (int i = 0; i < 5000; ++i) log += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\n";
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "long.LOG", log)));
    ASSERT_TRUE(find(viewer, QStringLiteral("\"u4321\""), true, false));
    EXPECT_EQ(viewer.caret().line, LineIndex(4321));
    // The scroll bar's value is the first shown line, so the hit is visible when it lies within
    // one page step from there.
    const int first = viewer.verticalScrollBar()->value();
    EXPECT_LE(first, 4321);
    EXPECT_GT(first + viewer.verticalScrollBar()->pageStep(), 4321);
}

TEST_F(Viewer, FailedLoadLeavesItEmpty)
{
    // A good load first, so that the failed loads are seen to empty what was shown.
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "ok.LOG", "x\n")));
    EXPECT_FALSE(loadAll(viewer, dir.filePath("missing.LOG")));
    EXPECT_EQ(viewer.lineCount(), 0);
    // A directory named like a log is refused too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("X.LOG"));
    EXPECT_FALSE(loadAll(viewer, dir.filePath("X.LOG")));
    // mkfifo creates a named pipe; opening one for reading could block until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.LOG")).constData(), 0600), 0);
    EXPECT_FALSE(loadAll(viewer, dir.filePath("pipe.LOG")));  // refused at once, not waited on
    // An empty file is a successful load with zero lines.
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "empty.LOG", "")));
    EXPECT_EQ(viewer.lineCount(), 0);
    QTest::keyClicks(&viewer, QStringLiteral("ok"));  // typing into an empty viewer makes a line
    EXPECT_EQ(shownLines(viewer), QStringList{"ok"});
}

TEST_F(Viewer, HugeSingleLineShowsWithoutHanging)
{
    // 50 << 20 is 52,428,800 'a' bytes with a space every 97 bytes and no line end, so the whole
    // file is one line.
    QByteArray big(50 << 20, 'a');
    for (qsizetype i = 0; i < big.size(); i += 97) big[i] = ' ';
    big[17] = '"';
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "big.LOG", big)));
    ASSERT_EQ(viewer.lineCount(), 1);
    // repaint paints synchronously, so drawing both the start and the far right end of the line
    // happens inside the test.
    viewer.viewport()->repaint();
    viewer.horizontalScrollBar()->setValue(viewer.horizontalScrollBar()->maximum());
    viewer.viewport()->repaint();
    QTest::keyClick(&viewer, Qt::Key_End);
    // All bytes are ASCII, so the End key puts the caret at a column equal to the byte count.
    EXPECT_EQ(viewer.caret().column, big.size());
}
TEST_F(Viewer, EveryKeyIsSafeOnAnEmptyAndAOneLineViewer)
{
    const QString empty = writeFile(dir, "empty.LOG", "");
    // The length is given explicitly so that the leading NUL byte is kept instead of ending the
    // string.
    const QString nul = writeFile(dir, "nul.LOG", QByteArray("\0abc", 4));
    const QString one = writeFile(dir, "one.LOG", "[LOGON] x\n");
    const Qt::Key keys[] = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_Up,   Qt::Key_Down,
                            Qt::Key_PageUp,   Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_Backspace, Qt::Key_Delete};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    // The empty QString stands for a viewer cleared with clearText instead of loaded; every key
    // and modifier pair runs on fresh text, 10 × 4 × 4 = 160 rounds.
    for (const QString& path : {empty, nul, one, QString()}) {
        for (Qt::Key key : keys) {
            for (Qt::KeyboardModifiers mod : mods) {
                if (path.isEmpty()) viewer.clearText();
                else ASSERT_TRUE(loadAll(viewer, path));
                QTest::keyClick(&viewer, key, mod);
                const int lines = viewer.lineCount();
                // None of these keys can add a line, so at most one line may exist afterwards.
                ASSERT_LE(lines, 1) << qPrintable(path) << " key " << key;
                EXPECT_LE(viewer.caret().line.value, std::max(lines - 1, 0));
                EXPECT_LE(viewer.caret().column, viewer.lineText(viewer.caret().line.value).size());
            }
        }
    }
    // Ctrl+End on the one-line log ends at its end.
    ASSERT_TRUE(loadAll(viewer, one));
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ControlModifier);
    // "[LOGON] x" is 9 characters, so Ctrl+End leaves the caret at column 9.
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(0), 9}));
}

TEST_F(Viewer, UpdateKeepsTheCurrentLine)
{
    QByteArray log;
    for (int i = 0; i < 3000; ++i) log += "line " + QByteArray::number(i) + "\r\n";
    const QString path = writeFile(dir, "u.LOG", log);
    viewer.setBlockSize(1000);  // the line comes in a later batch
    ASSERT_TRUE(loadAll(viewer, path));
    viewer.setCaret({LineIndex(2500), 3});
    const int top = viewer.verticalScrollBar()->value();
    // With keepPlace set, the reload restores both the caret and the scroll position.
    ASSERT_TRUE(loadAll(viewer, path, true));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(2500), 3}));
    EXPECT_EQ(viewer.verticalScrollBar()->value(), top);
    ASSERT_TRUE(loadAll(viewer, path));  // another entry: back to the top
    EXPECT_EQ(viewer.caret(), TextPosition());
}

TEST_F(Viewer, AGrowingLogStaysAtItsEndWhenShownThere)
{
    QByteArray log;
    for (int i = 0; i < 200; ++i) log += "line " + QByteArray::number(i) + "\n";
    const QString path = writeFile(dir, "g.LOG", log);
    ASSERT_TRUE(loadAll(viewer, path));
    QScrollBar* v = viewer.verticalScrollBar();
    // Scrolled to the bottom, the view counts as following the log's end.
    v->setValue(v->maximum());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("new 1\nnew 2\n");
    }
    // The viewer notices on its own that the file grew; no reload is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() == 202; }, 5000));
    // The maximum grew with the two lines, and the view moved down with it.
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(viewer.lineText(201), "new 2");
    // Away from the end, the view stays where it is.
    v->setValue(10);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("new 3\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() == 203; }, 5000));
    EXPECT_EQ(v->value(), 10);
}

TEST_F(Viewer, CtrlEndKeepsToTheEndAsLinesComeUntilTheCaretMoves)
{
    // While the log is still read: the end is the end of the log, not of what was read then.
    QByteArray log;
    for (int i = 0; i < 100000; ++i) log += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    const QString path = writeFile(dir, "large.LOG", log);
    viewer.setBlockSize(4096);
    ASSERT_TRUE(viewer.loadFile(path));
    // Pressed before the reading pass has handed over its lines, however fast it is.
    ASSERT_TRUE(viewer.isIndexing());
    // The key is pressed while only part of the log is known, yet it must end at the log's real
    // last line.
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isIndexing(); }, 20000));
    ASSERT_EQ(viewer.lineCount(), 100000);
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(99999), 30}));
    QScrollBar* v = viewer.verticalScrollBar();
    EXPECT_EQ(v->value(), v->maximum());

    // And while it grows, as tail -f; the last line's own new text included.
    auto append = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    };
    // "new 2" has no line end yet but is shown as a line of its own, so the caret sits at its end,
    // column 5.
    append("new 1\r\nnew 2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() == 100002; }, 5000));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(100001), 5}));
    // The partial last line grows in place to 14 characters, and the caret follows to its new end.
    append(" and more\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineText(100001) == "new 2 and more"; }, 5000));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(100001), 14}));

    // Moved away, the caret stays where the user put it.
    QTest::keyClick(&viewer, Qt::Key_Up);
    append("new 3\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() == 100003; }, 5000));
    EXPECT_EQ(viewer.caret().line.value, 100000);
    // Back at the end, then the view scrolled away: the caret stays too.
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ControlModifier);
    // The caret is at the end again but the view is scrolled to the top, and then neither caret
    // nor view follows.
    v->setValue(0);
    append("new 4\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() == 100004; }, 5000));
    EXPECT_EQ(viewer.caret().line.value, 100002);
    EXPECT_EQ(v->value(), 0);
}

TEST_F(Viewer, ALargeLogShowsItsFirstLinesWhileIndexing)
{
    QByteArray log;
    for (int i = 0; i < 100000; ++i) log += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    const QString path = writeFile(dir, "large.LOG", log);
    viewer.setBlockSize(4096);
    QSignalSpy progress(&viewer, &LogViewer::indexingProgress);
    ASSERT_TRUE(viewer.loadFile(path));
    // Lines appear while indexing is still running, after the first 4096-byte block at the latest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.lineCount() > 0; }, 5000));
    EXPECT_EQ(viewer.lineText(0), "12/05/14 [LOGON] User=\"u0\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isIndexing(); }, 20000));
    EXPECT_EQ(viewer.lineCount(), 100000);
    EXPECT_GT(progress.size(), 1);
    // More than one progress report arrives, and the last one equals the file size in bytes.
    EXPECT_EQ(progress.last().at(0).toLongLong(), log.size());
}

TEST_F(Viewer, FindOnAWorkerSeesTheTextAsShown)
{
    // Long filler lines keep the first read block within one run of lines: the hit below is
    // cut by the block boundary at 1 MiB.
    QByteArray acrossBlocks;
    while (acrossBlocks.size() < (1 << 20) - 600) acrossBlocks += QByteArray(999, 'f') + '\n';
    acrossBlocks += QByteArray((1 << 20) - 5 - acrossBlocks.size(), 'g') + "needle-word\n" + "tail\n";
    QByteArray manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines += (i == 100 || i == 8000 || i == 8192 ? "hit " : "line ") + QByteArray::number(i) + '\n';
    const QString utf16Text = QString::fromUtf8("first\r\nΟλγα Ольга\r\n");
    QByteArray utf16("\xFF\xFE");
    // The text's UTF-16 code units are appended after the two-byte order mark, which tells the
    // viewer how to decode the file.
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
        bool upwards;
        TextPosition hit;
    };
    const Case cases[] = {
        {"windows-1252 and a tab", "x\nZo\xEB M\xFC" "ller\tlogon\n", "M\xC3\xBCLLER", false, {LineIndex(1), 4}},
        {"after the tab", "x\nZo\xEB M\xFC" "ller\tlogon\n", "logon", false, {LineIndex(1), 14}},
        {"UTF-8", "\xEF\xBB\xBF" "a\n\xC5\x81ukasz \xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC\n",
         "\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", false, {LineIndex(1), 7}},
        {"UTF-8 CJK", "\xEF\xBB\xBF" "a\r\n\xC5\x81ukasz \xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC",
         "\xE6\x97\xA5\xE6\x9C\xAC", false, {LineIndex(1), 13}},
        {"UTF-16", utf16, "\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", false, {LineIndex(1), 5}},
        {"cut by a block boundary", acrossBlocks, "needle-word", false, {LineIndex(1048), 571}},
        {"upwards, the nearest hit", manyLines, "hit", true, {LineIndex(8192), 0}},
    };
    // With a threshold of 0 every case is searched on a worker, which must decode and count
    // columns exactly as the display does.
    viewer.setSearchedAtOnce(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadAll(viewer, writeFile(dir, QStringLiteral("w.LOG"), c.bytes)));
        if (c.upwards) viewer.setCaret({LineIndex(viewer.lineCount() - 1), 0});
        ASSERT_TRUE(find(viewer, QString::fromUtf8(c.text), false, false, c.upwards));
        // The comparison ignores case because every find here does too.
        EXPECT_EQ(viewer.selectedText().toLower(), QString::fromUtf8(c.text).toLower());
        // The hit's start is the caret column minus the selection's length, since a hit never
        // spans lines.
        const TextPosition start{viewer.caret().line, viewer.caret().column - viewer.selectedText().size()};
        EXPECT_EQ(start, c.hit);
    }
    // Upwards again from there: the hit before, in an earlier piece of lines.
    ASSERT_TRUE(find(viewer, QStringLiteral("hit"), false, false, true));
    EXPECT_EQ(viewer.caret().line, LineIndex(8000));
    ASSERT_TRUE(find(viewer, QStringLiteral("hit"), false, false, true));
    ASSERT_TRUE(find(viewer, QStringLiteral("hit"), false, false, true) == false);
    EXPECT_EQ(viewer.caret().line, LineIndex(100));
}

TEST_F(Viewer, FindOnAWorkerSeesEditedLines)
{
    // The text is loaded and only then is each search sent to a worker, so the worker has to see
    // the edits made below.
    ASSERT_TRUE(loadAll(viewer, writeFile(dir, "e.LOG", "alpha\nbeta\ngamma\n")));
    viewer.setSearchedAtOnce(0);
    // A line typed in after the first: the file's later lines move down one.
    QTest::keyClick(&viewer, Qt::Key_End);
    QTest::keyClick(&viewer, Qt::Key_Return);
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf8("inserted Ω"));
    QApplication::sendEvent(&viewer, &typed);
    viewer.setCaret({});
    ASSERT_TRUE(find(viewer, QStringLiteral("GAMMA")));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(3), 5}));
    viewer.setCaret({});
    // The lower-case search matches the typed capital without case and ends after it, at column
    // 10.
    ASSERT_TRUE(find(viewer, QString::fromUtf8("ω")));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(1), 10}));
    // The file's own text of a line that was edited is not found.
    QTest::keyClick(&viewer, Qt::Key_Down);
    QTest::keyClick(&viewer, Qt::Key_Home);
    QTest::keyClick(&viewer, Qt::Key_Delete);
    viewer.setCaret({});
    EXPECT_FALSE(find(viewer, QStringLiteral("beta")));
    EXPECT_TRUE(find(viewer, QStringLiteral("eta")));
    // The worker finds "eta" where the edit left it, ending at column 3, not in the file's bytes.
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(2), 3}));
}

TEST_F(Viewer, TheWindowAnswersWhileAFindRunsAndEscapeCancelsIt)
{
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += "12/05/14 08:00:00 [LOGON] Server=\"DC1\" User=\"u" + QByteArray::number(i) + "\" Machine=\"PC-7\"\r\n";
    const QString path = dir.filePath(QStringLiteral("big.LOG"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 500 blocks give 500,000 lines before the last one, enough for a decoding search to
        // outlast several loop turns.
        for (int i = 0; i < 500; ++i) f.write(block);
        f.write("the last line\r\n");
    }
    ASSERT_TRUE(viewer.loadFile(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isIndexing(); }, 120000));
    viewer.setSearchedAtOnce(0);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer only ticks while this thread's event loop runs, so three ticks show the window
    // is not blocked by the search.
    timer.start(1);
    QSignalSpy finished(&viewer, &LogViewer::findFinished);
    // A text without ASCII letters: every line is decoded, so the search lasts (an ASCII one is
    // looked for in the raw bytes and ends before the loop has turned).
    const QString absent = QStringLiteral("\u00E9\u00E9\u00E9");
    ASSERT_EQ(viewer.findNext(absent, false, false), LogViewer::FindOutcome::Searching);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3 || !finished.isEmpty(); }, 10000));
    EXPECT_TRUE(finished.isEmpty()) << "the search ended before the window's loop turned";
    EXPECT_GE(ticks, 3);
    // Escape cancels at once: searching has stopped, and exactly one findFinished reports
    // Cancelled by the time the key returns.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isSearching());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.constFirst().at(0).value<LogViewer::FindOutcome>(), LogViewer::FindOutcome::Cancelled);
    EXPECT_FALSE(viewer.hasSelection());

    // Run to its end, it finds the last line.
    ASSERT_TRUE(find(viewer, QStringLiteral("THE LAST LINE")));
    EXPECT_EQ(viewer.caret().line, LineIndex(viewer.lineCount() - 1));

    // A log cut short under a running find: the find ends, the log is read again.
    QSignalSpy reloaded(&viewer, &LogViewer::reloaded);
    viewer.setCaret({});
    ASSERT_EQ(viewer.findNext(absent, false, false), LogViewer::FindOutcome::Searching);
    // Cutting the file to 1000 bytes keeps ten 65-byte lines (650), five 66-byte lines (980) and
    // 20 bytes of a sixteenth line, hence 16 lines once it is read again.
    ASSERT_TRUE(QFile::resize(path, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching() && !reloaded.isEmpty(); }, 20000));
    // The cut ends the running find with any outcome other than Found.
    EXPECT_NE(finished.constLast().at(0).value<LogViewer::FindOutcome>(), LogViewer::FindOutcome::Found);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.isIndexing(); }, 10000));
    EXPECT_EQ(viewer.lineCount(), 16);
}

TEST_F(Viewer, AnExportAskedWhileTheLogIsReadWritesAllOfIt)
{
    QByteArray log;
    for (int i = 0; i < 100000; ++i) log += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    const QString path = writeFile(dir, "large.LOG", log);
    const QString rtf = dir.filePath(QStringLiteral("large.RTF"));
    viewer.setBlockSize(4096);
    QSignalSpy finished(&viewer, &LogViewer::exportFinished);
    ASSERT_TRUE(viewer.loadFile(path));
    ASSERT_TRUE(viewer.isIndexing());
    // The export is accepted while indexing runs, and it waits for the remaining lines instead of
    // writing only those read so far.
    ASSERT_TRUE(viewer.exportRtf(rtf));
    EXPECT_FALSE(viewer.exportRtf(rtf));  // one at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000));
    EXPECT_EQ(finished.constFirst().at(0).value<RtfOutcome>(), RtfOutcome::Written);
    QFile written(rtf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each line of the log becomes one paragraph in the RTF, so the count of paragraph ends equals
    // the line count.
    EXPECT_EQ(written.readAll().count("\\par\n"), 100000);
    written.remove();

    // Escape cancels one that waits; nothing is written.
    ASSERT_TRUE(viewer.loadFile(path));
    // This export waits for indexing to finish, so the Escape below cancels it before anything is
    // written.
    ASSERT_TRUE(viewer.exportRtf(rtf));
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isExporting());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished.constLast().at(0).value<RtfOutcome>(), RtfOutcome::Cancelled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isIndexing(); }, 60000));
    // Even after indexing ends, the cancelled export leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(rtf));
}

TEST_F(Viewer, AFindWhileTheLogIsReadLooksAtTheLinesStillToCome)
{
    QByteArray log;
    for (int i = 0; i < 100000; ++i) log += "12/05/14 [LOGON] User=\"u" + QByteArray::number(i) + "\"\r\n";
    log += "the last line\r\n";
    viewer.setBlockSize(4096);
    ASSERT_TRUE(viewer.loadFile(writeFile(dir, "large.LOG", log)));
    ASSERT_TRUE(viewer.isIndexing());
    // The find is started while lines are still being read and waits for the lines that come
    // later; the last line has index 100000 and is 13 characters long.
    ASSERT_TRUE(find(viewer, QStringLiteral("the last line")));
    EXPECT_EQ(viewer.caret(), (TextPosition{LineIndex(100000), 13}));
    // And the end of the log is the answer for what is not there.
    ASSERT_TRUE(viewer.loadFile(writeFile(dir, "large.LOG", log)));
    // A miss is only given once the whole log has been read, so indexing is over when the find
    // returns.
    EXPECT_FALSE(find(viewer, QStringLiteral("not in it")));
    EXPECT_FALSE(viewer.isIndexing());
}
}  // namespace

int main(int argc, char** argv)
{
    // Test discovery runs this without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is built before the Google Test flags are parsed, so Qt removes its own
    // arguments first.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
