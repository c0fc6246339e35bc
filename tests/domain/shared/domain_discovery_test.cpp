/*
 * Checks domain discovery against the test domain: the controller's name from both
 * PrimaryDomainController forms, the three domain names, and the current user's down-level name.
 * The Utils form leaves the text empty when a named domain has no controller. The LibPDC form
 * throws a Vesk::Error whose message begins with the error code, and still empties its output. A
 * failed DomainNames empties all three outputs and returns a code that SystemErrorText can
 * describe.
 */
#include "test_domain.h"

#include "shared/Error.h"
#include "shared/LibPDC.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(DomainDiscovery, LocatorFindsTheController)
{
    QString name;
    PrimaryDomainController("", name);
    // The name comes back with two leading backslashes, which test_domain::PdcName strips before
    // use.
    EXPECT_EQ(name, "\\\\dc1.corp.example.test");
    QString consoleName = "old";
    // Starting from "old" shows the LibPDC form overwrites its output and gives the same text.
    LibPDC::PrimaryDomainController("", consoleName);
    EXPECT_EQ(consoleName, name);
    // A named domain that has no controller: the password tool leaves the text.
    QString untouched;
    PrimaryDomainController("nowhere.corp.example.test", untouched);
    EXPECT_EQ(untouched, "");
    try {
        LibPDC::PrimaryDomainController("nowhere.corp.example.test", consoleName);
        FAIL() << "no error";
    } catch (const Vesk::Error& e) {
        EXPECT_TRUE(e.message().startsWith("Error code : 2453\r")) << e.message().toStdString();
    }
    // Output was emptied even though the call threw.
    EXPECT_EQ(consoleName, "");
}

TEST(DomainDiscovery, DomainNamesOfTheController)
{
    // The "x" prefill shows that every output is overwritten on success and emptied on failure.
    QString netbios = "x", dns = "x", dn = "x";
    ASSERT_EQ(DomainNames(test_domain::PdcName(), netbios, dns, dn), 0u);
    EXPECT_EQ(netbios, "CORP");
    EXPECT_EQ(dns, "corp.example.test");
    EXPECT_EQ(dn, "DC=corp,DC=example,DC=test");
    // No server named: our own controller answers.
    ASSERT_EQ(DomainNames("", netbios, dns, dn), 0u);
    EXPECT_EQ(netbios, "CORP");
}

TEST(DomainDiscovery, FailedEnumerationEmptiesEveryOutput)
{
    QString netbios = "x", dns = "x", dn = "x";
    const ResultCode rc = DomainNames(test_domain::kUnreachableHost, netbios, dns, dn);
    EXPECT_NE(rc, 0u);
    EXPECT_FALSE(SystemErrorText(rc).isEmpty()) << rc;
    EXPECT_EQ(netbios, "");
    EXPECT_EQ(dns, "");
    EXPECT_EQ(dn, "");
}

TEST(DomainDiscovery, CurrentUserInTheDownLevelForm)
{
    QString netbios, dns, dn;
    ASSERT_EQ(DomainNames(test_domain::PdcName(), netbios, dns, dn), 0u);
    QString user;
    ASSERT_EQ(CurrentUserName(kNameSamCompatible, user), 0u);
    // Compared in lower case, so the case the system returns for domain or user does not matter.
    EXPECT_EQ(user.toLower(), "corp\\administrator");
}
