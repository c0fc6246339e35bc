#include "passwordtool/ConfigFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace PasswordTool;

namespace {

const QString kDomainDn = QStringLiteral("DC=corp,DC=example,DC=test");

// What start-up makes of a file with these bytes: defaults, the file, then
// the placeholder.
ConfigSettings SettingsFrom(const QByteArray& content)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(kConfigFileName));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ConfigSettings settings;
    settings.LdapPath = kDomainDn;
    ReadConfigFile(path, settings);
    settings.LdapPath = ReplaceDomainPlaceholder(settings.LdapPath, kDomainDn);
    return settings;
}

} // namespace

TEST(ConfigFile, AbsentFileKeepsEveryDefault)
{
    ConfigSettings settings;
    settings.LdapPath = kDomainDn;
    ReadConfigFile(QStringLiteral("/nonexistent/VeskPasswords.cfg"), settings);
    EXPECT_EQ(settings.LdapPath, kDomainDn);
    EXPECT_EQ(settings.LdapFilter,
              QStringLiteral("(&(objectClass=user)(objectCategory=person)(|(sAMAccountName=%s)(givenName=%s)(sn=%s)))"));
    EXPECT_TRUE(settings.MustChangePassword);
    EXPECT_FALSE(settings.HideMustChange);
}

TEST(ConfigFile, BaseAndFilterLines)
{
    struct Case {
        const char* content;
        const char* base;
        const char* filter; // nullptr: the default filter
    };
    const Case cases[] = {
        {"LDAPPath=OU=Staff,%ldap_domain%\n", "OU=Staff,DC=corp,DC=example,DC=test", nullptr},
        {"LDAPPath=OU=A,%LDAP_DOMAIN%,%LDAP_DOMAIN%\n",
         "OU=A,DC=corp,DC=example,DC=test,%LDAP_DOMAIN%", nullptr},
        {"LDAPPath=\n", "", nullptr},
        {"LDAPPath=OU=A,DC=b\n", "OU=A,DC=b", nullptr},
        // trimmed line, CR LF, blanks and tabs around; the value keeps inner blanks
        {"  \tLDAPPath=OU=Two Words,DC=b \t\r\n", "OU=Two Words,DC=b", nullptr},
        // the later line counts
        {"LDAPFilter=(cn=%s)\r\nLDAPFilter=(sn=%s)\r\n", "DC=corp,DC=example,DC=test", "(sn=%s)"},
        // the value is not trimmed again and keeps further equals signs
        {"LDAPFilter= (a=b)\n", "DC=corp,DC=example,DC=test", " (a=b)"},
        // ignored: remarks, other keys, other letter case, a blank before "="
        {"; LDAPPath=OU=X\nldappath=OU=X\nLDAPPath =OU=X\nLDAPPathX=OU=X\n\n",
         "DC=corp,DC=example,DC=test", nullptr},
        // the last line may end without a line feed; the file is windows-1252
        {"LDAPPath=OU=Comptabilit\xe9,%LDAP_DOMAIN%",
         "OU=Comptabilit\xc3\xa9,DC=corp,DC=example,DC=test", nullptr},
        // a byte-order mark before the first line, as Notepad writes it
        {"\xEF\xBB\xBFLDAPPath=OU=A,DC=b\r\n", "OU=A,DC=b", nullptr},
        // valid UTF-8 is read as UTF-8, with or without the mark
        {"LDAPPath=OU=\xC3\x89quipe,%LDAP_DOMAIN%\n", "OU=\xC3\x89quipe,DC=corp,DC=example,DC=test",
         nullptr},
        {"\xEF\xBB\xBFLDAPFilter=(sn=\xC3\x89*%s)\nLDAPPath=OU=\xC3\x89quipe,DC=b\n",
         "OU=\xC3\x89quipe,DC=b", "(sn=\xC3\x89*%s)"},
        // the same name in windows-1252, and a file that is not UTF-8 as a whole
        {"LDAPPath=OU=\xC9quipe,%LDAP_DOMAIN%\n", "OU=\xC3\x89quipe,DC=corp,DC=example,DC=test",
         nullptr},
        {"LDAPFilter=(sn=\xC3\x89)\nLDAPPath=OU=\xC9quipe,DC=b\n", "OU=\xC3\x89quipe,DC=b",
         "(sn=\xC3\x83\xE2\x80\xB0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const ConfigSettings settings = SettingsFrom(QByteArray(c.content));
        EXPECT_EQ(settings.LdapPath, QString::fromUtf8(c.base));
        EXPECT_EQ(settings.LdapFilter,
                  c.filter ? QString::fromUtf8(c.filter) : QString::fromLatin1(kDefaultFilter));
    }
}

TEST(ConfigFile, BooleanLines)
{
    struct Case {
        const char* content;
        bool mustChange;
        bool hide;
    };
    const Case cases[] = {
        {"UserMustChangePassword=0\n", false, false},
        {"UserMustChangePassword=0\nUserMustChangePassword=1\n", true, false},
        {"UserMustChangePassword=0\nUserMustChangePassword=-1\n", true, false},
        {"UserMustChangePassword=yes\n", true, false},
        {"UserMustChangePassword=0\nUserMustChangePassword=yes\n", false, false},
        {"UserMustChangePassword=0\nUserMustChangePassword=\n", false, false},
        {"UserMustChangePassword=fAlSe\n", false, false},
        {"   HideChangePassword=TRUE\n", true, true},
        {"hidechangepassword=true\n", true, false},
        {"HideChangePassword =true\n", true, false},
        {"HideChangePassword=2.5\n", true, true},
        {"HideChangePassword=0x1\nHideChangePassword=nan\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const ConfigSettings settings = SettingsFrom(QByteArray(c.content));
        EXPECT_EQ(settings.MustChangePassword, c.mustChange);
        EXPECT_EQ(settings.HideMustChange, c.hide);
    }
}

TEST(ConfigFile, ConfigValueTakesTheTextAfterTheFirstEquals)
{
    EXPECT_EQ(ConfigValue(QString()), QString());
    EXPECT_EQ(ConfigValue(QStringLiteral("=")), QString());
    EXPECT_EQ(ConfigValue(QStringLiteral("ab")), QString());
    EXPECT_EQ(ConfigValue(QStringLiteral("a=")), QString());
    EXPECT_EQ(ConfigValue(QStringLiteral("=b")), QStringLiteral("b"));
    EXPECT_EQ(ConfigValue(QStringLiteral("OU=Sales=East")), QStringLiteral("Sales=East"));
}

TEST(ConfigFile, TrimRemovesControlCharactersButNotOtherSpaces)
{
    EXPECT_EQ(TrimControlChars(QStringLiteral("\x01 \t a b \x1f\r\n")), QStringLiteral("a b"));
    // A no-break space (0xA0 in windows-1252) is text, not a blank.
    EXPECT_EQ(TrimControlChars(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));
}
