/*
 * Table tests of the helpers that turn LDAP paths into distinguished names and read their
 * components. These are followed by checks of the directory calls on inputs refused before
 * anything is read: a malformed path and an unknown interface id. A last test maps LDAP result
 * codes into Windows numbering.
 */
#include "shared/Utils.h"

#include "platform/directory_objects.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(DirectoryPaths, LdapPathToDnTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"LDAP://dc1/CN=x,DC=y", "CN=x,DC=y"},
        {"ldap://dc1/CN=x,DC=y", "CN=x,DC=y"},
        {"LdAp://dc1/CN=x,DC=y", "CN=x,DC=y"},
        {"CN=x,DC=y", "CN=x,DC=y"},
        {"LDAP://CN=a\\/b,DC=y", "b,DC=y"}, // the escaped '/' still splits
        {"LDAP://dc1/CN=a/b,DC=y", "CN=a/b,DC=y"},
        {"LDAP://dc1/CN=ldap://x,DC=y", "CN=ldap://x,DC=y"}, // only the first occurrence goes
        {"", ""},
    };
    for (const auto& [path, dn] : cases)
        EXPECT_EQ(LdapPathToDn(path), QString(dn)) << path;
}

TEST(DirectoryPaths, SkipDnComponentsTable)
{
    // A count of zero or less gives the name whole; skipping every component gives an empty
    // string.
    const QString dn = "CN=John,OU=Sales,DC=corp";
    EXPECT_EQ(SkipDnComponents(dn, 1), "OU=Sales,DC=corp");
    EXPECT_EQ(SkipDnComponents(dn, 2), "DC=corp");
    EXPECT_EQ(SkipDnComponents(dn, 3), "");
    EXPECT_EQ(SkipDnComponents(dn, 0), dn);
    EXPECT_EQ(SkipDnComponents(dn, -2), dn);
    EXPECT_EQ(SkipDnComponents("", 1), "");
    // An escaped comma separates nothing: the parent of Martin, Anne is OU=Staff.
    EXPECT_EQ(SkipDnComponents("CN=Martin\\, Anne,OU=Staff,DC=corp", 1), "OU=Staff,DC=corp");
    EXPECT_EQ(SkipDnComponents(QString::fromUtf8("CN=x,OU=\u00c9quipe (Paris),DC=corp"), 1),
              QString::fromUtf8("OU=\u00c9quipe (Paris),DC=corp"));
    EXPECT_EQ(SkipDnComponents("a,", 1), ""); // not a distinguished name
}

TEST(DirectoryPaths, RdnValueUndoesTheEscapes)
{
    // Components count from 1. Escapes are undone, with hex pairs read as UTF-8 bytes, and a
    // multi-valued component gives its first value. A count out of range, or text that is not a
    // name, gives an empty string.
    const std::tuple<QString, int, QString> cases[] = {
        {"CN=Martin\\, Anne,OU=Sales\\, East,DC=corp", 1, "Martin, Anne"},
        {"CN=Martin\\, Anne,OU=Sales\\, East,DC=corp", 2, "Sales, East"},
        {"CN=Jos\\C3\\A9,OU=Staff,DC=corp", 1, QString::fromUtf8("Jos\u00e9")},
        {"CN=a\\+b\\<c\\>,OU=x+L=Paris,DC=corp", 1, "a+b<c>"},
        {"CN=a,OU=x+L=Paris,DC=corp", 2, "x"},
        {"CN=a,DC=corp", 3, ""},
        {"CN=a,DC=corp", 0, ""},
        {"not a dn", 1, ""},
    };
    for (const auto& [dn, n, value] : cases)
        EXPECT_EQ(RdnValue(dn, n), value) << dn.toStdString() << " " << n;
}

TEST(DirectoryObjects, MalformedPathFailsBeforeAnyConnection)
{
    // Both outputs start filled, so the test sees that a failure clears them.
    QString values = "stale";
    QStringList list {"stale"};
    EXPECT_EQ(ReadDirectoryAttributes("not a path", "sn;givenName", values, list),
              platform::hresult::kAdsBadPathname);
    EXPECT_EQ(values, "");
    EXPECT_TRUE(list.isEmpty());
    // A path with no object, a port above 65535 and a scheme other than LDAP are all refused the
    // same way.
    EXPECT_EQ(ReadDirectoryAttributes("LDAP://", "sn", values), platform::hresult::kAdsBadPathname);
    EXPECT_EQ(ReadDirectoryAttributes("LDAP://dc1:99999/CN=x", "sn", values),
              platform::hresult::kAdsBadPathname);
    EXPECT_EQ(SetUserPassword("http://dc1/CN=x", "irrelevant", true),
              platform::hresult::kAdsBadPathname);
}

TEST(DirectoryObjects, UnknownInterfaceIsRefused)
{
    // An id made up for the test; object starts non-null so the refusal is seen to clear it.
    const platform::Guid other {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(platform::ADsGetObject(u"LDAP://dc1/CN=x", other, &object),
              platform::hresult::kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(LdapClient, CodesInTheWindowsNumbering)
{
    EXPECT_EQ(platform::LdapCodeToWin32(0x20), platform::win32::kDsNoSuchObject);
    // HResultFromWin32 puts a Win32 code under 0x8007 in the high half, so 0x51 maps to 0x203A in
    // the low half. Zero stays zero, and a value already in that form passes unchanged.
    EXPECT_EQ(platform::HResultFromWin32(platform::LdapCodeToWin32(0x51)), 0x8007203Au);
    EXPECT_EQ(platform::HResultFromWin32(platform::LdapCodeToWin32(0x32)), 0x80070005u);
    EXPECT_EQ(platform::HResultFromWin32(0), 0u);
    EXPECT_EQ(platform::HResultFromWin32(0x8007052D), 0x8007052Du);
}
