// The console on a member of the test domain: what discovery fills in, and
// the directory facts of users, computers and thin clients.

#include "ConsoleTestSupport.h"

#include "LogTree.h"
#include "StatusPanel.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"

#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

// The distinguished name that every expected FQDN line ends with, and the value discovery must put
// in Variables::DomainDn.
const QString kDomainDn = QStringLiteral("DC=corp,DC=example,DC=test");

} // namespace

// Each test opens a fresh console window on the same file store and compares the messages the
// RecordingPresenter collected, by text and by kind.
class ConsoleDomainTest : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    // Built once; initTestCase adds its files, and each open gives the window store.root().
    TestStore store;
    // Replaced by each open; the previous window is destroyed when the new one is assigned.
    std::unique_ptr<TFichePrincipale> window;

    // Sets the language before the window is built and empties the presenter so only this window's
    // messages count. It then waits up to 120 seconds for domainDiscovered; a timeout records a
    // failure.
    void open(bool french)
    {
        Variables::FrenchMode = french;
        presenter.clear();
        window = std::make_unique<TFichePrincipale>(store.root());
        // Discovery runs off the window thread; its messages come once the window shows.
        QSignalSpy discovered(window.get(), &TFichePrincipale::domainDiscovered);
        // The spy exists before show, so a discovery that ends just after the window appears is
        // still caught.
        window->show();
        QVERIFY(discovered.wait(120000));
    }

    // Runs "Informations" on node and waits for its box.
    void informations(QTreeWidgetItem* node)
    {
        // The command acts on the tree's current item.
        window->Arbre->setCurrentItem(node);
        // Emptied so that the box of this command is the only message left to compare.
        presenter.clear();
        QSignalSpy shown(window.get(), &TFichePrincipale::informationShown);
        window->Informatons1Click();
        // When the command is not running after the call, its outcome is already in the presenter,
        // or there is none to wait for.
        if (window->InformationRunning())
            QVERIFY(shown.wait(120000));
    }

