// The windows while the controller stalls: they keep painting and answering
// while a search waits on it, the search ends within its time limit and says
// why, and a start-up that found no domain shows the window at once and finds
// it at the next search. These stop the controller: they run alone.

#include "DirectoryProbe.h"
#include "ToolOnTheDomain.h"
#include "stalled_controller.h"

#include "shared/Utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

using StalledControllerWindow = ToolOnTheDomain;

TEST_F(StalledControllerWindow, TheWindowAnswersWhileASearchWaitsAndTheSearchEndsWithinItsLimit)
{
    Open(kBulkBase);
    QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
    QElapsedTimer sinceSearch;
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped());
        sinceSearch.start();
        Fiche().ERecherche->setText(QStringLiteral("*"));
        Fiche().btnRechercher->click();
        // The click came back at once; the hourglass shows while the window paints and takes keys.
        EXPECT_LT(sinceSearch.elapsed(), 2000);
        QTest::qWait(500);
        ASSERT_TRUE(Fiche().SearchRunning());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_FALSE(Fiche().grab().isNull());
        QTest::keyClicks(Fiche().ERecherche, QStringLiteral("x"));
        EXPECT_EQ(Fiche().ERecherche->text(), QStringLiteral("*x"));
        // The bind's time limit is 30 s; the margin is for a loaded machine.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(30000 + 20000));
    }
    EXPECT_GE(sinceSearch.elapsed(), 25000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Rows().rowCount(), 0);
    EXPECT_FALSE(Busy().isVisible());
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("The search could not be done !\n") + Utils::LdapErrorText(0x55, false)
                  + QStringLiteral(" (Code : 0x00000055)"));

    // The controller answers again: the next search lists everything.
    presenter.messages.clear();
    Search(QStringLiteral("*"));
    EXPECT_EQ(Rows().rowCount(), 2000);
    EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(StalledControllerWindow, WindowShowsAtOnceWithAStalledControllerAndTheNextSearchFindsTheDomain)
{
    QElapsedTimer sinceStart;
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped());
        sinceStart.start();
        Create(kStaffBase);
        EXPECT_LT(sinceStart.elapsed(), 5000);
        EXPECT_TRUE(Fiche().isVisible());
        EXPECT_TRUE(Fiche().DiscoveryRunning());
        EXPECT_FALSE(Fiche().grab().isNull());
        WaitForDiscovery();
    }
    // Bounded by the resolver's own limits (two look-ups of the controller).
    EXPECT_LT(sinceStart.elapsed(), 60000);
    EXPECT_TRUE(Variables::PdcName.isEmpty());
    EXPECT_TRUE(presenter.messages.empty()); // start-up stays silent

    // The controller answers again: the search finds the domain first.
    Search(QStringLiteral("Nowak"));
    EXPECT_FALSE(Variables::PdcName.isEmpty());
    EXPECT_EQ(Fiche().EBaseLDAP->text(), QStringLiteral("OU=Staff,") + Variables::DomainDn);
    EXPECT_EQ(Fiche().StatusController->text(), Variables::PdcName);
    ASSERT_EQ(Rows().rowCount(), 1);
    EXPECT_EQ(Rows().Row(0)->caption, QStringLiteral("lnowak"));
    EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(StalledControllerWindow, StopEndsASearchThatWaitsOnTheController)
{
    Open(kBulkBase);
    QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped());
        Fiche().ERecherche->setText(QStringLiteral("*"));
        Fiche().btnRechercher->click();
        // The busy window and its Stop come while the search waits.
        QTRY_VERIFY_WITH_TIMEOUT(Busy().isVisible(), 10000);
        ASSERT_TRUE(Fiche().SearchRunning());
        EXPECT_FALSE(Busy().BtnArret->isHidden());
        Busy().BtnArret->click();
        // Stop gives the wait up: the search ends while the controller is still stopped.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(15000));
        EXPECT_FALSE(Fiche().SearchRunning());
    }
    EXPECT_FALSE(Busy().isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Rows().rowCount(), 0);
    EXPECT_EQ(Fiche().StatusCount->text(), QStringLiteral("0 user(s) (incomplete list : search stopped)"));
    EXPECT_TRUE(presenter.messages.empty());

    Search(QStringLiteral("*"));
    EXPECT_EQ(Rows().rowCount(), 2000);
}

TEST_F(StalledControllerWindow, StopEndsAResetThatWaitsOnTheControllerAndSaysWhatHappened)
{
    Open(kStaffBase);
    Search(QStringLiteral("pwtest1"));
    ASSERT_EQ(Rows().rowCount(), 1);
    Select(QStringLiteral("pwtest1"));
    const QString dn = Rows().Row(0)->text(PasswordTool::UserRow::DistinguishedName);
    const QString before = DirectoryProbe::Value(Variables::PdcName, dn, QStringLiteral("pwdLastSet"));
    ASSERT_FALSE(before.isEmpty());

    // The controller stops once the password is confirmed: the write waits on it.
    std::optional<StalledController> stalled;
    presenter.AnswerDialog({[&](TFicheMotDePasse& fiche) {
        stalled.emplace();
        TickAndPressOk(FreshPassword(), false)(fiche);
    }});
    QSignalSpy finished(&Fiche(), &TFichePrincipale::passwordChangeFinished);
    Fiche().LVUtilisateursDblClick();
    // The account's groups are read first, then the dialog opens.
    QTRY_VERIFY_WITH_TIMEOUT(stalled.has_value(), 20000);
    ASSERT_TRUE(stalled->stopped());
    ASSERT_TRUE(Fiche().PasswordWriteRunning());
    QTRY_VERIFY_WITH_TIMEOUT(Busy().isVisible(), 10000);
    Busy().BtnArret->click();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(15000));
    EXPECT_FALSE(Fiche().PasswordWriteRunning());
    EXPECT_FALSE(Busy().isVisible());
    stalled.reset();

    // What it says is what the account shows.
    ASSERT_EQ(presenter.messages.size(), 1u);
    const QString after = DirectoryProbe::Value(Variables::PdcName, dn, QStringLiteral("pwdLastSet"));
    if (after == before) {
        EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Error);
        EXPECT_TRUE(presenter.messages[0].text.startsWith(QStringLiteral("Password has not been changed !\n")))
            << presenter.messages[0].text.toStdString();
    } else {
        EXPECT_TRUE(presenter.messages[0].text.startsWith(QStringLiteral("Password has been changed !\n")))
            << presenter.messages[0].text.toStdString();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
