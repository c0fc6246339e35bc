// The history tab beside the viewer, the store search window, the keyboard shortcuts and the
// window's place kept between runs, in the console's main window without a domain.

#include "ConsoleTestSupport.h"
#include "ShownConsole.h"

#include "HistoryView.h"
#include "SummaryPanel.h"
#include "LogTree.h"
#include "MemoFindDialog.h"
#include "UnitFichePrincipale.h"
#include "UnitFicheRecherche.h"
#include "Variables.h"
#include "viewer/LogViewer.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Returns the whole content of the file named by HISTORY_FIXTURE. The tests below read it as a log
// of four sessions over three days and thirteen lines.
QByteArray Fixture()
{
    QFile file(QStringLiteral(HISTORY_FIXTURE));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Counts only the pixels exactly equal to the colour, going over every row and column, so blended
// edge pixels are left out. The thresholds it is compared with are therefore lower bounds. For
// example, a 10×10 image of one colour gives 100.
int CountColour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                ++n;
        }
    }
    return n;
}

} // namespace

class ConsoleHistoryTest : public QObject {
    Q_OBJECT

private:
    // Opens through the member presenter, so each test reads the messages and save requests of
    // this window only, and nothing recorded while it opened.
    std::unique_ptr<TFichePrincipale> open(const TestStore& store, bool french)
    {
        return OpenShownConsole(store, french, presenter);
    }

