// The windows while the controller stalls: they keep painting, Stop ends the
// walk at once while a read waits, a walk cut short says so, and a start-up
// that found no domain shows the window at once and finds it at the next
// search. These stop the controller: they run alone.

#include "ToolOnTheDomain.h"
#include "stalled_controller.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace {

const QByteArray kStaffBase = "LDAPPath=OU=Staff,%LDAP_DOMAIN%\n";
const QByteArray kBulkBase = "LDAPPath=OU=Bulk,%LDAP_DOMAIN%\n";

// Waits until the list has stopped growing for a while: the walk waits.
void WaitUntilRowsStill(UserListModel& rows)
{
    int last = -1;
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 1500) {
        QTest::qWait(100);
        if (rows.AppendedRows() != last) {
            last = rows.AppendedRows();
            still.restart();
        }
    }
}

} // namespace

using StalledControllerWindow = ToolOnTheDomain;

TEST_F(StalledControllerWindow, StopEndsTheWalkAtOnceWhileAReadWaitsAndTheWindowsPaint)
{
    Open(kBulkBase);
    QSignalSpy firstRows(&Rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
    Fiche().ERecherche->setText(QStringLiteral("*"));
    Fiche().btnRechercher->click();
    ASSERT_TRUE(firstRows.wait(60000));
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped());
        // The rows already fetched are listed; then a read waits on the controller.
        WaitUntilRowsStill(Rows());
        ASSERT_TRUE(Fiche().SearchRunning());
        const int read = Rows().AppendedRows();
        EXPECT_LT(read, 2000);

        // The windows paint and the hourglass turns meanwhile.
        const int frame = Busy().HourglassFrame;
        QTest::qWait(350);
        EXPECT_NE(Busy().HourglassFrame, frame);
        EXPECT_FALSE(Fiche().grab().isNull());
        EXPECT_TRUE(Busy().isVisible());

        QElapsedTimer sinceStop;
        sinceStop.start();
        QTest::mouseClick(Busy().BtnArret, Qt::LeftButton);
        EXPECT_FALSE(Busy().isVisible());
        ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
        // Within a second, with a margin for a loaded machine.
        EXPECT_LT(sinceStop.elapsed(), 1000 + 1000);
        EXPECT_FALSE(Fiche().SearchRunning());
        EXPECT_EQ(Rows().rowCount(), read);
        EXPECT_TRUE(presenter.messages.empty()); // stopped, not cut short
    }
}

TEST_F(StalledControllerWindow, WalkCutShortByAStalledControllerSaysTheListIsIncomplete)
{
    Open(kBulkBase);
    QSignalSpy firstRows(&Rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
    Fiche().ERecherche->setText(QStringLiteral("*"));
    Fiche().btnRechercher->click();
    ASSERT_TRUE(firstRows.wait(60000));
    QElapsedTimer sinceStall;
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped());
        sinceStall.start();
        // The read's time limit is 30 s; the margin is for a loaded machine.
        ASSERT_TRUE(finished.wait(30000 + 20000));
    }
    EXPECT_GE(sinceStall.elapsed(), 20000);
    EXPECT_GT(Rows().rowCount(), 0);
    EXPECT_LT(Rows().rowCount(), 2000);
    EXPECT_FALSE(Busy().isVisible());
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("The list is incomplete !\n"
                             "The time limit of the directory request was exceeded. (Code : 0x80072022)"));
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
