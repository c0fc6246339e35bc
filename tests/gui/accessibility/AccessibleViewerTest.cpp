// The log viewer as assistive technology reads it: the whole text line by line, the caret
// and the selection as character offsets, and the caret moved from outside.

#include "viewer/LogViewer.h"
#include "viewer/LogViewerAccessible.h"

#include <QAccessible>
#include <QFile>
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