    // Records the messages and save requests of the window under test. Before a save is triggered,
    // a test sets saveAnswer to the path the save dialog should return.
    RecordingPresenter presenter;
    // Lives as long as the test object, so the place written by the first window in
    // windowPlaceIsRemembered is still there when the second one opens.
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        // The window's place is kept per user: here in a folder of the test's own.
        QVERIFY(config.isValid());
        // initTestCase runs before any other slot, so every window of the run reads and writes its
        // place under this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void historyTabPaintsTheSelectedLog()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"), Fixture());
        store.file(QStringLiteral("COMPUTERS/PC001.LOG"), Fixture());
        auto w = open(store, true);
        // No log entry is chosen yet, so the tabs stay hidden.
        QVERIFY(!w->OngletsJournal->isVisible());
        QCOMPARE(w->OngletsJournal->tabText(0), QStringLiteral("Journal"));
        QCOMPARE(w->OngletsJournal->tabText(1), QStringLiteral("Historique"));

        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("jdupont")));
        QVERIFY(w->OngletsJournal->isVisible());
        QCOMPARE(w->RightPane->currentWidget(), w->MJournal);
        w->OngletsJournal->setCurrentIndex(1);
        QCOMPARE(w->RightPane->currentWidget(), w->HistoriqueJournal);
        // The history may come after the tab shows, so the check is polled until a result is
        // there.
        QTRY_VERIFY(w->HistoriqueJournal->hasResult());
        const History::HistoryModel& model = w->HistoriqueJournal->picture().result->model;
        // The fixture gives four sessions on three separate days.
        QCOMPARE(model.totals.sessions, 4);
        QCOMPARE(model.days.size(), std::size_t(3));

        // What shows: the closed sessions' green bars and the open one's orange.
        const QImage shot = w->HistoriqueJournal->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grab is first converted to RGB32 so that pixelColor compares colours alone. The
        // counts are lower bounds that show each kind of bar was drawn, not their exact size.
        QVERIFY(CountColour(shot, QColor(0, 128, 0)) > 200);
        QVERIFY(CountColour(shot, QColor(230, 120, 0)) > 10);

        // The tab chosen stays chosen for the next entry, whose own history is read.
        w->Arbre->setCurrentItem(Child(w->ComputersNode, QStringLiteral("PC001")));
        QCOMPARE(w->RightPane->currentWidget(), w->HistoriqueJournal);
        QTRY_VERIFY(w->HistoriqueJournal->hasResult());
        QCOMPARE(w->HistoriqueJournal->picture().entry, QStringLiteral("PC001"));
        QCOMPARE(w->HistoriqueJournal->picture().result->model.owner, History::LogOwner::Computer);

        // The history comes from the pass that reads the log for the viewer: one sink per load.
        QCOMPARE(w->LogLineSinks(QString()).size(), std::size_t(1));

        // A log the viewer cannot open says so in its history too.
        presenter.clear();
        // A folder named like a log shows up as the entry X once the users are listed again, but
        // the viewer cannot read it. The one message is the viewer's, and the history marks itself
        // unreadable.
        store.folder(QStringLiteral("USERS/X.LOG"));
        w->ActualiserUtilisateurs();
        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("X")));
        QCOMPARE(presenter.messages.size(), 1);
        QTRY_VERIFY(w->HistoriqueJournal->hasResult());
        QVERIFY(!w->HistoriqueJournal->picture().result->readable);

        // A branch shows its summary; the tabs go, and no pass is asked for a history.
        w->Arbre->setCurrentItem(w->UsersNode);
        // Choosing a branch drops every sink, since neither the viewer nor the history reads a log
        // for it.
        QVERIFY(w->LogLineSinks(QString()).empty());
        QVERIFY(!w->OngletsJournal->isVisible());
        QCOMPARE(w->RightPane->currentWidget(), w->PanelUtilisateurs);
    }

    void historyFollowsAGrowingLog()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"), Fixture());
        auto w = open(store, false);
        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("jdupont")));
        w->OngletsJournal->setCurrentIndex(1);
        QTRY_VERIFY(w->HistoriqueJournal->hasResult());
        QCOMPARE(w->HistoriqueJournal->picture().result->model.totals.sessions, 4);

        // A session written while the log is shown shows without F5, as in the log tab.
        {
            // The block closes the file, so the appended lines are on disk before the test waits
            // on the history.
            QFile log(store.root() + QStringLiteral("USERS/jdupont.LOG"));
            QVERIFY(log.open(QIODevice::Append));
            log.write("### 05/01/2024 ###\r\n"
                      "[LOGON] 05/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC004\" User=\"jdupont\"\r\n"
                      "[LOGOFF] 05/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC004\" User=\"jdupont\"\r\n");
        }
        // One more session and one more day give 5 and 4. The viewer goes from 13 to 16 lines,
        // showing the same growth in both tabs.
        QTRY_COMPARE_WITH_TIMEOUT(w->HistoriqueJournal->picture().result->model.totals.sessions, 5, 10000);
        QCOMPARE(w->HistoriqueJournal->picture().result->model.days.size(), std::size_t(4));
        QCOMPARE(w->MJournal->lineCount(), 16);

        // Grown while the log tab shows: read when the history tab shows again.
        w->OngletsJournal->setCurrentIndex(0);
        {
            QFile log(store.root() + QStringLiteral("USERS/jdupont.LOG"));
            QVERIFY(log.open(QIODevice::Append));
            // A logon with no logoff still counts as a session, so the history goes from 5 to 6
            // once it is read again.
            log.write("[LOGON] 05/01/2024 10:00:00 Server=\"DC1\" Computer=\"PC004\" User=\"jdupont\"\r\n");
        }
        // The viewer picks up the growth first, while the log tab shows; the history reads it only
        // when its tab shows again.
        QTRY_COMPARE_WITH_TIMEOUT(w->MJournal->lineCount(), 17, 10000);
        w->OngletsJournal->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(w->HistoriqueJournal->picture().result->model.totals.sessions, 6, 10000);
    }

    void hourCountsNeverOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("count");
        // least is the smallest number of hour labels the layout must keep. The narrow pane with
        // big counts may keep none.
        QTest::addColumn<int>("least"); // counts shown at least
        QTest::newRow("narrow, big counts") << 420 << qint64(666000) << 0;
        QTest::newRow("default pane, big counts") << 635 << qint64(666000) << 12;
        QTest::newRow("wide, big counts") << 1400 << qint64(666000) << 24;
        QTest::newRow("narrow, small counts") << 420 << qint64(7) << 24;
    }
    // Checks HourLabels alone, outside any window. Every label it returns must be as wide as its
    // text, lie between top and the base line, and overlap no other label.
    void hourCountsNeverOverlap()
    {
        QFETCH(int, width);
        QFETCH(qint64, count);
        QFETCH(int, least);
        QFont small;
        // A 9-pixel font gives metrics that do not depend on the screen.
        small.setPixelSize(9);
        const QFontMetrics metrics(small);
        // Every hour as busy, and every other one a little less, as on a large store.
        std::array<qint64, 24> counts{};
        for (int h = 0; h < 24; ++h)
            counts[std::size_t(h)] = h % 2 ? count : count - count / 10;
        // Labels must lie from row 90 up to row 199.
        const int baseLine = 200, top = 90;
        const auto labels = HistoryPicture::HourLabels(counts, width, baseLine, top, metrics);
        QVERIFY2(int(labels.size()) >= least, qPrintable(QString::number(labels.size())));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QVERIFY(labels[i].box.width() >= metrics.horizontalAdvance(labels[i].text));
            QVERIFY(labels[i].box.top() >= top);
            QVERIFY(labels[i].box.bottom() < baseLine);
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].box.intersects(labels[j].box),
                         qPrintable(QStringLiteral("hours %1 and %2").arg(labels[i].hour).arg(labels[j].hour)));
        }
    }

    void historyExportsToPng_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("request");
        // The strings are, in order, the action text, the dialog title, the filter, the proposed
        // name and the default suffix, as compared below.
        QTest::newRow("fr") << true
                            << QStringList{"Exporter en PNG…", "Enregistrer l'historique au format PNG", "Image PNG|*.PNG",
                                           "Historique_jdupont.PNG", ".PNG"};
        QTest::newRow("en") << false
                            << QStringList{"Export to PNG…", "Save the history in PNG format", "PNG image|*.PNG",
                                           "History_jdupont.PNG", ".PNG"};
    }
    void historyExportsToPng()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, request);
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"), Fixture());
        auto w = open(store, french);
        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("jdupont")));
        w->OngletsJournal->setCurrentIndex(1);
        QTRY_VERIFY(w->HistoriqueJournal->hasResult());

        // The path the presenter hands back when the save dialog is asked for.
        presenter.saveAnswer = store.root() + QStringLiteral("history.PNG");
        QAction* exportItem = w->HistoriqueJournal->exportAction();
        QVERIFY(w->HistoriqueJournal->contextMenu()->actions().contains(exportItem));
        exportItem->trigger();
        QCOMPARE(presenter.saveRequests.size(), 1);
        const auto& asked = presenter.saveRequests.constFirst();
        QCOMPARE((QStringList{exportItem->text(), asked.title, asked.filter, asked.proposedName, asked.defaultSuffix}),
                 request);
        const QImage written(presenter.saveAnswer);
        QVERIFY(!written.isNull());
        // The file holds the picture drawn at the width written, with the height the picture gives
        // for that width.
        QCOMPARE(written.height(), w->HistoriqueJournal->picture().height(written.width()));
        QVERIFY(presenter.messages.isEmpty());

        // A file that cannot be written is said so.
        presenter.saveAnswer = store.root() + QStringLiteral("missing/folder/history.PNG");
        exportItem->trigger();
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.constFirst().kind, ConsoleDialogs::MessageKind::Error);
    }

    void shortcuts()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), "[LOGON] alpha\r\n[LOGOFF] beta\r\n[LOGON] alpha\r\n");
        auto w = open(store, true);
        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("u1")));
        w->Arbre->setFocus();
        QTRY_COMPARE(w->MJournal->lineCount(), 3);

        // F5 on an entry reloads its log; on the root it lists the store again.
        store.file(QStringLiteral("USERS/u1.LOG"), "[LOGON] alpha\r\n[LOGOFF] beta\r\n[LOGON] alpha\r\n[LOGOFF] gamma\r\n");
        QTest::keyClick(w.get(), Qt::Key_F5);
        QTRY_COMPARE(w->MJournal->lineCount(), 4);
        store.file(QStringLiteral("USERS/u2.LOG"));
        // F5 on the root lists the store again, so u2 appears under the users.
        w->Arbre->setCurrentItem(w->DomainNode);
        QTest::keyClick(w.get(), Qt::Key_F5);
        QVERIFY(Child(w->UsersNode, QStringLiteral("u2")));

        // Ctrl+F opens the find dialog from the tree too; F3 finds the next hit.
        w->Arbre->setCurrentItem(Child(w->UsersNode, QStringLiteral("u1")));
        // Reselecting u1 loads its log again, so the test waits for the four lines before finding
        // in them.
        QTRY_COMPARE(w->MJournal->lineCount(), 4);
        w->Arbre->setFocus();
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->MemoFindDialog1->isVisible());
        w->MemoFindDialog1->findText()->setText(QStringLiteral("alpha"));
        w->MemoFindDialog1->hide();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(w->MJournal->caret().line.value, 0);
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(w->MJournal->caret().line.value, 2);

        // Escape anywhere in the window stops a find that runs on a worker.
        w->MJournal->setSearchedAtOnce(0);
        QCOMPARE(w->MJournal->findNext(QStringLiteral("absent"), false, false), LogViewer::FindOutcome::Searching);
        // The key goes to the tree, not the viewer, which shows Escape is handled for the whole
        // window.
        QTest::keyClick(w->Arbre, Qt::Key_Escape);
        QVERIFY(!w->MJournal->isSearching());
        QCOMPARE(w->MJournal->caret().line.value, 2);

        // Ctrl+E exports to RTF; Ctrl+Shift+F opens the store search; Ctrl+Tab shows the history.
        presenter.clear();
        QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(presenter.saveRequests.size(), 1);
        QVERIFY(presenter.saveRequests.constFirst().proposedName.startsWith(QStringLiteral("Journal_u1")));
        // The export must end before the next key, so the test polls until it has.
        QTRY_VERIFY(!w->MJournal->isExporting()); // written on a worker
        // Ctrl+Tab switches to the other tab: the first press shows the history, the second brings
        // back the log.
        QTest::keyClick(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->RightPane->currentWidget(), w->HistoriqueJournal);
        QTest::keyClick(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->RightPane->currentWidget(), w->MJournal);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w->FicheRecherche && w->FicheRecherche->isVisible());
        w->FicheRecherche->close();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        // Ctrl+Q quits.
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        // Ctrl+Q hides the main window.
        QVERIFY(!w->isVisible());
    }

    void windowPlaceIsRemembered()
    {
        TestStore store;
        {
            auto w = open(store, true);
            w->resize(900, 500);
            // Only the first pane's width is checked back: it is set to 300 and read again.
            w->Splitter1->setSizes({300, 594});
            QCOMPARE(w->Splitter1->sizes().constFirst(), 300);
            // Closing writes the place, and the end of the block destroys this window before the
            // second one opens on the same store.
            w->close();
        }
        auto w = open(store, true);
        // The second window reads its size and splitter back from the config folder set in
        // initTestCase.
        QCOMPARE(w->size(), QSize(900, 500));
        QCOMPARE(w->Splitter1->sizes().constFirst(), 300);
    }

    void storeSearchShowsTheWholeTimeOfAnOpenSession()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/ann.LOG"),
                   "### 02/01/2024 ###\r\n"
                   "[LOGON] 02/01/2024 09:47:02 Computer=\"PC042\" User=\"ann\"\r\n");
        auto w = open(store, true);
        w->Rechercherdanslesjournaux1->trigger();
        TFicheRecherche* search = w->FicheRecherche;
        search->CBQuestion->setCurrentIndex(0);
        search->EOrdinateur->setText(QStringLiteral("PC042"));
        search->DTMoment->setDateTime(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
        // The spy is attached before the click, so a searchEnded that comes at once is not missed.
        QSignalSpy ended(search, &TFicheRecherche::searchEnded);
        QTest::mouseClick(search->BtnRechercher, Qt::LeftButton);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(search->LVResultats->topLevelItemCount(), 1);
        // In French an open session's time is followed by "(ouverte)".
        QCOMPARE(search->LVResultats->topLevelItem(0)->text(2), QStringLiteral("09:47:02 (ouverte)"));
        // The column is as wide as its text needs: nothing is cut.
        const int needed = static_cast<QAbstractItemView*>(search->LVResultats)->sizeHintForColumn(2);
        QVERIFY2(search->LVResultats->columnWidth(2) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(search->LVResultats->columnWidth(2)).arg(needed)));
    }

    void storeSearchOpensTheLogAtItsLine()
    {
        TestStore store;
        // At noon on 2 January ann's 08:00 logon on PC042 is still open, in both the computer log
        // and her user log.
        store.file(QStringLiteral("COMPUTERS/PC042.LOG"),
                   "### 02/01/2024 ###\r\n"
                   "[LOGON] 02/01/2024 08:00:00 Computer=\"PC042\" User=\"ann\"\r\n"
                   "[LOGON] 02/01/2024 09:00:00 Computer=\"PC042\" User=\"bob\"\r\n"
                   "[LOGOFF] 02/01/2024 11:00:00 Computer=\"PC042\" User=\"bob\"\r\n");
        store.file(QStringLiteral("USERS/ann.LOG"),
                   "### 01/01/2024 ###\r\n"
                   "[LOGON] 01/01/2024 08:00:00 Computer=\"PC007\" User=\"ann\"\r\n"
                   "[LOGOFF] 01/01/2024 09:00:00 Computer=\"PC007\" User=\"ann\"\r\n"
                   "[LOGON] 02/01/2024 08:00:00 Computer=\"PC042\" User=\"ann\"\r\n");
        auto w = open(store, false);
        QCOMPARE(w->Rechercherdanslesjournaux1->text(), QStringLiteral("Search the logs…"));
        QVERIFY(w->Gnral1->actions().contains(w->Rechercherdanslesjournaux1));
        w->Rechercherdanslesjournaux1->trigger();
        TFicheRecherche* search = w->FicheRecherche;
        QVERIFY(search && search->isVisible());
        QVERIFY(!search->isModal());

        search->CBQuestion->setCurrentIndex(0);
        // The name is typed in lower case, and both logs still match, as the two results show.
        search->EOrdinateur->setText(QStringLiteral("pc042"));
        search->DTMoment->setDateTime(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
        QSignalSpy ended(search, &TFicheRecherche::searchEnded);
        QTest::mouseClick(search->BtnRechercher, Qt::LeftButton);
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(search->BtnRechercher->isEnabled());
        QVERIFY(!search->BtnArreter->isEnabled());
        QCOMPARE(search->LVResultats->topLevelItemCount(), 2);
        QTreeWidgetItem* row = search->LVResultats->topLevelItem(1);
        QCOMPARE((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
                 (QStringList{"Users / ann", "02/01/2024", "08:00:00 (open)", "4"}));

        // Activating the row selects ann in the tree, shows the log tab and selects the whole line
        // of the hit.
        emit search->LVResultats->itemActivated(row, 0);
        QCOMPARE(w->Arbre->currentItem(), Child(w->UsersNode, QStringLiteral("ann")));
        QCOMPARE(w->RightPane->currentWidget(), w->MJournal);
        QTRY_COMPARE(w->MJournal->caret().line.value, 3);
        QCOMPARE(w->MJournal->selectedText(), w->MJournal->lineText(3));

        // A stopped search says so.
        search->CBQuestion->setCurrentIndex(2);
        // The stop comes right after the start, so the search may already have finished. The
        // status text is checked only when the answer says it was cancelled.
        QTest::mouseClick(search->BtnRechercher, Qt::LeftButton);
        search->BtnArreterClick();
        QTRY_COMPARE(ended.size(), 2);
        const auto answer = ended.at(1).at(0).value<StoreSearch::Answer>();
        if (answer.outcome == StoreSearch::Outcome::Cancelled)
            QVERIFY(search->LEtat->text().startsWith(QStringLiteral("Search stopped")));
    }
};

// QTEST_MAIN provides main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ConsoleHistoryTest)
#include "ConsoleHistoryTest.moc"
