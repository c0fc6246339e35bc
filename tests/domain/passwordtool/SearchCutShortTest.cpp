// A controller that stops answering in the middle of a search: the rows of the
// pages that came are listed, and the tool says the list is incomplete rather
// than pass a part for the whole.

#include "AnswerCuttingRelay.h"
#include "ToolOnTheDomain.h"

#include <QElapsedTimer>
#include <QHostInfo>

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
