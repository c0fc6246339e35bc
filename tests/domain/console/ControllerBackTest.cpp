// A console started while the controller does not answer: start-up says so as ever, and once the
// controller is back, "Informations" and "Update all" find the domain without a restart.

#include "ConsoleTestSupport.h"
#include "stalled_controller.h"

#include "LogTree.h"
#include "StatusPanel.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"

#include <QStatusBar>
#include <QtTest>

#include <memory>

class ControllerBackTest : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    TestStore store;
    std::unique_ptr<TFichePrincipale> window;

    // Opens the console while the controller is stopped, and lets it answer again once
    // start-up has given up.
    void openWhileTheControllerIsDown()
    {
        Variables::FrenchMode = false;
        presenter.clear();
        StalledController stalled;
        QVERIFY2(stalled.stopped(), "the controller's pid is unknown (VESK_DC_PIDFILE)");
        window = std::make_unique<TFichePrincipale>(store.root());
        QSignalSpy discovered(window.get(), &TFichePrincipale::domainDiscovered);
        window->show();
        QVERIFY(discovered.wait(120000));
        // Start-up's messages as ever: one per attempt, then the DNS domain's.
        const QStringList texts = presenter.texts();
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts.mid(0, 6), QStringList(6, QStringLiteral("Impossible to find the PDC !")));
        QVERIFY(texts[6].startsWith(QStringLiteral("Impossible to find the DNS domain !")));
        QVERIFY(Variables::PdcName.isEmpty());
        QCOMPARE(window->DomainNode->text(0), QString());
        presenter.clear();
    }

    void verifyDomainShown()
    {
        QCOMPARE(Variables::PdcName, QStringLiteral("dc1.corp.example.test"));
        QCOMPARE(Variables::DomainDn, QStringLiteral("DC=corp,DC=example,DC=test"));
        QCOMPARE(window->DomainNode->text(0), QStringLiteral("corp.example.test"));
        QCOMPARE(window->StatusPanels[2]->text(), Variables::PdcName);
        QVERIFY(window->statusBar()->toolTip().endsWith(QStringLiteral(" : dc1.corp.example.test")));
        QCOMPARE(window->StatusPanels[0]->text(), Variables::CurrentUser);
    }

private slots:
    void initTestCase()
    {
        store.file(QStringLiteral("USERS/jdupont.LOG"));
        store.file(QStringLiteral("USERS/lnowak.LOG"));
    }

    void informationsFindsTheDomainFirst()
    {
        openWhileTheControllerIsDown();
        QTreeWidgetItem* entry = Child(window->UsersNode, QStringLiteral("lnowak"));
        QVERIFY(entry);
        window->Arbre->setCurrentItem(entry);
        QSignalSpy shown(window.get(), &TFichePrincipale::informationShown);
        window->Informatons1Click();
        QVERIFY(shown.wait(120000));
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages[0].kind, ConsoleDialogs::MessageKind::Information);
        QVERIFY2(presenter.messages[0].text.startsWith(QStringLiteral("User\nIdentifier : lnowak\n")),
                 qPrintable(presenter.messages[0].text));
        verifyDomainShown();
        window.reset();
    }

    void updateAllFindsTheDomainFirst()
    {
        openWhileTheControllerIsDown();
        QSignalSpy discovered(window.get(), &TFichePrincipale::domainDiscovered);
        window->Ractualiser1Click();
        QVERIFY(discovered.wait(120000));
        QVERIFY2(presenter.messages.isEmpty(), qPrintable(presenter.texts().join('\n')));
        verifyDomainShown();
        // The root's summary and the sorted branches are those of any "Update all".
        QCOMPARE(window->UsersNode->childCount(), 2);
        window.reset();
    }
};

QTEST_MAIN(ControllerBackTest)
#include "ControllerBackTest.moc"
