// What the tool decides on its own around a reset: the rules a password
// breaks, whether a stopped write went through, a privileged membership.

#include "passwordtool/AccountState.h"
#include "passwordtool/PasswordRules.h"
#include "passwordtool/StoppedWrite.h"

#include <gtest/gtest.h>

using namespace PasswordTool;

namespace {

PasswordPolicy DomainRules()
{
    PasswordPolicy policy;
    policy.known = true;
    policy.minLength = 7;
    policy.complexity = true;
    policy.historyLength = 24;
    policy.minAge = -864000000000LL; // one day
    return policy;
}

} // namespace

TEST(PasswordRules, NameOnlyTheRulesThePasswordBreaks)
{
    const QString tooShort = QStringLiteral("too short : at least 7 characters");
    const QString kinds = QStringLiteral(
        "not varied enough : three kinds of characters are needed among capitals, small letters, digits and signs");
    struct Case {
        const char* password;
        QStringList broken;
    };
    const Case cases[] = {
        {"abc", {tooShort, kinds}},
        {"Abcdefgh", {kinds}},
        {"Abc-12", {tooShort}},
        {"Vk-2024-ok!", {}},
        {"\xc3\x89t\xc3\xa9-2024", {}}, // É capital, é small, digits, sign
        {"xJDUPONT-9", {QStringLiteral("contains the account's name : jdupont")}},
        {"Dupont-1234", {QStringLiteral("contains the account's name : Dupont")}},
        {"Jea-1234", {}}, // "Jea" is no part of the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(BrokenRules(QString::fromUtf8(c.password), DomainRules(), QStringLiteral("jdupont"),
                              QStringLiteral("Jean Dupont"), false),
                  c.broken);
    }
    // History and minimum age are never named: a reset is not held to them.
    EXPECT_EQ(BrokenRules(QStringLiteral("a"), DomainRules(), {}, {}, true),
              (QStringList{QString::fromUtf8("trop court : au moins 7 caractères"),
                           QString::fromUtf8("pas assez varié : il faut trois sortes de caractères parmi "
                                             "majuscules, minuscules, chiffres et signes")}));
    // Without complexity only the length counts; an unknown policy checks nothing.
    PasswordPolicy lengthOnly = DomainRules();
    lengthOnly.complexity = false;
    EXPECT_TRUE(BrokenRules(QStringLiteral("jdupontx"), lengthOnly, QStringLiteral("jdupont"), {}, false).isEmpty());
    EXPECT_TRUE(BrokenRules(QStringLiteral("a"), PasswordPolicy {}, {}, {}, false).isEmpty());
}

TEST(StoppedWrite, TheAccountTellsWhetherTheStoppedWriteWentThrough)
{
    struct Case {
        WriteMarks before;
        WriteMarks after;
        bool mustChange;
        StoppedWriteVerdict verdict;
    };
    using V = StoppedWriteVerdict;
    const Case cases[] = {
        {{"100", "5"}, {"200", "6"}, false, V::Changed},
        {{"0", "5"}, {"0", "6"}, true, V::Changed},       // must change, before and after
        {{"100", "5"}, {"100", "5"}, false, V::NotChanged},
        {{"100", "5"}, {"100", "6"}, false, V::NotChanged}, // something else changed
        {{"100", "5"}, {"", ""}, false, V::Unknown},        // not read back
        {{"", ""}, {"200", "6"}, false, V::Unknown},        // not read before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.before.pwdLastSet + "/" + c.after.pwdLastSet + "/" + c.after.usnChanged).toStdString());
        EXPECT_EQ(JudgeStoppedWrite(c.before, c.after, c.mustChange), c.verdict);
    }
}

TEST(AccountState, PrivilegedThroughTheAccountsGroups)
{
    const QString domain = QStringLiteral("S-1-5-21-1-2-3");
    struct Case {
        QStringList groups;
        bool privileged;
    };
    const Case cases[] = {
        {{"S-1-5-21-1-2-3-513"}, false},                   // Domain Users
        {{"S-1-5-21-1-2-3-513", "S-1-5-21-1-2-3-512"}, true}, // Domain Admins
        {{"S-1-5-21-1-2-3-518"}, true},                    // Schema Admins
        {{"S-1-5-21-1-2-3-519"}, true},                    // Enterprise Admins
        {{"S-1-5-21-9-9-9-512"}, false},                   // another domain's admins
        {{"S-1-5-32-544"}, true},                          // Administrators
        {{"S-1-5-32-551"}, true},                          // Backup Operators
        {{"S-1-5-32-545"}, false},                         // Users
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups.join(',').toStdString());
        EXPECT_EQ(HoldsPrivilegedGroup(c.groups, domain), c.privileged);
    }
}
