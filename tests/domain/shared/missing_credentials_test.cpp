// Without a Kerberos ticket every kind of directory call says so, each in its
// own code space, rather than a bare local error.

#include "no_ticket.h"
#include "test_domain.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(MissingCredentials, EachSpaceNamesTheMissingTicket)
{
    const QString pdc = test_domain::PdcName();
    ASSERT_FALSE(pdc.isEmpty());
    const QString path = test_domain::Path(test_domain::StaffDn("Jean Dupont"));
    // From here to the end of the test, KRB5CCNAME points at an empty cache, so no call has a
    // ticket.
    const NoTicket noTicket;

    std::optional<QStringList> list;
    const ResultCode search = LdapSearchDns(ToLdapText(pdc), ToLdapText(test_domain::BaseDn()),
                                            "(sAMAccountName=jdupont)", list);
    EXPECT_EQ(search, 0x52u);
    EXPECT_TRUE(LdapErrorText(search, false).contains("Kerberos"));

    QString values;
    const ResultCode read = ReadDirectoryAttributes(path, "sn", values);
    // The path-based read fails in another code space than the LDAP search, with its own English
    // text.
    EXPECT_EQ(read, 0x8009030Eu);
    EXPECT_EQ(SystemErrorText(read, false),
              "No Kerberos credentials: obtain a ticket with kinit or log on to the domain.");
    // Setting a password fails with the same code as the read.
    EXPECT_EQ(SetUserPassword(path, "Whatever-1234!", false), 0x8009030Eu);

    QString netbios, dns, domainDn;
    const ResultCode names = DomainNames(pdc, netbios, dns, domainDn);
    EXPECT_EQ(names, 1312u);
    // With true as second argument the text comes back in French here; only the first 20
    // characters are compared.
    EXPECT_EQ(SystemErrorText(names, true).left(20), QString::fromUtf8("Aucun ticket Kerbero"));
}
