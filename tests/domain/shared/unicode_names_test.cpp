// Names outside windows-1252 go to the directory and come back unchanged:
// searched for, listed, and read through the path built from what came back.

#include "test_domain.h"

#include <gtest/gtest.h>

using namespace Utils;

namespace {

// Polish and Cyrillic letters are both outside windows-1252, so neither can pass through a
// single-byte code page intact.
const QString kLukasz = QString::fromUtf8("Łukasz Nowak");
const QString kOlga = QString::fromUtf8("Ольга Петрова");

} // namespace

TEST(UnicodeNames, SearchedForListedAndRead)
{
    const QString pdc = test_domain::PdcName();
    // Each case holds a filter, the CN it must find under OU=Staff, and the read values joined
    // with semicolons in the order requested.
    const struct {
        const char* filter;
        QString cn;
        const char* values;
    } cases[] = {
        {"(&(objectClass=user)(givenName=Łukasz))", kLukasz, "lnowak;Nowak;Łukasz;Łukasz Nowak"},
        {"(&(objectClass=user)(sn=Петрова))", kOlga, "opetrova;Петрова;Ольга;Ольга Петрова"},
        {"(&(objectClass=user)(displayName=Ольга*))", kOlga, "opetrova;Петрова;Ольга;Ольга Петрова"},
    };
    for (const auto& c : cases) {
        std::optional<QStringList> list;
        // The filter literal is UTF-8 source text, so it goes through fromUtf8 before ToLdapText.
        ASSERT_EQ(LdapSearchDns(ToLdapText(pdc), ToLdapText(test_domain::BaseDn()),
                                ToLdapText(QString::fromUtf8(c.filter)), list),
                  0u)
            << c.filter;
        ASSERT_TRUE(list.has_value()) << c.filter;
        EXPECT_EQ(*list, QStringList {test_domain::StaffDn(c.cn)}) << c.filter;

        QString values;
        // The path is built from the DN the search returned, so a name changed on the way back
        // would fail here.
        ASSERT_EQ(ReadDirectoryAttributes(DirectoryPath(pdc, list->constFirst()),
                                          "sAMAccountName;sn;givenName;displayName", values),
                  0u);
        EXPECT_EQ(values, QString::fromUtf8(c.values));
    }
}

TEST(UnicodeNames, OneConnectionSearchesAndReads)
{
    const QString pdc = test_domain::PdcName();
    DirectoryConnectionHold hold(pdc);
    QStringList dns;
    // Prefilled with 1 so the check below shows the call wrote the search's own code.
    ResultCode searchCode = 1;
    // The ŻÓŁW* branch matches only the computer under CN=Computers, outside this base, so just
    // the two users come back.
    ASSERT_EQ(hold.SearchDns("OU=Staff," + test_domain::BaseDn(),
                             QString::fromUtf8("(|(sn=Nowak)(sn=Петрова)(cn=ŻÓŁW*))"), dns, searchCode),
              0u);
    EXPECT_EQ(searchCode, 0u);
    ASSERT_EQ(dns.size(), 2);
    EXPECT_TRUE(dns.contains(test_domain::StaffDn(kLukasz)));
    EXPECT_TRUE(dns.contains(test_domain::StaffDn(kOlga)));
    hold.ExpectReads(dns, "sAMAccountName");
    QString values;
    ASSERT_EQ(ReadDirectoryAttributes(DirectoryPath(pdc, test_domain::StaffDn(kOlga)), "sAMAccountName", values),
              0u);
    EXPECT_EQ(values, "opetrova");

    // The computer, found by its name under the domain.
    ASSERT_EQ(hold.SearchDns(test_domain::BaseDn(), QString::fromUtf8("(&(objectClass=computer)(cn=ŻÓŁW-PC01))"),
                             dns, searchCode),
              0u);
    // With the domain root as base the computer is found, and its DN keeps the non-ASCII letters.
    EXPECT_EQ(dns, QStringList {QString::fromUtf8("CN=ŻÓŁW-PC01,CN=Computers,") + test_domain::BaseDn()});

    // A base that does not exist is told apart from an empty answer.
    ASSERT_EQ(hold.SearchDns("OU=Nowhere," + test_domain::BaseDn(), "(objectClass=user)", dns, searchCode), 0u);
    // Unlike LdapSearchDns, which returns 0 with no list, the held connection reports the missing
    // base's code in searchCode and empties the earlier list.
    EXPECT_EQ(searchCode, 0x20u);
    EXPECT_TRUE(dns.isEmpty());
}
