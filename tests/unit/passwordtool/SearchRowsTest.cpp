/*
 * Tests the helpers behind the user search. BuildSearchFilter fills a directory filter template
 * with the typed text, and ContainerName takes a row's container from its directory path.
 * UserRowFromValues turns one read's positional values plus that path into a row's columns and
 * account state. The row tests build their paths with Utils::DirectoryPath rather than by hand.
 */
#include "passwordtool/SearchRows.h"
#include "shared/Utils.h"

#include <gtest/gtest.h>

using namespace PasswordTool;

TEST(SearchFilter, TextGoesIntoEveryPlaceholderEscapedButWildcardsStay)
{
    // The template has three %s placeholders, and each gets the same text, so "*" yields three
    // wildcards and an empty text yields three empty values.
    const QString defaultFilter =
        QStringLiteral("(&(objectClass=user)(|(sAMAccountName=%s)(givenName=%s)(sn=%s)))");
    EXPECT_EQ(BuildSearchFilter(defaultFilter, QStringLiteral("*")),
              QStringLiteral("(&(objectClass=user)(|(sAMAccountName=*)(givenName=*)(sn=*)))"));
    EXPECT_EQ(BuildSearchFilter(defaultFilter, QString()),
              QStringLiteral("(&(objectClass=user)(|(sAMAccountName=)(givenName=)(sn=)))"));

    struct Case {
        const char* text;
        const char* filter;
    };
    const Case cases[] = {
        {"Doe (ext)", "(displayName=Doe \\28ext\\29)"},
        {"Du*", "(displayName=Du*)"},
        {"a)(objectClass=*", "(displayName=a\\29\\28objectClass=*)"},
        {"back\\slash", "(displayName=back\\5cslash)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both sides are lowered because only the escape matters, not the case of its hex digits:
        // "(", ")" and "\" become \28, \29 and \5c, while "*" passes as a wildcard.
        EXPECT_EQ(BuildSearchFilter(QStringLiteral("(displayName=%s)"), QString::fromUtf8(c.text))
                      .toLower(),
                  QString::fromUtf8(c.filter).toLower());
    }
    // A NUL typed into the box cannot end the value early.
    EXPECT_FALSE(BuildSearchFilter(QStringLiteral("(cn=%s)"), QString(QChar(0))).contains(QChar(0)));
}

TEST(SearchFilter, TemplateWithoutPlaceholderIgnoresTheTextAndOnlyExactPlaceholdersCount)
{
    EXPECT_EQ(BuildSearchFilter(QStringLiteral("(objectClass=user)"), QStringLiteral("jdupont")),
              QStringLiteral("(objectClass=user)"));
    // Only a lowercase %s is a placeholder; %S is left as written.
    EXPECT_EQ(BuildSearchFilter(QStringLiteral("(cn=%S)(sn=%s)"), QStringLiteral("x")),
              QStringLiteral("(cn=%S)(sn=x)"));
}

TEST(ContainerName, IsTheValueOfTheParentComponent)
{
    struct Case {
        const char* path;
        const char* container;
    };
    // The container is the value of the component after the first unescaped comma, whatever the
    // case of the scheme and whether a host is named. A path with a single component has no
    // container.
    const Case cases[] = {
        {"LDAP://dc1/CN=Anne Martin,OU=Sales,DC=x,DC=y", "Sales"},
        {"LDAP://dc1/CN=Anne Martin,CN=Users,DC=x,DC=y", "Users"},
        {"ldap://dc1/CN=Anne,DC=x,DC=y", "x"},
        // an escaped comma stays inside its component
        {"LDAP://dc1/CN=Martin\\, Anne,OU=Sales,DC=x,DC=y", "Sales"},
        {"LDAP://dc1/CN=Martin\\2C Anne,OU=Sales,DC=x,DC=y", "Sales"},
        // the container's own escapes are shown unescaped
        {"LDAP://dc1/CN=a,OU=Sales\\, East,DC=x", "Sales, East"},
        {"LDAP://dc1/CN=a,OU=Comptabilit\\C3\\A9,DC=x", "Comptabilit\xc3\xa9"},
        {"LDAP://dc1/CN=a,OU=Back\\\\slash,DC=x", "Back\\slash"},
        // no parent
        {"LDAP://dc1/CN=lonely", ""},
        {"LDAP://dc1/CN=Martin\\, Anne", ""},
        // without a controller name (domain not found)
        {"LDAP:///CN=a,OU=Staff,DC=x", "Staff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ContainerName(QString::fromUtf8(c.path)), QString::fromUtf8(c.container));
    }
}

TEST(UserRow, ColumnsComeFromTheValueListAndTheDistinguishedName)
{
    const QString dn = QStringLiteral("CN=Martin\\, Anne,OU=Staff,DC=corp,DC=example,DC=test");
    const QString path = Utils::DirectoryPath(QStringLiteral("dc1.corp.example.test"), dn);
    EXPECT_EQ(path, QStringLiteral("LDAP://dc1.corp.example.test/") + dn);

    // A value holding ';' stays in its own column.
    const UserRow row = UserRowFromValues(
        {QStringLiteral("amartin"), QStringLiteral("Martin"), QStringLiteral("Anne"),
         QStringLiteral("Directrice; Paris"), QStringLiteral("Martin, Anne"),
         QStringLiteral("amartin@corp.example.test")},
        path);
    // Values are positional: caption, last name, first name, title, full name, mail. The container
    // and distinguished name come from the path instead.
    EXPECT_EQ(row.caption, QStringLiteral("amartin"));
    EXPECT_EQ(row.text(UserRow::LastName), QStringLiteral("Martin"));
    EXPECT_EQ(row.text(UserRow::FirstName), QStringLiteral("Anne"));
    EXPECT_EQ(row.text(UserRow::Container), QStringLiteral("Staff"));
    EXPECT_EQ(row.text(UserRow::Title), QStringLiteral("Directrice; Paris"));
    EXPECT_EQ(row.text(UserRow::FullName), QStringLiteral("Martin, Anne"));
    EXPECT_EQ(row.text(UserRow::Mail), QStringLiteral("amartin@corp.example.test"));
    EXPECT_EQ(row.text(UserRow::DistinguishedName), dn);

    // Missing values read as empty texts.
    const UserRow shortRow = UserRowFromValues({QStringLiteral("x")}, path);
    EXPECT_EQ(shortRow.caption, QStringLiteral("x"));
    EXPECT_EQ(shortRow.text(UserRow::Mail), QString());
    // The two-argument call, given one value, leaves the account's state marked unknown.
    EXPECT_FALSE(shortRow.state.known);
}

TEST(UserRow, TheStateComesFromTheSameRead)
{
    const QString path = Utils::DirectoryPath(QStringLiteral("dc1"), QStringLiteral("CN=k,CN=Users,DC=x"));
    PasswordTool::PasswordPolicy policy;
    policy.known = true;
    policy.lockoutDuration = -18'000'000'000LL; // 30 minutes
    const std::int64_t now = 134'416'000'000'000'000LL;
    // After the six user values come the state values. The eighth lies 600,000,000 units before
    // now, one minute in the units where the policy's -18,000,000,000 is 30 minutes, so it falls
    // within the lockout span.
    const UserRow row = UserRowFromValues(
        {QStringLiteral("krbtgt"), {}, {}, {}, {}, {}, QStringLiteral("514"),
         QString::number(now - 600'000'000LL), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("TRUE")},
        path, policy, now);
    EXPECT_TRUE(row.state.known);
    EXPECT_TRUE(row.state.disabled);
    EXPECT_TRUE(row.state.lockedOut);
    EXPECT_TRUE(row.state.mustChange);
    EXPECT_TRUE(row.state.protectedAccount);
    // A row's read asks for kRowAttributes, so it must be the user attributes then the state
    // attributes joined by ';', the order the positional values above rely on.
    EXPECT_EQ(QString::fromLatin1(PasswordTool::kRowAttributes),
              QString::fromLatin1(PasswordTool::kUserAttributes) + QLatin1Char(';')
                  + QString::fromLatin1(PasswordTool::kStateAttributes));
}
