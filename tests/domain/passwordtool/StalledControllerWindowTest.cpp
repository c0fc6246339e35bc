// The windows while the controller stalls: they keep painting and answering
// while a search waits on it, the search ends within its time limit and says
// why, and a start-up that found no domain shows the window at once and finds
// it at the next search. These stop the controller: they run alone.

#include "ToolOnTheDomain.h"
#include "stalled_controller.h"

#include "shared/Utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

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
