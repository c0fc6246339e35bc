// The matches pane under the log viewer, in the console's main window without a domain: what
// it lists and counts, jumping to a line, stepping with F3, a bad pattern, Stop, and a log
// that grows while shown.

#include "ConsoleTestSupport.h"
#include "ShownConsole.h"

#include "LogTree.h"
#include "MatchesPane.h"
#include "MemoFindDialog.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "matches/MatchedLinesSearch.h"
#include "viewer/LineMatching.h"
#include "viewer/LogViewer.h"


#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Lines 1 to 5 of the log the option cases read.
const QByteArray kLog = "[LOGON] alpha Server=\"DC1\"\r\n"
                        "[LOGOFF] Alphabet\r\n"
                        "[LOGON] ALPHA beta\r\n"
                        "rien\r\n"
                        "alpha_x alpha\r\n";

QList<qsizetype> ListedLines(MatchesPane* pane)
{
    QList<qsizetype> lines;
    const MatchedLines* list = pane->lineSearch()->lines();
    for (qsizetype row = 0; row < list->size(); ++row)
        lines.append(list->lineAt(row) + 1);
    return lines;
}

QString Count(bool french, qsizetype n)
{
    if (french)
        return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"));
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

void Append(const TestStore& store, const QString& relativePath, const QByteArray& bytes)
{
    QFile log(store.root() + relativePath);
    QVERIFY(log.open(QIODevice::Append));
    log.write(bytes);
}

} // namespace

class MatchesPaneTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFichePrincipale> open(const TestStore& store, bool french)
    {
        return OpenShownConsole(store, french, presenter);
    }

    // Shows the entry's log, read to its end.
    static void showLog(TFichePrincipale* w, const QString& user)
    {
        w->Arbre->setCurrentItem(Child(w->UsersNode, user));
        QTRY_VERIFY(w->MJournal->lineCount() > 0);
        QTRY_VERIFY(!w->MJournal->isIndexing());
    }

    // Types the query into the pane (opened by its key) and searches it to the end.
    static void searchFor(TFichePrincipale* w, const QString& text, bool regex = false, bool matchCase = false,
                          bool wholeWord = false)
    {
        QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        MatchesPane* pane = w->Occurrences1;
        QVERIFY(pane->isVisible());
        QCOMPARE(QApplication::focusWidget(), pane->textField());
        pane->regex()->setChecked(regex);
        pane->matchCase()->setChecked(matchCase);
        pane->wholeWord()->setChecked(wholeWord);
        pane->textField()->clear();
        QTest::keyClicks(pane->textField(), text);
        QTest::keyClick(pane->textField(), Qt::Key_Return);
        QTRY_VERIFY(!pane->lineSearch()->isSearching());
    }

    RecordingPresenter presenter;
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void listsAndCounts_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QList<qsizetype>>("lines");
        struct Case {
            const char* name;
            const char* text;
            bool regex, matchCase, wholeWord;
            QList<qsizetype> lines;
        };
        const Case cases[] = {
            {"text", "alpha", false, false, false, {1, 2, 3, 5}},
            {"case", "alpha", false, true, false, {1, 5}},
            {"whole word", "alpha", false, false, true, {1, 3, 5}},
            {"pattern", "^\\[LOG(ON|OFF)\\]", true, false, false, {1, 2, 3}},
            {"pattern, case, whole word", "al.ha", true, true, true, {1, 5}},
            {"one line", "rien", false, false, false, {4}},
            {"none", "zzz", false, false, false, {}},
        };
        for (bool french : {true, false}) {
            for (const Case& c : cases) {
                QTest::addRow("%s %s", french ? "fr" : "en", c.name)
                    << french << QString::fromUtf8(c.text) << c.regex << c.matchCase << c.wholeWord << c.lines;
            }
        }
    }
    void listsAndCounts()
    {
        QFETCH(bool, french);
        QFETCH(QString, text);
        QFETCH(bool, regex);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(QList<qsizetype>, lines);
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, french);
        showLog(w.get(), QStringLiteral("u1"));
        searchFor(w.get(), text, regex, matchCase, wholeWord);
        MatchesPane* pane = w->Occurrences1;
        QCOMPARE(ListedLines(pane), lines);
        QCOMPARE(pane->countLabel()->text(), Count(french, lines.size()));
        QVERIFY(pane->statusLabel()->text().isEmpty());
        // Each row: the line number as the gutter shows it, and the line's text.
        const QAbstractItemModel* model = pane->list()->model();
        QCOMPARE(model->rowCount(), int(lines.size()));
        for (int row = 0; row < lines.size(); ++row) {
            QCOMPARE(model->index(row, 0).data().toString(), QString::number(lines[row]));
            QCOMPARE(model->index(row, 1).data().toString(), w->MJournal->lineText(int(lines[row] - 1)));
        }
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), french ? QStringLiteral("Ligne") : QStringLiteral("Line"));
        // Every occurrence on screen is marked in the viewer with the same query.
        QVERIFY(w->MJournal->marks());
        QCOMPARE(w->MJournal->marks()->query().text, text);
    }

    void captionsAndFindDialogButton_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("fr") << true << QStringLiteral("&Toutes les occurrences") << QStringLiteral("Toutes les occurrences");
        QTest::newRow("en") << false << QStringLiteral("&All matches") << QStringLiteral("All matches");
    }
    void captionsAndFindDialogButton()
    {
        QFETCH(bool, french);
        QFETCH(QString, button);
        QFETCH(QString, title);
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, french);
        showLog(w.get(), QStringLiteral("u1"));
        QVERIFY(!w->Occurrences1->isVisible());
        QVERIFY(w->Occurrences1->findChild<QLabel*>() != nullptr);
        QCOMPARE(w->Occurrences1->findChildren<QLabel*>().constFirst()->text(), title);

        // The find dialog's button lists every line with the dialog's text and options.
        w->MenuItem1Click();
        auto* all = w->MemoFindDialog1->findChild<QPushButton*>(QStringLiteral("allMatches"));
        QVERIFY(all);
        QCOMPARE(all->text(), button);
        w->MemoFindDialog1->findText()->setText(QStringLiteral("alpha"));
        w->MemoFindDialog1->findChild<QCheckBox*>()->setChecked(true); // match case
        all->click();
        QVERIFY(!w->MemoFindDialog1->isVisible());
        QVERIFY(w->Occurrences1->isVisible());
        QTRY_VERIFY(!w->Occurrences1->lineSearch()->isSearching());
        QCOMPARE(ListedLines(w->Occurrences1), (QList<qsizetype>{1, 5}));
        QVERIFY(w->Occurrences1->matchCase()->isChecked());
        QVERIFY(!w->Occurrences1->regex()->isChecked());

        // The pane shows only under the viewer: not under a branch's summary.
        w->Arbre->setCurrentItem(w->UsersNode);
        QVERIFY(!w->Occurrences1->isVisible());
        showLog(w.get(), QStringLiteral("u1"));
        QVERIFY(w->Occurrences1->isVisible());
        // Another log (here the same one read again) is searched again with the same query.
        QTRY_COMPARE(ListedLines(w->Occurrences1), (QList<qsizetype>{1, 5}));
    }

    void enterAndDoubleClickShowTheLine()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, true);
        showLog(w.get(), QStringLiteral("u1"));
        searchFor(w.get(), QStringLiteral("alpha"), false, false, true);
        QTreeView* list = w->Occurrences1->list();
        QCOMPARE(ListedLines(w->Occurrences1), (QList<qsizetype>{1, 3, 5}));

        // Enter on the third row: line 5, its first whole-word hit selected.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->MJournal->anchor(), (TextPosition{LineIndex(4), 8}));
        QCOMPARE(w->MJournal->caret(), (TextPosition{LineIndex(4), 13}));
        QCOMPARE(w->MJournal->selectedText(), QStringLiteral("alpha"));

        // A double-click on the second row: line 3.
        const QRect cell = list->visualRect(list->model()->index(1, 1));
        // As a user's: the press of the first click, then the double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w->MJournal->caret().line.value, 2);
        QCOMPARE(w->MJournal->selectedText(), QStringLiteral("ALPHA"));
    }

    void f3StepsThroughTheLines()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, false);
        showLog(w.get(), QStringLiteral("u1"));
        searchFor(w.get(), QStringLiteral("alpha"), false, true, false); // lines 1 and 5
        w->MJournal->setCaret({LineIndex(1), 0});

        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(w->MJournal->caret().line.value, 4);
        // Past the last one F3 stays there.
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(w->MJournal->caret().line.value, 4);
        QTest::keyClick(w.get(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->MJournal->caret().line.value, 0);
        QCOMPARE(w->Occurrences1->list()->currentIndex().row(), 0);
        QTest::keyClick(w.get(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->MJournal->caret().line.value, 0);
        QVERIFY(w->MemoFindDialog1->isHidden());

        // Escape closes the pane and its marks go; F3 is the find dialog's again: with no
        // text it opens the dialog, with a missing one it says so.
        QTest::keyClick(w->Occurrences1->list(), Qt::Key_Escape);
        QVERIFY(!w->Occurrences1->isVisible());
        QVERIFY(!w->MJournal->marks());
        QTest::keyClick(w.get(), Qt::Key_F3);
        QVERIFY(w->MemoFindDialog1->isVisible());
        w->MemoFindDialog1->findText()->setText(QStringLiteral("zzz"));
        w->MemoFindDialog1->hide();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("Finished searching the document.The search item was not found.")});
    }

    void badPatternSaysWhy_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("fr") << true << QStringLiteral("Motif incorrect : ");
        QTest::newRow("en") << false << QStringLiteral("Bad pattern : ");
    }
    void badPatternSaysWhy()
    {
        QFETCH(bool, french);
        QFETCH(QString, prefix);
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, french);
        showLog(w.get(), QStringLiteral("u1"));
        searchFor(w.get(), QStringLiteral("alpha"));
        QCOMPARE(ListedLines(w->Occurrences1).size(), 4);

        searchFor(w.get(), QStringLiteral("(alpha"), true);
        QString why;
        QVERIFY(!LineMatcher::compile({QStringLiteral("(alpha"), true}, &why));
        QVERIFY(!why.isEmpty());
        MatchesPane* pane = w->Occurrences1;
        QCOMPARE(pane->statusLabel()->text(), prefix + why);
        QVERIFY(pane->statusLabel()->isVisible());
        QCOMPARE(pane->countLabel()->text(), Count(french, 0));
        QVERIFY(!w->MJournal->marks());
        // No lines to step through: F3 goes on to the find dialog.
        QVERIFY(!pane->isStepping());

        // Fixed, the message goes.
        searchFor(w.get(), QStringLiteral("(alpha)"), true);
        QVERIFY(pane->statusLabel()->text().isEmpty());
        QCOMPARE(ListedLines(pane).size(), 4);
    }

    void stopEndsTheSearch_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("stopped");
        QTest::newRow("fr") << true << QStringLiteral("Recherche arrêtée");
        QTest::newRow("en") << false << QStringLiteral("Search stopped");
    }
    void stopEndsTheSearch()
    {
        QFETCH(bool, french);
        QFETCH(QString, stopped);
        constexpr int kLines = 20000;
        QByteArray log;
        for (int i = 0; i < kLines; ++i)
            log += "[LOGON] line " + QByteArray::number(i) + " alpha\r\n";
        TestStore store;
        store.file(QStringLiteral("USERS/big.LOG"), log);
        auto w = open(store, french);
        showLog(w.get(), QStringLiteral("big"));
        MatchesPane* pane = w->Occurrences1;
        // Stopped before the window takes its next event: the worker's lines, found or not by
        // then, never reach the list.
        pane->open({QStringLiteral("alpha")});
        QVERIFY(pane->lineSearch()->isSearching());
        QVERIFY(pane->stopButton()->isEnabled());
        pane->stopButton()->click();
        QVERIFY(!pane->lineSearch()->isSearching());
        QVERIFY(!pane->stopButton()->isEnabled());
        QCOMPARE(pane->statusLabel()->text(), stopped);
        QTest::qWait(200);
        QCOMPARE(pane->lineSearch()->lines()->size(), qsizetype(0));
        QCOMPARE(pane->countLabel()->text(), Count(french, 0));

        // Searched again: every line.
        QTest::mouseClick(pane->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(pane->lineSearch()->lines()->size(), qsizetype(kLines));
        QTRY_VERIFY(!pane->lineSearch()->isSearching());
        QCOMPARE(pane->countLabel()->text(), Count(french, kLines));
        QVERIFY(pane->statusLabel()->text().isEmpty());
    }

    void followsAGrowingLog()
    {
        const QString path = QStringLiteral("USERS/u1.LOG");
        TestStore store;
        store.file(path, kLog);
        auto w = open(store, true);
        showLog(w.get(), QStringLiteral("u1"));
        searchFor(w.get(), QStringLiteral("alpha"));
        MatchesPane* pane = w->Occurrences1;
        QCOMPARE(ListedLines(pane), (QList<qsizetype>{1, 2, 3, 5}));
        // Only the new lines are searched: the rows found before stay, none is listed again.
        QSignalSpy resets(pane->lineSearch()->lines(), &QAbstractItemModel::modelReset);
        QSignalSpy removals(pane->lineSearch()->lines(), &QAbstractItemModel::rowsRemoved);

        Append(store, path, "[LOGON] alpha again\r\nnothing\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(ListedLines(pane), (QList<qsizetype>{1, 2, 3, 5, 6}), 10000);
        QCOMPARE(pane->countLabel()->text(), QStringLiteral("5 lignes"));

        // A line written in two goes: listed once, when its text matches.
        Append(store, path, "[LOGOFF] al");
        QTRY_COMPARE_WITH_TIMEOUT(w->MJournal->lineCount(), 8, 10000);
        Append(store, path, "pha\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w->MJournal->lineText(7), QStringLiteral("[LOGOFF] alpha"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ListedLines(pane), (QList<qsizetype>{1, 2, 3, 5, 6, 8}), 10000);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        // A matching line that gets more of its text is still listed once.
        Append(store, path, "[LOGON] alpha");
        QTRY_COMPARE_WITH_TIMEOUT(ListedLines(pane), (QList<qsizetype>{1, 2, 3, 5, 6, 8, 9}), 10000);
        Append(store, path, " more\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w->MJournal->lineText(8), QStringLiteral("[LOGON] alpha more"), 10000);
        QTest::qWait(100);
        QCOMPARE(ListedLines(pane), (QList<qsizetype>{1, 2, 3, 5, 6, 8, 9}));

        // Stopped: lines that come later are left out.
        pane->stop();
        Append(store, path, "alpha late\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w->MJournal->lineCount(), 10, 10000);
        QTest::qWait(50);
        QCOMPARE(ListedLines(pane).size(), 7);
    }

    void marksShowOnScreen()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), kLog);
        auto w = open(store, true);
        showLog(w.get(), QStringLiteral("u1"));
        // The viewer without its caret, at the size it has under the open pane.
        searchFor(w.get(), QStringLiteral("zzz"));
        w->Arbre->setFocus();
        const QImage plain = w->MJournal->viewport()->grab().toImage();
        searchFor(w.get(), QStringLiteral("alpha"));
        w->Arbre->setFocus();
        const QImage marked = w->MJournal->viewport()->grab().toImage();
        QVERIFY(marked != plain);
        // Only the hits change: the line without one looks the same.
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(8);
        font.setStyleHint(QFont::TypeWriter);
        const int lineHeight = qCeil(QFontMetricsF(font, w->MJournal->viewport()).lineSpacing());
        const QRect noHit(0, 3 * lineHeight + 1, plain.width(), lineHeight - 2);
        QCOMPARE(marked.copy(noHit), plain.copy(noHit));
        const QRect hit(0, 1, plain.width(), lineHeight - 2);
        QVERIFY(marked.copy(hit) != plain.copy(hit));
        searchFor(w.get(), QStringLiteral("zzz"));
        w->Arbre->setFocus();
        QCOMPARE(w->MJournal->viewport()->grab().toImage(), plain);
    }
};

QTEST_MAIN(MatchesPaneTest)
#include "MatchesPaneTest.moc"
