// The console's main window without a domain: discovery messages, captions of
// both languages, the log store tree and its commands, the right pane, and the
// smaller commands (about box, find, RTF export, archive).

#include "ConsoleTestSupport.h"

#include "LogTree.h"
#include "MemoFindDialog.h"
#include "StatusPanel.h"
#include "SummaryPanel.h"
#include "UnitFicheAPropos.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "logic/LogStore.h"
#include "viewer/LineSink.h"
#include "viewer/LogViewer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <new>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Collects the column-0 texts of a node's direct children in tree order, and returns an empty list
// for a leaf. The tree tests compare whole listings with it, so the order is part of what they
// check.
QStringList ChildTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.append(node->child(i)->text(0));
    return texts;
}

// The store the tree tests read: names of every kind the listing must take.
void FillStandardStore(TestStore& store)
{
    // Covers two names that differ only in case, a full stop inside the base name, an empty and a
    // hidden base name, a non-ASCII first letter, files not ending in .LOG, and a mixed-case
    // extension under COMPUTERS.
    for (const char* name : {"USERS/JDUPONT.LOG", "USERS/jdupont.log", "USERS/a.b.LOG", "USERS/.LOG",
                             "USERS/.hidden.LOG", "USERS/Émile.LOG", "USERS/notes.txt", "USERS/b.LOG.txt",
                             "COMPUTERS/PC002.LOG", "COMPUTERS/pc001.Log"})
        store.file(QString::fromUtf8(name));
    // A folder whose name ends in .LOG; the tree tests expect it listed as the entry "X", like a
    // log file.
    store.folder(QStringLiteral("USERS/X.LOG"));
    // THIN-CLIENTS is missing: an empty branch, no message.
}

} // namespace

// The presenter member is built with the test object, so it is installed for every test. The tests
// that need the screen's own dialogs install nullptr and then put this presenter back.
class ConsoleWindowTest : public QObject {
    Q_OBJECT

private:
    // Writes the global language flag before constructing the window, and clears the presenter so
    // that only this window's messages count. The window is not shown, so a test that needs domain
    // discovery calls show() itself.
    std::unique_ptr<TFichePrincipale> open(const TestStore& store, bool french)
    {
        Variables::FrenchMode = french;
        presenter.clear();
        auto window = std::make_unique<TFichePrincipale>(store.root());
        return window;
    }

