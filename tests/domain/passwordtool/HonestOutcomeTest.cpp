// What the search and the password change say when they cannot run, in both
// languages: the reason and its code, never an empty list or a bare local error.

#include "ToolOnTheDomain.h"
#include "no_ticket.h"

#include "shared/Utils.h"

#include <QApplication>

using HonestOutcome = ToolOnTheDomain;

// PdcName is changed after Open, so only the searches that follow point at an address where
// nothing listens. The English and French messages carry the same code; only the words differ.
TEST_F(HonestOutcome, FailedConnectionSaysWhyInBothLanguages)
{
    Open(kStaffBase);
    Variables::PdcName = QStringLiteral("127.0.0.99"); // nobody listens there
    Search(QStringLiteral("*"));
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Error);
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("The search could not be done !\n"
                             "The directory server is down or cannot be reached. (Code : 0x00000051)"));
    Variables::FrenchMode = true;
    Search(QStringLiteral("*"));
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages[1].text,
              QString::fromUtf8("La recherche n'a pas pu être faite !\n"
                                "Le serveur d'annuaire est arrêté ou injoignable. (Code : 0x00000051)"));
    // The failed searches leave no rows, and no override cursor is left set.
    EXPECT_EQ(Rows().rowCount(), 0);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(HonestOutcome, MissingTicketIsNamedBySearchAndPasswordChange)
{
    Open(kStaffBase);
    Search(QStringLiteral("pwtest1"));
    ASSERT_EQ(Rows().rowCount(), 1);
    Select(QStringLiteral("pwtest1"));
    // noTicket lives to the end of the test, so the French search further down also runs without a
    // ticket.
    const NoTicket noTicket;

    // Both entries are equal, so the only failure left for the change is the missing ticket.
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("Never-Sent-1!"), QStringLiteral("Never-Sent-1!"))});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("Password has not been changed !\nNo Kerberos credentials: obtain a ticket "
                             "with kinit or log on to the domain. (Code : 0x8009030E)"));

    Variables::FrenchMode = true;
    Search(QStringLiteral("*"));
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_TRUE(presenter.messages[1].text.startsWith(QString::fromUtf8("La recherche n'a pas pu être faite !\n")));
    EXPECT_TRUE(presenter.messages[1].text.contains(QStringLiteral("Kerberos")));
    // The French message is checked by its first line, the word Kerberos and its code, not word
    // for word.
    EXPECT_TRUE(presenter.messages[1].text.endsWith(QStringLiteral("(Code : 0x00000052)")));
}
