// A controller that stops answering in the middle of a search: the rows of the
// pages that came are listed, and the tool says the list is incomplete rather
// than pass a part for the whole.

#include "AnswerCuttingRelay.h"
#include "ToolOnTheDomain.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "shared/Utils.h"

using SearchCutShort = ToolOnTheDomain;

TEST_F(SearchCutShort, ThePagesThatCameAreListedAndTheListSaysItIsIncomplete)
{
    Open(kBulkBase);
    const QHostInfo controller = QHostInfo::fromName(Variables::PdcName);
    ASSERT_FALSE(controller.addresses().isEmpty());
    AnswerCuttingRelay relay(controller.addresses().first());
    ASSERT_TRUE(relay.listening());
    Variables::PdcName += QStringLiteral(":%1").arg(relay.port());

    // Through the relay, everything passing: the whole answer's size.
    Search(QStringLiteral("*"));
    ASSERT_EQ(Rows().rowCount(), 2000);
    ASSERT_TRUE(presenter.messages.empty());
    const qint64 whole = relay.passed();

    // The 2,000 entries come in two pages of 1,000: three quarters of the
    // answer hold the first page whole and the second in part.
    relay.Restart(whole * 3 / 4);
    QElapsedTimer sinceSearch;
    sinceSearch.start();
    Search(QStringLiteral("*"));
    // The page waits out its time limit (30 s), once: the margin is for a loaded machine.
    EXPECT_GE(sinceSearch.elapsed(), 25000);
    EXPECT_LT(sinceSearch.elapsed(), 30000 + 20000);
    EXPECT_EQ(Rows().rowCount(), 1000);
    EXPECT_FALSE(Busy().isVisible());
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text.toStdString(),
              (QStringLiteral("The list is incomplete !\n") + Utils::LdapErrorText(0x55, false)
               + QStringLiteral(" (Code : 0x00000055)"))
                  .toStdString());
}

TEST_F(SearchCutShort, RowsShowPageByPageAndStopKeepsThoseThatCame)
{
    Open(kBulkBase);
    const QHostInfo controller = QHostInfo::fromName(Variables::PdcName);
    ASSERT_FALSE(controller.addresses().isEmpty());
    AnswerCuttingRelay relay(controller.addresses().first());
    ASSERT_TRUE(relay.listening());
    Variables::PdcName += QStringLiteral(":%1").arg(relay.port());
    Search(QStringLiteral("*"));
    ASSERT_EQ(Rows().rowCount(), 2000);
    const qint64 whole = relay.passed();

    // The first page comes, the second is held back: its rows are listed
    // while the search still waits, with the busy window and its Stop.
    relay.Restart(whole * 3 / 4);
    QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
    Fiche().ERecherche->setText(QStringLiteral("*"));
    Fiche().btnRechercher->click();
    QTRY_VERIFY_WITH_TIMEOUT(Rows().rowCount() == 1000 || finished.count() > 0, 20000);
    ASSERT_TRUE(Fiche().SearchRunning());
    EXPECT_EQ(Fiche().StatusCount->text(), QStringLiteral("1,000 user(s)"));
    QTRY_VERIFY_WITH_TIMEOUT(Busy().isVisible(), 5000);
    Busy().BtnArret->click();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kWaitMs));
    // Stop keeps the rows that came and says the list is incomplete, without a box.
    EXPECT_EQ(Rows().rowCount(), 1000);
    EXPECT_FALSE(Busy().isVisible());
    EXPECT_EQ(Fiche().StatusCount->text(),
              QStringLiteral("1,000 user(s) (incomplete list : search stopped)"));
    EXPECT_TRUE(presenter.messages.empty());

    // A search that runs to its end says nothing of the kind.
    relay.Restart(-1);
    Search(QStringLiteral("*"));
    EXPECT_EQ(Rows().rowCount(), 2000);
    EXPECT_EQ(Fiche().StatusCount->text(), QStringLiteral("2,000 user(s)"));
}