    RecordingPresenter presenter;

private slots:
    // Each row pairs a message kind with the French title and the QMessageBox icon expected on
    // screen.
    void screenMessageBoxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << true << QStringLiteral("Erreur") << int(QMessageBox::Critical);
        QTest::newRow("information") << false << QStringLiteral("Informations") << int(QMessageBox::Information);
    }
    void screenMessageBoxes()
    {
        // The screen's own presenter: modal, its kind's icon and title, one OK.
        QFETCH(bool, error);
        QFETCH(QString, title);
        QFETCH(int, icon);
        // With nullptr installed, ShowError and ShowInformation below are expected to open a real
        // QMessageBox, which the timer inspects.
        ConsoleDialogs::Install(nullptr);
        QString seenTitle, seenText;
        int seenIcon = -1;
        Qt::TextFormat seenFormat = Qt::AutoText;
        QStringList buttons;
        bool modal = false;
        // A zero-delay timer fires inside the box's own modal event loop, the only point where the
        // box can be reached. It records what it sees and accepts the box so the call below
        // returns. If no QMessageBox is active, nothing is recorded and the comparisons fail.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenFormat = box->textFormat();
            seenIcon = int(box->icon());
            modal = box->isModal();
            for (QAbstractButton* button : box->buttons())
                buttons.append(button->text());
            box->accept();
        });
        // A name with markup in it is shown as written, not rendered.
        const QString text = QStringLiteral("<b>USERS/<a href=\"file:///x\">x</a>.LOG</b> !");
        if (error)
            ConsoleDialogs::ShowError(nullptr, text);
        else
            ConsoleDialogs::ShowInformation(nullptr, text);
        // The recording presenter is reinstalled before any QCOMPARE: a failing compare returns at
        // once and would otherwise leave the screen presenter in place for every later test.
        ConsoleDialogs::Install(&presenter);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, text);
        // Plain text is what keeps the tags in the message shown literally instead of rendered as
        // bold text and a link.
        QCOMPARE(seenFormat, Qt::PlainText);
        QCOMPARE(seenIcon, icon);
        QVERIFY(modal);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }

    // The PDC and DNS messages of each language; the English ones keep the space before the
    // exclamation mark, as the program writes them.
    void discoveryWithoutDomain_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("pdcMessage");
        QTest::addColumn<QString>("dnsMessage");
        QTest::newRow("fr") << true << QStringLiteral("Impossible de trouver le PDC !")
                            << QStringLiteral("Impossible de trouver le domaine DNS !");
        QTest::newRow("en") << false << QStringLiteral("Impossible to find the PDC !")
                            << QStringLiteral("Impossible to find the DNS domain !");
    }
    void discoveryWithoutDomain()
    {
        QFETCH(bool, french);
        QFETCH(QString, pdcMessage);
        QFETCH(QString, dnsMessage);
        TestStore store;
        auto window = open(store, french);
        // The window shows at once; discovery's messages come after it.
        QSignalSpy discovered(window.get(), &TFichePrincipale::domainDiscovered);
        window->show();
        QVERIFY(window->isVisible());
        // Waits up to 120000 ms, because all the discovery attempts run before the signal comes.
        QVERIFY(discovered.wait(120000));

        // Six attempts, each without a controller, then the DNS message with
        // the reason of the last attempt, in the user's language.
        const QStringList texts = presenter.texts();
        // 7 is the six PDC messages plus the single DNS message that ends the discovery.
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts.mid(0, 6), QStringList(6, pdcMessage));
        QVERIFY2(texts[6].startsWith(dnsMessage + QLatin1Char('\n')), qPrintable(texts[6]));
        // section(…, 1) keeps everything after the first newline: the reason line of the last
        // attempt, with its code.
        QCOMPARE(texts[6].section(QLatin1Char('\n'), 1),
                 french ? QStringLiteral("Le domaine est inconnu ou injoignable. (Code : 0x0000054B)")
                        : QStringLiteral("The domain is not known or cannot be reached. (Code : 0x0000054B)"));
        for (const auto& message : presenter.messages)
            QCOMPARE(message.kind, ConsoleDialogs::MessageKind::Error);

        // Without a domain, the PDC name, the domain node's caption and panel 2's text stay empty.
        QCOMPARE(Variables::PdcName, QString());
        QCOMPARE(window->DomainNode->text(0), QString());
        // Status images are compared as the plain numbers the panels hold.
        QCOMPARE(window->StatusPanels[2]->text(), QString());
        QCOMPARE(window->StatusPanels[2]->image(), 3);
        QCOMPARE(window->StatusPanels[1]->text(), Variables::LocalComputer);
        QCOMPARE(window->StatusPanels[1]->image(), 2);
        QCOMPARE(window->StatusPanels[3]->text(), QString());
        QCOMPARE(window->StatusPanels[3]->image(), -1);
        // Without a domain ticket the account is the computer's own.
        QCOMPARE(window->StatusPanels[0]->image(),
                 !Variables::LocalComputer.isEmpty() && Variables::CurrentUser.contains(Variables::LocalComputer)
                     ? 1
                     : 0);
        // The tooltip joins user and local computer with " : " and ends on an empty domain part
        // after the last separator.
        QCOMPARE(window->statusBar()->toolTip(),
                 Variables::CurrentUser + QStringLiteral(" : ") + Variables::LocalComputer + QStringLiteral(" : "));
        // Only the title's fixed prefix is checked; what follows the opening parenthesis may vary.
        QVERIFY(window->windowTitle().startsWith(QStringLiteral(":: Vesk Log Sessions :: V1.5 :: (")));
    }

    void captions_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QString>("notFound");
        // Each branch list is in alphabetical order of its own language, so the two rows expect
        // different branch orders.
        QTest::newRow("fr") << true
                            << QStringList{"&Général", "Act&ualiser tout", "&Placer un raccourci sur le bureau",
                                           "Archiver les journaux", "&Quitter", "Aide", "A propos ...",
                                           "Informations", "Act&ualiser", "Actualiser tout", "Chercher",
                                           "Exporter en format RTF"}
                            << QStringList{"Clients légers", "Ordinateurs", "Utilisateurs"}
                            << QStringLiteral("Recherche terminée. L'élément recherché n'a pas été trouvé.");
        QTest::newRow("en") << false
                            << QStringList{"&General", "&Update all", "&Place a shortcut on desktop", "Backup logs",
                                           "&Quit", "Help", "About ...", "Informations", "Update", "Update all",
                                           "Find", "Export to RTF format"}
                            << QStringList{"Computers", "Thin client", "Users"}
                            << QStringLiteral("Finished searching the document.The search item was not found.");
    }
    void captions()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, branches);
        QFETCH(QString, notFound);
        TestStore store;
        auto w = open(store, french);
        // The order of shown matches the order of each row's captions; the ampersands are mnemonic
        // markers and are compared as written.
        const QStringList shown{w->Gnral1->title(),
                                w->Ractualiser1->text(),
                                w->Placerunraccourcisurlebureau1->text(),
                                w->Archiverlesjournaux1->text(),
                                w->Quitter1->text(),
                                w->Aide1->title(),
                                w->Apropos1->text(),
                                w->Informatons1->text(),
                                w->Actualiser1->text(),
                                w->Actualiser2->text(),
                                w->MenuItem1->text(),
                                w->ExporterenformatRTF1->text()};
        QCOMPARE(shown, captions);
        // The find command keeps Ctrl+F in both languages.
        QCOMPARE(w->MenuItem1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(ChildTexts(w->DomainNode), branches);
        QCOMPARE(w->MemoFindDialog1->NotFoundMessage, notFound);
    }

    void treeAfterMainMenuRefresh()
    {
        TestStore store;
        FillStandardStore(store);
        // The listing is checked right after construction, with no show() or refresh call, so the
        // constructor alone must fill the tree.
        auto w = open(store, true);
        // Locale collation (É among the E's), case-sensitive (jdupont and
        // JDUPONT both kept), whatever order the folder gave.
        QCOMPARE(ChildTexts(w->UsersNode), (QStringList{"", ".hidden", "a.b", "Émile", "jdupont", "JDUPONT", "X"}));
        // "pc001.Log" shows as "pc001", ahead of "PC002" despite its lower-case letters.
        QCOMPARE(ChildTexts(w->ComputersNode), (QStringList{"pc001", "PC002"}));
        // The missing THIN-CLIENTS folder gives an empty branch; the presenter stays silent about
        // it.
        QCOMPARE(w->ThinClientsNode->childCount(), 0);
        QVERIFY(w->DomainNode->isExpanded());
        for (QTreeWidgetItem* branch : {w->ComputersNode, w->UsersNode, w->ThinClientsNode})
            QVERIFY(!branch->isExpanded());
        // Each node's image index is checked as a number: the root, the three branches, and the
        // first entry of two of them.
        QCOMPARE(TFichePrincipale::ImageIndex(w->DomainNode), 0);
        QCOMPARE(TFichePrincipale::ImageIndex(w->ComputersNode), 1);
        QCOMPARE(TFichePrincipale::ImageIndex(w->UsersNode), 2);
        QCOMPARE(TFichePrincipale::ImageIndex(w->ThinClientsNode), 5);
        QCOMPARE(TFichePrincipale::ImageIndex(w->UsersNode->child(0)), 4);
        QCOMPARE(TFichePrincipale::ImageIndex(w->ComputersNode->child(0)), 3);

        // A file added meanwhile shows after the main menu's refresh, sorted.
        store.file(QStringLiteral("THIN-CLIENTS/tc01.LOG"));
        store.file(QStringLiteral("USERS/b.LOG"));
        w->Ractualiser1Click();
        // The new entry "b" must land between "a.b" and "Émile", not at the end.
        QCOMPARE(ChildTexts(w->UsersNode),
                 (QStringList{"", ".hidden", "a.b", "b", "Émile", "jdupont", "JDUPONT", "X"}));
        QCOMPARE(ChildTexts(w->ThinClientsNode), QStringList{"tc01"});
    }

    void listingOrderAfterTreeMenuUpdateAll()
    {
        TestStore store;
        // The names are given in no order and with mixed case, so any sorting the tree did itself
        // would show against the folder's own order.
        for (const char* name : {"zeta", "Alpha", "mike", "bravo", "Yankee", "echo", "delta"})
            store.file(QStringLiteral("USERS/%1.LOG").arg(QLatin1String(name)));
        auto w = open(store, false);
        // The branch is expanded while selected, then the root is selected, because
        // Actualiser2Click acts with the root current.
        w->Arbre->setCurrentItem(w->UsersNode);
        w->UsersNode->setExpanded(true);
        w->Arbre->setCurrentItem(w->DomainNode);
        w->Actualiser2Click();
        // The entries stand as the folder lists them, and the branches are collapsed.
        QCOMPARE(ChildTexts(w->UsersNode), LogStore::ListFolder(store.root() + "USERS").names);
        QVERIFY(!w->UsersNode->isExpanded());
        QCOMPARE(w->UsersNode->childCount(), 7);

        // Only on the root.
        w->Arbre->setCurrentItem(w->UsersNode);
        store.file(QStringLiteral("USERS/new.LOG"));
        w->Actualiser2Click();
        QCOMPARE(w->UsersNode->childCount(), 7);
    }

    void popupVisibility()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"));
        auto w = open(store, true);
        auto visible = [&] {
            return QList<bool>{w->Informatons1->isVisible(), w->Actualiser1->isVisible(),
                               w->Actualiser2->isVisible()};
        };
        // Nothing selected yet: unchanged, all visible.
        w->PopupArbrePopup();
        QCOMPARE(visible(), (QList<bool>{true, true, true}));
        // For each selected node: the visibility expected for Informatons1, Actualiser1 and
        // Actualiser2 after the tree popup, and whether the journal popup shows its find item, N3
        // and the RTF export.
        const struct {
            QTreeWidgetItem* node;
            QList<bool> tree;
            bool journal;
        } cases[] = {
            {w->DomainNode, {true, false, true}, false},
            {w->UsersNode, {true, true, false}, false},
            {w->UsersNode->child(0), {true, true, false}, true},
            {w->ThinClientsNode, {true, true, false}, false},
        };
        for (const auto& c : cases) {
            w->Arbre->setCurrentItem(c.node);
            w->PopupArbrePopup();
            QCOMPARE(visible(), c.tree);
            w->PopupJournalPopup();
            QCOMPARE(w->MenuItem1->isVisible(), c.journal);
            QCOMPARE(w->N3->isVisible(), c.journal);
            QCOMPARE(w->ExporterenformatRTF1->isVisible(), c.journal);
        }
    }

    void panelCounts_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("fr") << true
                            << QStringList{"3 Utilisateur(s), 2 Ordinateur(s), 0 Client(s) léger(s)",
                                           "Nombre d'utilisateurs : 3", "Nombre d'ordinateurs : 2",
                                           "Nombre de clients légers : 0"};
        QTest::newRow("en") << false
                            << QStringList{"3 User(s), 2 Computer(s), 0 Thin client(s)", "Number of users : 3",
                                           "Number of computers : 2", "Number of thin clients : 0"};
    }
    void panelCounts()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, labels);
        TestStore store;
        for (const char* name : {"USERS/u1.LOG", "USERS/u2.LOG", "USERS/u3.LOG", "COMPUTERS/c1.LOG",
                                 "COMPUTERS/c2.LOG"})
            store.file(QLatin1String(name));
        // An empty THIN-CLIENTS folder, so its count is 0 and not a missing branch.
        store.folder(QStringLiteral("THIN-CLIENTS"));
        auto w = open(store, french);
        // Before the first selection the root's panel lies on top.
        QCOMPARE(w->RightPane->currentWidget(), w->PanelRacine);

        const struct {
            QTreeWidgetItem* node;
            SummaryPanel* panel;
        } cases[] = {{w->DomainNode, w->PanelRacine},
                     {w->UsersNode, w->PanelUtilisateurs},
                     {w->ComputersNode, w->PanelOrdinateurs},
                     {w->ThinClientsNode, w->PanelClientsLegers}};
        // Setting the current item alone switches the right pane. The root's label sums the three
        // branches: 3 users, 2 computers, 0 thin clients.
        for (int i = 0; i < 4; ++i) {
            w->Arbre->setCurrentItem(cases[i].node);
            QCOMPARE(w->RightPane->currentWidget(), cases[i].panel);
            QCOMPARE(cases[i].panel->label()->text(), labels[i]);
        }
        // The discovery's messages wait for the window to show.
        QVERIFY(presenter.messages.isEmpty());
    }

    void firstShowSelectsTheRoot()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"));
        auto w = open(store, false);
        // Nothing is selected until the window is shown.
        QVERIFY(!w->Arbre->currentItem());
        QSignalSpy discovered(w.get(), &TFichePrincipale::domainDiscovered);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The signal may already have come during show() or the exposure wait; checking count()
        // first avoids waiting up to two minutes for a signal already recorded.
        QVERIFY(discovered.count() == 1 || discovered.wait(120000));
        QCOMPARE(w->Arbre->currentItem(), w->DomainNode);
        QCOMPARE(w->RightPane->currentWidget(), w->PanelRacine);
        QCOMPARE(w->PanelRacine->label()->text(), QStringLiteral("1 User(s), 0 Computer(s), 0 Thin client(s)"));
        // Closing ends the window without a question.
        w->Quitter1Click();
        QVERIFY(!w->isVisible());
        QCOMPARE(presenter.messages.size(), 7); // the discovery's only
    }

    void logsThatCannotBeReadEndInTheMessage()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/ok.LOG"));
        // The folder already exists from the line above; mkpath leaves it as it is.
        store.folder(QStringLiteral("USERS"));
        // A named pipe named like a log: opening it must neither wait nor read.
        QVERIFY(::mkfifo(QFile::encodeName(store.root() + QStringLiteral("USERS/pipe.LOG")).constData(), 0600) == 0);
        // A bound Unix socket leaves a socket file at the path. The scope guard closes the
        // descriptor on every exit, including an early return from a failed QVERIFY.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(store.root() + QStringLiteral("USERS/socket.LOG"));
        // sun_path is a fixed-size array that address{} has zero-filled. A strictly shorter path
        // leaves at least one zero byte after it as terminator.
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        QVERIFY(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        auto w = open(store, false);
        // Drops anything said while the window was being constructed, so only the selections below
        // count.
        presenter.clear();
        // These two messages are compared at once, without polling, so they must already be out
        // when the selection returns.
        w->Arbre->setCurrentItem(Child(w->UsersNode, "pipe"));
        // The path alone does not tell why: the message says what the name is.
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("Unable to open file \"%1USERS/pipe.LOG\" !\nIt is a named pipe, not a file.")
                                 .arg(store.root())});
        presenter.clear();
        w->Arbre->setCurrentItem(Child(w->UsersNode, "socket"));
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("Unable to open file \"%1USERS/socket.LOG\" !\nIt is a socket, not a file.")
                                 .arg(store.root())});

        // A pass that fails half-way (here a line consumer out of memory) ends in the same
        // message, with the viewer empty, and the console goes on.
        struct FailingSink : LineSink {
            // Throwing std::bad_alloc on the first line stands for running out of memory partway
            // through a pass.
            void addLine(qint64, QStringView) override { throw std::bad_alloc(); }
            void finish(bool) override {}
        };
        // For any path the factory returns only the failing sink; setting it back to nullptr below
        // lets the reload use the default sinks again.
        w->LogLineSinks = [](const QString&) {
            return std::vector<std::shared_ptr<LineSink>>{std::make_shared<FailingSink>()};
        };
        presenter.clear();
        w->Arbre->setCurrentItem(Child(w->UsersNode, "ok"));
        // The failure only shows once the pass has run, so the message is polled rather than
        // compared at once.
        QTRY_COMPARE(presenter.texts(),
                     QStringList{QStringLiteral("Unable to open file \"%1USERS/ok.LOG\" !").arg(store.root())});
        QCOMPARE(w->MJournal->lineCount(), 0);
        w->LogLineSinks = nullptr;
        // Update reloads the same entry; TestStore::file's default content gives the two lines.
        w->Actualiser1Click();
        QTRY_COMPARE(w->MJournal->lineCount(), 2);
    }

    void updateKeepsTheLineAndADeletedLogSaysSo()
    {
        TestStore store;
        QByteArray log;
        // 500 lines, line i reading "[LOGON] line i" followed by CRLF.
        for (int i = 0; i < 500; ++i)
            log += "[LOGON] line " + QByteArray::number(i) + "\r\n";
        store.file(QStringLiteral("USERS/long.LOG"), log);
        auto w = open(store, false);
        w->Arbre->setCurrentItem(Child(w->UsersNode, "long"));
        QTRY_COMPARE(w->MJournal->lineCount(), 500);
        w->MJournal->setCaret({LineIndex(420), 2});
        w->Actualiser1Click();
        QTRY_COMPARE(w->MJournal->lineCount(), 500);
        // Same content, so the reload must put the caret back exactly where it was and not at the
        // start.
        QCOMPARE(w->MJournal->caret(), (TextPosition{LineIndex(420), 2}));

        // Deleting the shown log is reported in panel 3 without any command, so the report is
        // polled. The viewer keeps the old lines; the last one reads without its CRLF.
        store.remove(QStringLiteral("USERS/long.LOG"));
        QTRY_VERIFY(w->StatusPanels[3]->text().contains(QStringLiteral("was deleted")));
        QCOMPARE(w->MJournal->lineCount(), 500);
        QCOMPARE(w->MJournal->lineText(499), QStringLiteral("[LOGON] line 499"));
    }

    void entrySelectionAndReload()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.log"), "[LOGON] one\r\n[LOGOFF] two\r\n");
        store.file(QStringLiteral("USERS/JMARTIN.LOG"), "line\r\n");
        store.folder(QStringLiteral("USERS/X.LOG"));
        auto w = open(store, true);
        presenter.clear();

        // A log named in lower case is found though the entry is rebuilt with ".LOG".
        w->Arbre->setCurrentItem(Child(w->UsersNode, "jdupont"));
        QCOMPARE(w->RightPane->currentWidget(), w->MJournal);
        QTRY_COMPARE(w->MJournal->lineCount(), 2);
        QVERIFY(presenter.messages.isEmpty());

        // A folder named like a log cannot be opened.
        w->Arbre->setCurrentItem(Child(w->UsersNode, "X"));
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("Impossible d'ouvrir le fichier \"%1USERS/X.LOG\" !\nC'est un dossier, pas un fichier.")
                                 .arg(store.root())});
        QCOMPARE(w->RightPane->currentWidget(), w->MJournal);

        // "Update" on an entry reloads its log, without listing the folder again.
        presenter.clear();
        // After the entry's file is removed, Update fails to reload it, and added.LOG stays
        // unlisted because Update on an entry does not list the folder.
        w->Arbre->setCurrentItem(Child(w->UsersNode, "JMARTIN"));
        store.remove(QStringLiteral("USERS/JMARTIN.LOG"));
        store.file(QStringLiteral("USERS/added.LOG"));
        w->Actualiser1Click();
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("Impossible d'ouvrir le fichier \"%1USERS/JMARTIN.LOG\" !")
                                 .arg(store.root())});
        QVERIFY(!Child(w->UsersNode, "added"));

        // "Update" on the branch lists it again.
        w->Arbre->setCurrentItem(w->UsersNode);
        w->Actualiser1Click();
        QVERIFY(Child(w->UsersNode, "added"));
        QVERIFY(!Child(w->UsersNode, "JMARTIN"));
        QCOMPARE(w->UsersNode->childCount(), 3);

        // Refreshing the branch while one of its entries is selected moves the
        // selection to the branch, whose fresh count shows.
        w->Arbre->setCurrentItem(Child(w->UsersNode, "added"));
        store.remove(QStringLiteral("USERS/added.LOG"));
        w->ActualiserUtilisateurs();
        QCOMPARE(w->Arbre->currentItem(), w->UsersNode);
        QCOMPARE(w->RightPane->currentWidget(), w->PanelUtilisateurs);
        QCOMPARE(w->PanelUtilisateurs->label()->text(), QStringLiteral("Nombre d'utilisateurs : 2"));
    }

    void commandsDuringRefreshLeaveNoDuplicates()
    {
        TestStore store;
        // Each name is zero-padded to five digits, user00000 to user29999, so name order and
        // number order agree.
        constexpr int kFiles = 30000;
        QDir().mkpath(store.root() + "USERS");
        for (int i = 0; i < kFiles; ++i) {
            QFile f(store.root() + QStringLiteral("USERS/user%1.LOG").arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
        }
        auto w = open(store, true);
        // Construction has already listed every file.
        QCOMPARE(w->UsersNode->childCount(), kFiles);

        bool ranDuringRefresh = false;
        bool hourglass = false;
        // The timer fires only if the refresh started below runs the event loop. ranDuringRefresh
        // proves it did, and hourglass records whether a wait cursor was set at that moment.
        QTimer::singleShot(0, w.get(), [&] {
            ranDuringRefresh = w->IsRefreshing();
            hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // Everything that refreshes, started from within the running refresh.
            w->Ractualiser1Click();
            w->Arbre->setCurrentItem(w->DomainNode);
            w->Actualiser2Click();
            w->Arbre->setCurrentItem(w->UsersNode);
            w->Actualiser1Click();
        });
        w->Ractualiser1Click();
        QVERIFY(ranDuringRefresh); // the window answered while the folder was read
        QVERIFY(hourglass);
        // Every log once, in order (a large folder's sort keys are made on two threads).
        QStringList expected;
        for (int i = 0; i < kFiles; ++i)
            expected.append(QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0')));
        QCOMPARE(ChildTexts(w->UsersNode), expected);
        // Once every refresh has ended, no override cursor may remain, so each wait cursor set was
        // also taken off.
        QVERIFY(!QApplication::overrideCursor());
    }

    void aboutBox_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("support");
        QTest::newRow("fr") << true << QStringLiteral("&Fermer")
                            << QStringLiteral("Support technique<br><A href=\"mailto:support@vesk.example.org?subject="
                                              "Demande de support\">support@vesk.example.org</A></P>");
        QTest::newRow("en") << false << QStringLiteral("&Close")
                            << QStringLiteral("Technical support<br><A href=\"mailto:support@vesk.example.org?subject="
                                              "Asking support\">support@vesk.example.org</A></P>");
    }
    void aboutBox()
    {
        QFETCH(bool, french);
        QFETCH(QString, button);
        QFETCH(QString, support);
        TestStore store;
        auto w = open(store, french);
        // Apropos1Click hands the box to ShowModal; the recording presenter keeps it in modals and
        // shows it without a modal loop, so the call returns with the texts filled in.
        presenter.clear();
        w->Apropos1Click();
        QCOMPARE(presenter.modals.size(), 1);
        auto* box = qobject_cast<TFicheAPropos*>(presenter.modals.constFirst());
        QVERIFY(box);
        // The box and its controls are checked at fixed pixel sizes and positions.
        QCOMPARE(box->size(), QSize(314, 280));
        QCOMPARE(box->BtnFermer->text(), button);
        QCOMPARE(box->BtnFermer->geometry(), QRect(119, 248, 94, 21));
        QCOMPARE(box->Image2->geometry(), QRect(48, 22, 220, 117));
        QCOMPARE(box->PanelCaption->text(), QStringLiteral("<b>A propos</b>"));
        QVERIFY(box->PanelText->openExternalLinks());
        const QString body = box->PanelText->text();
        // The body starts with nine empty paragraphs, then the centred version paragraph with its
        // distribution link.
        QVERIFY(body.startsWith(QString(QStringLiteral("<p></p>")).repeated(9)
                                + QStringLiteral("<P align=\"center\">Version 1.5.0.0<br><br>Distribution<br><A href=\"")));
        QVERIFY2(body.endsWith(support), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("\">Vesk Developpement</A><br><br>")));
        // Clicking close hides the box.
        box->BtnFermer->click();
        QVERIFY(!box->isVisible());
    }

    void findInViewer_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("notFound");
        QTest::newRow("fr") << true << QStringLiteral("Recherche terminée. L'élément recherché n'a pas été trouvé.");
        QTest::newRow("en") << false
                            << QStringLiteral("Finished searching the document.The search item was not found.");
    }
    void findInViewer()
    {
        QFETCH(bool, french);
        QFETCH(QString, notFound);
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"), "[LOGON] alpha\r\n[LOGOFF] beta\r\n[LOGON] alpha\r\n");
        auto w = open(store, french);
        w->Arbre->setCurrentItem(Child(w->UsersNode, "u1"));
        QTRY_COMPARE(w->MJournal->lineCount(), 3);
        // The lines show before the history's pass over them ends; until then a find that
        // reaches the end waits for more lines instead of answering at once.
        QTRY_VERIFY(!w->MJournal->isIndexing());
        presenter.clear();
        w->MenuItem1Click();
        QVERIFY(w->MemoFindDialog1->isVisible());
        QVERIFY(w->MemoFindDialog1->searchesDownwards());
        w->MemoFindDialog1->findText()->setText(QStringLiteral("alpha"));
        QVERIFY(w->MemoFindDialog1->FindNext());
        QCOMPARE(w->MJournal->caret().line.value, 0);
        QVERIFY(w->MemoFindDialog1->FindNext());
        QCOMPARE(w->MJournal->caret().line.value, 2);
        QVERIFY(presenter.messages.isEmpty());
        // Downwards from the last hit there is none left.
        QVERIFY(!w->MemoFindDialog1->FindNext());
        // The third search finds nothing further down and reports it as an Information message.
        QCOMPARE(presenter.texts(), QStringList{notFound});
        QCOMPARE(presenter.messages.constFirst().kind, ConsoleDialogs::MessageKind::Information);

        // Through a large log the search goes on in the background; its answer is the same.
        presenter.clear();
        // With setSearchedAtOnce(0) and the caret back at the start, FindNext returns false at
        // once while the search continues, and the hit arrives later.
        w->MJournal->setSearchedAtOnce(0);
        w->MJournal->setCaret({});
        w->MemoFindDialog1->findText()->setText(QStringLiteral("beta"));
        QVERIFY(!w->MemoFindDialog1->FindNext());
        // "[LOGOFF] " is 9 characters, so "beta" fills columns 9 to 12 and the caret ends at 13,
        // just past the match.
        QTRY_COMPARE(w->MJournal->caret(), (TextPosition{LineIndex(1), 13}));
        w->MemoFindDialog1->findText()->setText(QStringLiteral("gamma"));
        // The missing word gives the same not-found message later, and the caret stays after the
        // previous hit.
        QVERIFY(!w->MemoFindDialog1->FindNext());
        QTRY_COMPARE(presenter.texts(), QStringList{notFound});
        QCOMPARE(w->MJournal->caret(), (TextPosition{LineIndex(1), 13}));
    }

    void rtfExport_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("request");
        QTest::addColumn<QString>("failure");
        // Each row expects title, filter as "label|pattern", proposed name (the language's prefix
        // plus the entry name plus ".RTF") and default suffix.
        QTest::newRow("fr") << true
                            << QStringList{"Sauvegarde du journal au format RTF", "Fichier RTF|*.RTF",
                                           "Journal_jean.dupont.RTF", ".RTF"}
                            << QStringLiteral("Impossible d'enregistrer le fichier \"");
        QTest::newRow("en") << false
                            << QStringList{"Saving log in RTF format", "RTF Rich Text File |*.RTF",
                                           "Log_jean.dupont.RTF", ".RTF"}
                            << QStringLiteral("Unable to save file \"");
    }
    void rtfExport()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, request);
        QFETCH(QString, failure);
        TestStore store;
        // A logon name with a full stop: the proposal keeps all of it.
        store.file(QStringLiteral("USERS/jean.dupont.LOG"), "[LOGON] User=\"jean.dupont\"\r\n");
        auto w = open(store, french);
        w->Arbre->setCurrentItem(Child(w->UsersNode, "jean.dupont"));
        presenter.clear();
        // saveAnswer is the path the recording presenter returns as the user's choice.
        presenter.saveAnswer = store.root() + QStringLiteral("out.RTF");
        w->ExporterenformatRTF1Click();
        // The file is written on a worker, so its content is read only after isExporting turns
        // false.
        QTRY_VERIFY(!w->MJournal->isExporting()); // written on a worker
        QCOMPARE(presenter.saveRequests.size(), 1);
        // A copy: the next export's request may move the list's items.
        const ConsoleDialogs::SaveFileRequest asked = presenter.saveRequests.constFirst();
        QCOMPARE((QStringList{asked.title, asked.filter, asked.proposedName, asked.defaultSuffix}), request);
        QFile written(presenter.saveAnswer);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The written file must start with the RTF header.
        QVERIFY(written.readAll().startsWith("{\\rtf1"));
        QVERIFY(presenter.messages.isEmpty());

        // The proposal with its ".RTF" taken off still gets it back.
        presenter.saveAnswer = store.root() + asked.proposedName.chopped(4);
        w->ExporterenformatRTF1Click();
        QTRY_VERIFY(!w->MJournal->isExporting());
        QVERIFY(QFileInfo::exists(store.root() + asked.proposedName));
        QVERIFY(!QFileInfo::exists(presenter.saveAnswer));

        // A file that cannot be written is reported, not taken for saved.
        presenter.saveAnswer = store.root() + QStringLiteral("missing-folder/out.RTF");
        w->ExporterenformatRTF1Click();
        QTRY_COMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.constFirst().kind, ConsoleDialogs::MessageKind::Error);
        QVERIFY(presenter.messages.constFirst().text.startsWith(failure + presenter.saveAnswer + "\" : "));
        QVERIFY(!QFileInfo::exists(presenter.saveAnswer));

        // Cancelled: nothing written, nothing said.
        presenter.clear();
        // An empty answer means cancelled, and the click must neither write nor report anything.
        presenter.saveAnswer.clear();
        w->ExporterenformatRTF1Click();
        QVERIFY(presenter.messages.isEmpty());
    }

    // WithDefaultSuffix is checked on its own: an existing extension of any case is kept, a name
    // without one gets ".RTF", and an empty choice stays empty.
    void exportSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("as proposed") << "/d/Journal_jean.dupont.RTF" << "/d/Journal_jean.dupont.RTF";
        QTest::newRow("suffix in lower case") << "/d/x.rtf" << "/d/x.rtf";
        // The proposal without its suffix still ends in what looks like an extension after its
        // last full stop, yet gets ".RTF" back.
        QTest::newRow("proposal without suffix") << "/d/Journal_jean.dupont" << "/d/Journal_jean.dupont.RTF";
        QTest::newRow("no extension") << "/d/jean" << "/d/jean.RTF";
        // The full stop in a folder name does not count, so ".RTF" is added.
        QTest::newRow("folder with a full stop") << "/d.old/jean" << "/d.old/jean.RTF";
        QTest::newRow("another extension") << "/d/notes.doc" << "/d/notes.doc";
        QTest::newRow("cancelled") << "" << "";
    }
    void exportSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        ConsoleDialogs::SaveFileRequest request;
        request.proposedName = QStringLiteral("Journal_jean.dupont.RTF");
        request.defaultSuffix = QStringLiteral(".RTF");
        QCOMPARE(ConsoleDialogs::WithDefaultSuffix(chosen, request), written);
    }

    void screenSaveDialogAsksBeforeReplacing()
    {
        // With nullptr installed, AskSaveFileName below is expected to open a real QFileDialog,
        // which the timer inspects.
        ConsoleDialogs::Install(nullptr);
        TestStore store;
        bool confirms = false;
        QString proposed;
        // Runs inside the dialog's modal loop: records whether overwrite confirmation is on and
        // the first selected file, then rejects the dialog, so the call returns an empty answer.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            proposed = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        ConsoleDialogs::SaveFileRequest request{QStringLiteral("Sauvegarde"), QStringLiteral("Fichier RTF|*.RTF"),
                                                store.root() + QStringLiteral("Journal_jean.dupont.RTF"),
                                                QStringLiteral(".RTF")};
        const QString answer = ConsoleDialogs::Current().AskSaveFileName(nullptr, request);
        // The recording presenter is put back before any check can return early.
        ConsoleDialogs::Install(&presenter);
        QVERIFY(answer.isEmpty());
        QVERIFY(confirms);
        QCOMPARE(proposed, store.root() + QStringLiteral("Journal_jean.dupont.RTF"));
    }

    void archive()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"));
        store.file(QStringLiteral("COMPUTERS/c1.LOG"));
        auto w = open(store, true);
        presenter.clear();
        w->Archiverlesjournaux1Click();
        QCOMPARE(presenter.messages.size(), 1);
        const RecordingPresenter::Message done = presenter.messages.constFirst();
        QCOMPARE(done.kind, ConsoleDialogs::MessageKind::Information);
        // The whole message must match: a path under BACKUP/ named with six digits, an underscore,
        // four digits and ".ZIP". The root is escaped because a temporary path may hold
        // regular-expression metacharacters.
        const QRegularExpression shape(QStringLiteral("^Le fichier \"%1BACKUP/\\d{6}_\\d{4}\\.ZIP\" a été créé !$")
                                           .arg(QRegularExpression::escape(store.root())));
        QVERIFY2(shape.match(done.text).hasMatch(), qPrintable(done.text));
        // The text between the first and second double quotes is the archive's path.
        const QString path = done.text.section(QLatin1Char('"'), 1, 1);
        QVERIFY(QFileInfo::exists(path));
        // After a successful archive, panel 3 is left with no text and image -1.
        QCOMPARE(w->StatusPanels[3]->text(), QString());
        QCOMPARE(w->StatusPanels[3]->image(), -1);

        // A second run in the same minute keeps the first archive.
        presenter.clear();
        w->Archiverlesjournaux1Click();
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY(QFileInfo::exists(path));
        // The second message must differ from the first, so the second archive gets another path,
        // while the first file remains.
        QVERIFY(presenter.messages.constFirst().text != done.text);
    }

    void archiveOfAStoreWithoutLogs()
    {
        TestStore store;
        store.folder(QStringLiteral("USERS"));
        // USERS is empty, COMPUTERS is missing and only a thin-client log exists. The message
        // names only USERS and COMPUTERS, so that log alone does not produce an archive.
        store.file(QStringLiteral("THIN-CLIENTS/tc1.LOG"));
        auto w = open(store, false);
        presenter.clear();
        w->Archiverlesjournaux1Click();
        // Not reported as written, and no empty archive left behind.
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.constFirst().kind, ConsoleDialogs::MessageKind::Error);
        QCOMPARE(presenter.messages.constFirst().text,
                 QStringLiteral("No log to back up in \"%1USERS\" and \"%1COMPUTERS\" : no archive was written.")
                     .arg(store.root()));
        // The failed attempt must not even create the BACKUP folder.
        QVERIFY(!QFileInfo::exists(store.root() + "BACKUP"));
        QCOMPARE(w->StatusPanels[3]->text(), QString());
    }

    void archiveWithLogLeftOut()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"));
        // A log that cannot be read: a link to nothing.
        QFile::link(store.root() + "nowhere/gone.LOG", store.root() + "USERS/dead.LOG");
        auto w = open(store, true);
        presenter.clear();
        w->Archiverlesjournaux1Click();
        // No success box: an error box that names the missing log.
        QCOMPARE(presenter.messages.size(), 1);
        const RecordingPresenter::Message said = presenter.messages.constFirst();
        QCOMPARE(said.kind, ConsoleDialogs::MessageKind::Error);
        QVERIFY2(said.text.startsWith(QStringLiteral("Le fichier \"%1BACKUP/").arg(store.root())), qPrintable(said.text));
        QVERIFY2(said.text.contains(QStringLiteral("a été créé, mais ces journaux n'y sont pas :\n")), qPrintable(said.text));
        // The missing log is named by its path, followed by " : " and a reason.
        QVERIFY2(said.text.contains(store.root() + "USERS/dead.LOG : "), qPrintable(said.text));
    }

    void archiveWithoutBackupFolder()
    {
        TestStore store;
        store.file(QStringLiteral("USERS/u1.LOG"));
        // A file where the folder should be: it can be neither found nor created.
        store.file(QStringLiteral("BACKUP"));
        auto w = open(store, false);
        presenter.clear();
        w->Archiverlesjournaux1Click();
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Impossible to create folder : %1BACKUP/").arg(store.root())});
        QCOMPARE(presenter.messages.constFirst().kind, ConsoleDialogs::MessageKind::Error);
        // The status bar still tells what was attempted.
        QVERIFY(w->StatusPanels[3]->text().startsWith(QStringLiteral("Backup : \"")));
        QCOMPARE(w->StatusPanels[3]->image(), 5);
    }

    void desktopShortcut()
    {
        TestStore store;
        TestStore home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // HOME and XDG_CONFIG_HOME point into a temporary folder, so the desktop lookup lands
        // there and the real home is left untouched.
        qputenv("HOME", home.root().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.root() + ".config").toUtf8());
        auto w = open(store, true);
        presenter.clear();

        // No desktop folder to write into: said, not silently dropped.
        w->Placerunraccourcisurlebureau1Click();
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY(presenter.messages.constFirst().text.startsWith(
            QStringLiteral("Impossible d'enregistrer le raccourci sur le bureau : ")));
        // ... naming the file it could not write, so that the missing folder is known.
        QVERIFY2(presenter.messages.constFirst().text.endsWith(
                     u'\n' + home.root() + QStringLiteral("Desktop/Vesk Log Sessions.desktop")),
                 qPrintable(presenter.messages.constFirst().text));

        // Once Desktop exists, two runs in a row write the launcher with no message at all.
        presenter.clear();
        home.folder(QStringLiteral("Desktop"));
        w->Placerunraccourcisurlebureau1Click();
        w->Placerunraccourcisurlebureau1Click(); // a second one replaces the first
        QVERIFY(presenter.messages.isEmpty());
        QFile launcher(home.root() + QStringLiteral("Desktop/Vesk Log Sessions.desktop"));
        QVERIFY(launcher.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(launcher.readAll());
        QVERIFY(text.contains(QStringLiteral("Comment=Vesk Log Sessions\n")));
        QVERIFY(text.contains(QStringLiteral("Path=") + store.root()));
        QVERIFY(text.contains(QStringLiteral("X-Vesk-ShowCommand=2\n")));
        QVERIFY(text.contains(QStringLiteral("Icon=vesk-journal\n")));
        // The launcher names the running test program's own file; with the store beside the
        // program, no --store option is written.
        QVERIFY(text.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        QVERIFY(!text.contains(QStringLiteral("--store")));

        // A store found elsewhere than beside the program (an installed one): the launcher
        // starts the program as invoked and names the store.
        Variables::ProgramFile = QStringLiteral("/usr/bin/VeskJournal");
        Variables::LogRootBesideProgram = false;
        w->Placerunraccourcisurlebureau1Click();
        Variables::ProgramFile.clear();
        Variables::LogRootBesideProgram = true;
        // The launcher is closed and opened again, so the check reads the new file rather than the
        // old handle.
        launcher.close(); // replaced, not rewritten in place
        QVERIFY(launcher.open(QIODevice::ReadOnly));
        const QString installed = QString::fromUtf8(launcher.readAll());
        // The Exec line must start the program by the path as invoked, with --store and the
        // store's root.
        QVERIFY2(installed.contains(QStringLiteral("\nExec=/usr/bin/VeskJournal --store ") + store.root() + u'\n'),
                 qPrintable(installed));

        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

QTEST_MAIN(ConsoleWindowTest)
#include "ConsoleWindowTest.moc"