private slots:
    void initTestCase()
    {
        // One log file per tree entry, under its branch's folder. The names carrying "*" or ")("
        // and "ghost" feed the rows expected to end in "not found".
        for (const char* name : {"USERS/jdupont.LOG", "USERS/nnotitle.LOG", "USERS/amartin.LOG", "USERS/ghost.LOG",
                                 "USERS/x)(objectClass=*.LOG", "USERS/*.LOG", "COMPUTERS/PC001.LOG",
                                 "COMPUTERS/PC00*.LOG", "COMPUTERS/x)(objectClass=*.LOG", "THIN-CLIENTS/tc01.LOG",
                                 "USERS/lnowak.LOG", "USERS/opetrova.LOG", "COMPUTERS/ŻÓŁW-PC01.LOG"})
            store.file(QString::fromUtf8(name));
    }

    void discovery()
    {
        open(false);
        // A clean discovery shows no message; on failure, the collected texts are printed.
        QVERIFY2(presenter.messages.isEmpty(), qPrintable(presenter.texts().join('\n')));
        QCOMPARE(Variables::DnsDomainName, QStringLiteral("corp.example.test"));
        QCOMPARE(Variables::DomainDn, kDomainDn);
        QCOMPARE(Variables::NetbiosDomainName, QStringLiteral("CORP"));
        QCOMPARE(window->DomainNode->text(0), QStringLiteral("corp.example.test"));
        // The locator answers with two leading backslashes; they are dropped.
        QCOMPARE(Variables::PdcName, QStringLiteral("dc1.corp.example.test"));
        // Panel 2 carries the controller's name with picture index 3; panel 0 carries the user
        // with index 0.
        QCOMPARE(window->StatusPanels[2]->text(), Variables::PdcName);
        QCOMPARE(window->StatusPanels[2]->image(), 3);
        // The ticket's owner is a domain account: the domain picture.
        QVERIFY(Variables::CurrentUser.startsWith(QStringLiteral("CORP\\")));
        // The user is not an account named after this computer.
        QVERIFY(!Variables::CurrentUser.contains(Variables::LocalComputer));
        QCOMPARE(window->StatusPanels[0]->text(), Variables::CurrentUser);
        QCOMPARE(window->StatusPanels[0]->image(), 0);
        // The tooltip joins user, computer and controller with " : ".
        QCOMPARE(window->statusBar()->toolTip(),
                 QStringLiteral("%1 : %2 : %3").arg(Variables::CurrentUser, Variables::LocalComputer,
                                                   QStringLiteral("dc1.corp.example.test")));
    }

    // Each row opens a new window in its language, runs Informations on one entry of one branch,
    // and expects exactly one box, checking its text and whether it is an error.
    void directoryFacts_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");

        // A value holding ';' stays in its line.
        QTest::newRow("user, fr") << true << "USERS" << "jdupont" << false
                                  << QStringLiteral("Utilisateur\nIdentifiant : jdupont\nDescription : Sales; Paris\n"
                                                    "Titre : Technicien\nPrénom : Jean\nNom : Dupont\n"
                                                    "Nom affiché : Jean Dupont\nEmail : jdupont@corp.example.test\n"
                                                    "FQDN : CN=Jean Dupont,OU=Staff,")
                                         + kDomainDn;
        // Empty attributes still get their line, with nothing after " : ".
        QTest::newRow("user without title, en")
            << false << "USERS" << "nnotitle" << false
            << QStringLiteral("User\nIdentifier : nnotitle\nDescription : \nTitle : \nGiven name : Nina\n"
                              "Name : Notitle\nDisplay name : Nina Notitle\nEmail : nnotitle@corp.example.test\n"
                              "FQDN : CN=Nina Notitle,OU=Staff,")
                   + kDomainDn;
        // The comma inside the name is escaped as "\," in the FQDN, while the display name keeps
        // it bare.
        QTest::newRow("comma in the name") << false << "USERS" << "amartin" << false
                                           << QStringLiteral("User\nIdentifier : amartin\nDescription : \n"
                                                             "Title : Directrice\nGiven name : Anne\nName : Martin\n"
                                                             "Display name : Martin, Anne\n"
                                                             "Email : amartin@corp.example.test\n"
                                                             "FQDN : CN=Martin\\, Anne,OU=Staff,")
                                                  + kDomainDn;
        // The computer text starts with "Ordinateur" in both languages, and the English one has no
        // space after "Name :"; the rows expect it exactly as written.
        QTest::newRow("computer, en") << false << "COMPUTERS" << "PC001" << false
                                      << QStringLiteral("Ordinateur\nName :PC001\nDescription : Poste de Jean Dupont\n"
                                                        "Operation system : Windows 10 Professionnel\n"
                                                        "Service pack : \nVersion : 10.0 (19045)\n"
                                                        "Location : Bâtiment A, bureau 12\n"
                                                        "DNS Name : pc001.corp.example.test\n"
                                                        "FQDN : CN=PC001,CN=Computers,")
                                             + kDomainDn;
        QTest::newRow("computer, fr") << true << "COMPUTERS" << "PC001" << false
                                      << QStringLiteral("Ordinateur\nNom : PC001\nDescription : Poste de Jean Dupont\n"
                                                        "Système d'exploitation : Windows 10 Professionnel\n"
                                                        "Service pack : \nVersion : 10.0 (19045)\n"
                                                        "Emplacement : Bâtiment A, bureau 12\n"
                                                        "Nom DNS : pc001.corp.example.test\n"
                                                        "FQDN : CN=PC001,CN=Computers,")
                                             + kDomainDn;
        // Names outside windows-1252 are found and read whole.
        QTest::newRow("polish user") << false << "USERS" << "lnowak" << false
                                     << QStringLiteral("User\nIdentifier : lnowak\nDescription : \nTitle : Księgowy\n"
                                                       "Given name : Łukasz\nName : Nowak\nDisplay name : Łukasz Nowak\n"
                                                       "Email : lnowak@corp.example.test\n"
                                                       "FQDN : CN=Łukasz Nowak,OU=Staff,")
                                            + kDomainDn;
        // Cyrillic values, read whole like the Polish ones, under the French labels.
        QTest::newRow("russian user, fr") << true << "USERS" << "opetrova" << false
                                          << QStringLiteral("Utilisateur\nIdentifiant : opetrova\nDescription : \n"
                                                            "Titre : Инженер\nPrénom : Ольга\nNom : Петрова\n"
                                                            "Nom affiché : Ольга Петрова\n"
                                                            "Email : opetrova@corp.example.test\n"
                                                            "FQDN : CN=Ольга Петрова,OU=Staff,")
                                                 + kDomainDn;
        QTest::newRow("polish computer") << false << "COMPUTERS" << "ŻÓŁW-PC01" << false
                                         << QStringLiteral("Ordinateur\nName :ŻÓŁW-PC01\nDescription : Stanowisko Łukasza\n"
                                                           "Operation system : Windows 11 Pro\n"
                                                           "Service pack : \nVersion : 10.0 (22631)\n"
                                                           "Location : Łódź, piętro 2\n"
                                                           "DNS Name : zolw-pc01.corp.example.test\n"
                                                           "FQDN : CN=ŻÓŁW-PC01,CN=Computers,")
                                                + kDomainDn;
        // "ghost" has a log file but, as the row's name says, no directory object: the result is
        // an error box naming it, in each language.
        QTest::newRow("deleted user, fr") << true << "USERS" << "ghost" << true
                                          << QStringLiteral("L'objet \"ghost\" n'a pas été trouvé !");
        QTest::newRow("deleted user, en") << false << "USERS" << "ghost" << true
                                          << QStringLiteral("Object \"ghost\" not found !");
        // Names from the store are values, never filter syntax.
        QTest::newRow("filter in a name") << false << "USERS" << "x)(objectClass=*" << true
                                          << QStringLiteral("Object \"x)(objectClass=*\" not found !");
        // As filter syntax, a bare "*" would match every user; here it must find nothing.
        QTest::newRow("wildcard user") << false << "USERS" << "*" << true
                                       << QStringLiteral("Object \"*\" not found !");
        QTest::newRow("wildcard computer") << false << "COMPUTERS" << "PC00*" << true
                                           << QStringLiteral("Object \"PC00*\" not found !");
        QTest::newRow("filter in a computer name") << false << "COMPUTERS" << "x)(objectClass=*" << true
                                                   << QStringLiteral("Object \"x)(objectClass=*\" not found !");
        // Thin clients give a short text under the heading "Client léger"; the English row changes
        // only the DNS label.
        QTest::newRow("thin client, fr") << true << "THIN-CLIENTS" << "tc01" << false
                                         << QStringLiteral("Client léger\nNom : tc01\nNom DNS : tc01.corp.example.test");
        QTest::newRow("thin client, en") << false << "THIN-CLIENTS" << "tc01" << false
                                         << QStringLiteral("Client léger\nNom : tc01\nDNS Name : tc01.corp.example.test");
    }
    void directoryFacts()
    {
        QFETCH(bool, french);
        QFETCH(QString, branch);
        QFETCH(QString, entry);
        QFETCH(bool, error);
        QFETCH(QString, text);
        open(french);
        // Anything other than USERS or COMPUTERS falls to the thin-client folder.
        QTreeWidgetItem* folder = branch == "USERS"       ? window->UsersNode
                                  : branch == "COMPUTERS" ? window->ComputersNode
                                                          : window->ThinClientsNode;
        // Child looks the entry up under the folder; a missing node fails here rather than inside
        // informations.
        QTreeWidgetItem* node = Child(folder, entry);
        QVERIFY(node);
        informations(node);
        QCOMPARE(presenter.texts(), QStringList{text});
        // The comparison above leaves exactly one message, so constFirst is that box.
        QCOMPARE(presenter.messages.constFirst().kind,
                 error ? ConsoleDialogs::MessageKind::Error : ConsoleDialogs::MessageKind::Information);
        // No override cursor is left: the command's hourglass is gone whatever its outcome.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Each language pairs the DNS message that start-up shows without a ticket with the start of
    // the Informations error.
    void withoutTicketTheTextSaysWhyInTheUsersLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("dnsMessage");
        QTest::addColumn<QString>("informationStart");
        QTest::newRow("en") << false
                            << QStringLiteral("Impossible to find the DNS domain !\nNo Kerberos credentials: obtain "
                                              "a ticket with kinit or log on to the domain. (Code : 0x00000520)")
                            << QStringLiteral("A local error occurred in the directory client; check that you have "
                                              "valid Kerberos credentials");
        QTest::newRow("fr") << true
                            << QStringLiteral("Impossible de trouver le domaine DNS !\nAucun ticket Kerberos valide : "
                                              "obtenez-en un avec kinit ou ouvrez une session sur le domaine. "
                                              "(Code : 0x00000520)")
                            << QStringLiteral("Une erreur locale s'est produite dans le client d'annuaire ; vérifiez "
                                              "que vous avez un ticket Kerberos valide");
    }
    void withoutTicketTheTextSaysWhyInTheUsersLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QString, dnsMessage);
        QFETCH(QString, informationStart);
        // The domain as found with a ticket, for the question below.
        open(french);
        // Kept from the open with a ticket; the ticketless open below is not relied on for these
        // values.
        const QString pdc = Variables::PdcName;
        const QString domainDn = Variables::DomainDn;

        QTemporaryDir empty;
        // The current cache name, put back once the question has been asked.
        const QByteArray ticket = qgetenv("KRB5CCNAME");
        // Points Kerberos at a cache file that does not exist, inside an empty temporary
        // directory, so the process has no ticket.
        qputenv("KRB5CCNAME", "FILE:" + empty.filePath("none").toUtf8());
        open(french);
        // Start-up shows only one message: the DNS domain's, with its code.
        QCOMPARE(presenter.texts(), QStringList{dnsMessage});

        // "Informations" of a known user, asked without a ticket.
        Variables::PdcName = pdc;
        Variables::DomainDn = domainDn;
        informations(Child(window->UsersNode, QStringLiteral("jdupont")));
        // Put back before the checks, so a failing QCOMPARE, which leaves the function, cannot
        // leave the following tests without a ticket.
        qputenv("KRB5CCNAME", ticket);
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY2(presenter.messages[0].text.startsWith(informationStart), qPrintable(presenter.messages[0].text));
        // The error ends with its code in the " (Code : 0x........)" form, eight hex digits.
        QVERIFY(presenter.messages[0].text.endsWith(QStringLiteral(" (Code : 0x00000052)")));
        QVERIFY(!QApplication::overrideCursor());
    }

    // Informations on the root or on the Users and Computers folders shows no box, in French as
    // well.
    void nothingForRootAndBranches()
    {
        open(true);
        for (QTreeWidgetItem* node : {window->DomainNode, window->UsersNode, window->ComputersNode}) {
            informations(node);
            QVERIFY(presenter.messages.isEmpty());
        }
    }
};

// QTEST_MAIN builds the application object that the window and boxes need, then runs every private
// slot in order.
QTEST_MAIN(ConsoleDomainTest)
#include "ConsoleDomainTest.moc"
