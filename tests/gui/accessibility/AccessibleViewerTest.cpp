// The log viewer as assistive technology reads it: the whole text line by line, the caret
// and the selection as character offsets, and the caret moved from outside.

#include "viewer/LogViewer.h"
#include "viewer/LogViewerAccessible.h"

#include <QAccessible>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

class AccessibleViewerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString writeLog(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("jdupont.LOG"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

private slots:
    void initTestCase() { QAccessible::installFactory(LogViewerAccessible::Factory); }

    void readsTheTextAndTheCaret()
    {
        LogViewer viewer;
        viewer.setAccessibleName(QStringLiteral("Log"));
        // windows-1252 bytes, CR LF line ends, no line end after the last line.
        QVERIFY(viewer.loadFile(writeLog("[LOGON] Zo\xe9\r\n\r\n[LOGOFF] fin")));
        QTRY_VERIFY(!viewer.isIndexing()); // the log is read in the background
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&viewer);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Log"));
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);

        const QString whole = QStringLiteral("[LOGON] Zoé\n\n[LOGOFF] fin");
        QCOMPARE(text->characterCount(), int(whole.size()));
        QCOMPARE(text->text(0, text->characterCount()), whole);
        QCOMPARE(face->text(QAccessible::Value), whole);
        QCOMPARE(text->text(8, 16), QStringLiteral("Zoé\n\n[LO"));
        QCOMPARE(text->cursorPosition(), 0);

        // The caret, both ways.
        viewer.setCaret(TextPosition{LineIndex(2), 3});
        QCOMPARE(text->cursorPosition(), 13 + 3);
        text->setCursorPosition(12);
        QCOMPARE(viewer.caret(), (TextPosition{LineIndex(1), 0}));
        text->setCursorPosition(100000); // past the end: the end
        QCOMPARE(text->cursorPosition(), int(whole.size()));

        // Selections, made in the viewer in either direction or from outside.
        QCOMPARE(text->selectionCount(), 0);
        viewer.setCaret(TextPosition{LineIndex(0), 1});
        viewer.setCaret(TextPosition{LineIndex(0), 6}, true);
        int start = -1, end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(1, 6));
        text->setSelection(0, 14, 20);
        QCOMPARE(viewer.selectedText(), QStringLiteral("LOGOFF"));
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(14, 20));
    }

    void aHugeLogIsReadThroughABoundedWindow()
    {
        // Far more text than one call may go through: each call sees a window of it, the
        // caret's line, the lines on screen and the selection exact within it.
        constexpr int kLines = 300000;
        QByteArray log;
        log.reserve(kLines * 48);
        for (int i = 0; i < kLines; ++i)
            log += QByteArray("[LOGON] 02/01/2024 08:00:00 User=\"u") + QByteArray::number(i).rightJustified(6, '0')
                   + "\"\r\n";
        LogViewer viewer;
        viewer.resize(600, 300);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.loadFile(writeLog(log)));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.isIndexing(), 30000);
        QCOMPARE(viewer.lineCount(), kLines);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&viewer)->textInterface();
        const int bound = int(LogViewerAccessible::MostCharacters + 2 * LogViewerAccessible::MostLines);

        QVERIFY(text->characterCount() <= bound);
        QCOMPARE(text->cursorPosition(), 0);
        QCOMPARE(text->text(0, 40), viewer.lineText(0).left(40));

        // Far down the log.
        const int line = 250000;
        viewer.setCaret(TextPosition{LineIndex(line), 3});
        QVERIFY(text->characterCount() <= bound);
        const int at = text->cursorPosition();
        const QString caretLine = viewer.lineText(line);
        QCOMPARE(text->text(at - 3, at - 3 + int(caretLine.size())), caretLine);
        const QString shown = text->text(0, text->characterCount());
        QCOMPARE(shown.size(), text->characterCount());
        QCOMPARE(shown.mid(at - 3, caretLine.size()), caretLine);
        const int top = viewer.verticalScrollBar()->value();
        for (int l = top; l < top + viewer.verticalScrollBar()->pageStep() && l < kLines; ++l)
            QVERIFY2(shown.contains(viewer.lineText(l)), qPrintable(QString::number(l)));
        // The caret moved from outside, within the window.
        text->setCursorPosition(at + 5);
        QCOMPARE(viewer.caret(), (TextPosition{LineIndex(line), 8}));

        // A selection made outside: its ends are exact.
        text->setSelection(0, at - 3, at + 5);
        QCOMPARE(viewer.selectedText(), caretLine.left(8));
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(at - 3, at + 5));

        // The whole log selected: the selection runs over the window's whole text.
        viewer.selectAll();
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(end, text->characterCount());
        QVERIFY(text->characterCount() <= bound);
        QCOMPARE(text->text(end - 10, end), viewer.lineText(kLines - 1).right(10));
    }

    void followsTypingAndReloads()
    {
        LogViewer viewer;
        QVERIFY(viewer.loadFile(writeLog("ab\r\ncd")));
        QTRY_VERIFY(!viewer.isIndexing()); // the log is read in the background
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&viewer)->textInterface();
        QCOMPARE(text->characterCount(), 5);
        // Typing in the caret's line moves every later offset.
        viewer.setCaret(TextPosition{LineIndex(0), 1});
        QTest::keyClicks(&viewer, QStringLiteral("XYZ"));
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("aXYZb\ncd"));
        QCOMPARE(text->cursorPosition(), 4);
        // A reload with another number of lines.
        QVERIFY(viewer.loadFile(writeLog("1\r\n2\r\n3\r\n")));
        QTRY_VERIFY(!viewer.isIndexing()); // the log is read in the background
        QCOMPARE(text->characterCount(), int(viewer.lineCount()) * 2 - 1);
        viewer.clearText();
        QCOMPARE(text->characterCount(), 0);
        QCOMPARE(text->text(0, 10), QString());
    }
};

QTEST_MAIN(AccessibleViewerTest)
#include "AccessibleViewerTest.moc"
