#include "passwordtool/TipText.h"

#include <gtest/gtest.h>

using namespace PasswordTool;

TEST(TipText, SevenLinesInEachLanguageAndNothingWithoutARow)
{
    UserRow row;
    row.caption = QStringLiteral("jdupont");
    row.further = {QStringLiteral("Dupont"),          QStringLiteral("Jean"),
                   QStringLiteral("Staff"),           QStringLiteral("Technicien"),
                   QStringLiteral("Jean Dupont"),     QStringLiteral("jdupont@corp.example.test"),
                   QStringLiteral("CN=Jean Dupont,OU=Staff,DC=corp")};

    EXPECT_EQ(InfoTipText(&row, true), QString::fromUtf8("Nom complet : Jean Dupont\n"
                                                         "Id : jdupont\n"
                                                         "Titre : Technicien\n"
                                                         "Pr\xc3\xa9nom : Jean\n"
                                                         "Nom : Dupont\n"
                                                         "Email : jdupont@corp.example.test\n"
                                                         "FQDN : CN=Jean Dupont,OU=Staff,DC=corp"));
    EXPECT_EQ(InfoTipText(&row, false), QStringLiteral("Full name : Jean Dupont\n"
                                                       "Id : jdupont\n"
                                                       "Title : Technicien\n"
                                                       "First name : Jean\n"
                                                       "Last name : Dupont\n"
                                                       "Email : jdupont@corp.example.test\n"
                                                       "FQDN : CN=Jean Dupont,OU=Staff,DC=corp"));
    EXPECT_EQ(InfoTipText(nullptr, true), QString());
}
