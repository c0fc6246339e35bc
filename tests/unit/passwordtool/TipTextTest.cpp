/*
 * Tests the text helpers of the user list: the tooltip built from a row and the count shown for
 * the list, each in French or English as the bool argument chooses.
 */
#include "passwordtool/TipText.h"

#include <gtest/gtest.h>

using namespace PasswordTool;

TEST(TipText, SevenFactsAndTheStateInEachLanguageAndNothingWithoutARow)
{
    UserRow row;
    row.caption = QStringLiteral("jdupont");
    // further holds the columns in UserRow order. The tip shows seven of them, leaving out the
    // container, in its own order: full name, caption as Id, title, first name, last name, mail,
    // and distinguished name as FQDN.
    row.further = {QStringLiteral("Dupont"),          QStringLiteral("Jean"),
                   QStringLiteral("Staff"),           QStringLiteral("Technicien"),
                   QStringLiteral("Jean Dupont"),     QStringLiteral("jdupont@corp.example.test"),
                   QStringLiteral("CN=Jean Dupont,OU=Staff,DC=corp")};
    // A known state adds a last line, here "locked out". Lines are joined by \n with none after
    // the last, and French writes Prénom, État and verrouillé.
    row.state.known = row.state.lockedOut = true;

    EXPECT_EQ(InfoTipText(&row, true), QString::fromUtf8("Nom complet : Jean Dupont\n"
                                                         "Id : jdupont\n"
                                                         "Titre : Technicien\n"
                                                         "Pr\xc3\xa9nom : Jean\n"
                                                         "Nom : Dupont\n"
                                                         "Email : jdupont@corp.example.test\n"
                                                         "FQDN : CN=Jean Dupont,OU=Staff,DC=corp\n"
                                                         "\xc3\x89tat : verrouill\xc3\xa9"));
    EXPECT_EQ(InfoTipText(&row, false), QStringLiteral("Full name : Jean Dupont\n"
                                                       "Id : jdupont\n"
                                                       "Title : Technicien\n"
                                                       "First name : Jean\n"
                                                       "Last name : Dupont\n"
                                                       "Email : jdupont@corp.example.test\n"
                                                       "FQDN : CN=Jean Dupont,OU=Staff,DC=corp\n"
                                                       "State : locked out"));
    // No row gives an empty tip.
    EXPECT_EQ(InfoTipText(nullptr, true), QString());
}

TEST(TipText, RowCountGroupsThousands)
{
    // English groups thousands with a comma and French with a no-break space (U+00A0). Below 1,000
    // there is no separator, and zero still reads "0 user(s)".
    EXPECT_EQ(RowCountText(0, false), QStringLiteral("0 user(s)"));
    EXPECT_EQ(RowCountText(999, true), QStringLiteral("999 utilisateur(s)"));
    EXPECT_EQ(RowCountText(2000, false), QStringLiteral("2,000 user(s)"));
    EXPECT_EQ(RowCountText(2000, true), QStringLiteral("2\u00a0000 utilisateur(s)"));
    EXPECT_EQ(RowCountText(1234567, false), QStringLiteral("1,234,567 user(s)"));
}
