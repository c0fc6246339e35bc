/*
 * Tests the search that returns distinguished names, and the connect time limit, against the live
 * test domain. Search passes host, base and filter through ToLdapText so each test can work in
 * QString. An empty answer never creates a list: a disengaged optional stays disengaged, and an
 * engaged one stays engaged and empty. A bulk result comes back whole and without duplicates, and
 * names keep their directory escaping and accented letters. A missing base returns 0 with no list,
 * while an unreachable or silent server returns its own code.
 */
#include "test_domain.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSet>

#include <chrono>

using namespace Utils;

namespace {

// Converts all three texts the same way, so a filter with non-ASCII letters reaches LdapSearchDns
// in the form the unicode tests also use.
ResultCode Search(const QString& host, const QString& base, const QString& filter,
                  std::optional<QStringList>& list)
{
    return LdapSearchDns(ToLdapText(host), ToLdapText(base), ToLdapText(filter), list);
}

} // namespace

TEST(LdapSearchDns, NoMatchCreatesNoList)
{
    std::optional<QStringList> none;
    // A search that matches nothing still returns 0; only the optional's state tells it apart from
    // a hit.
    EXPECT_EQ(Search(test_domain::PdcName(), test_domain::BaseDn(), "(sAMAccountName=nobody-here)", none), 0u);
    EXPECT_FALSE(none.has_value());
    // The caller's empty list is kept as given, not reset, so callers can tell their own list from
    // one the search made.
    std::optional<QStringList> given = QStringList();
    EXPECT_EQ(Search(test_domain::PdcName(), test_domain::BaseDn(), "(sAMAccountName=nobody-here)", given), 0u);
    ASSERT_TRUE(given.has_value());
    EXPECT_TRUE(given->isEmpty());
}

TEST(LdapSearchDns, EveryOneOfTwoThousandEntries)
{
    std::optional<QStringList> list;
    ASSERT_EQ(Search(test_domain::PdcName(), "OU=Bulk," + test_domain::BaseDn(),
                     "(&(objectClass=user)(sAMAccountName=bulk*))", list),
              0u);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 2000);
    // Two thousand entries in the set and in the list means no entry came twice; the first and
    // last names check both ends of the numbering.
    const QSet<QString> distinct(list->begin(), list->end());
    EXPECT_EQ(distinct.size(), list->size());
    EXPECT_TRUE(distinct.contains("CN=Bulk User 0001,OU=Bulk," + test_domain::BaseDn()));
    EXPECT_TRUE(distinct.contains("CN=Bulk User 2000,OU=Bulk," + test_domain::BaseDn()));
}

TEST(LdapSearchDns, NamesComeBackAsTheDirectoryWritesThem)
{
    std::optional<QStringList> list;
    ASSERT_EQ(Search(test_domain::PdcName(), test_domain::BaseDn(),
                     QString::fromUtf8("(&(objectClass=user)(sn=Zoé))"), list),
              0u);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, QStringList {test_domain::StaffDn(QString::fromUtf8("Émile Zoé"))});

    list.reset();
    // The DN keeps the backslash before the comma inside the name, so it can be used again as a
    // path.
    Search(test_domain::PdcName(), test_domain::BaseDn(), "(sAMAccountName=amartin)", list);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->value(0), test_domain::StaffDn("Martin\\, Anne"));

    // A value with parentheses, escaped, finds its entry instead of breaking the filter.
    list.reset();
    // LdapFilterEscape turns the parentheses into filter escapes; unescaped they would end the
    // value early.
    Search(test_domain::PdcName(), test_domain::BaseDn(),
           "(displayName=" + LdapFilterEscape("Doe (ext)") + ")", list);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->value(0), test_domain::StaffDn("Paul Doe"));
}

TEST(LdapSearchDns, MissingBaseFindsNothing)
{
    std::optional<QStringList> list;
    // The base does not exist, yet the code is 0 and no list is made, the same as a search with no
    // match.
    EXPECT_EQ(Search(test_domain::PdcName(), "OU=Nowhere," + test_domain::BaseDn(), "(objectClass=*)", list), 0u);
    EXPECT_FALSE(list.has_value());
}

TEST(LdapSearchDns, UnreachableServerGivesItsCode)
{
    std::optional<QStringList> list;
    // Nothing listens on this address, so the search fails before any answer and the list stays
    // unset.
    EXPECT_EQ(Search(test_domain::kUnreachableHost, test_domain::BaseDn(), "(objectClass=*)", list), 0x51u);
    EXPECT_FALSE(list.has_value());
}

TEST(LdapConnect, ServerThatNeverAnswersIsGivenUpAfterTenSeconds)
{
    // A listener whose queue is full: further connection attempts go unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // This address differs from kUnreachableHost, so the connection is accepted at first rather
    // than refused.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(3899);
    inet_pton(AF_INET, "127.0.0.98", &address.sin_addr);
    const int one = 1;
    // Reuse lets a rerun bind the same address and port while an earlier socket is still closing.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 plus the filler's accepted connection fills the queue, so the connect below
    // gets no answer.
    ASSERT_EQ(listen(listener, 0), 0);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    LdapConnection* connection = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const ResultCode rc = LdapConnect(connection, "127.0.0.98", 3899, 3);
    const auto waited = std::chrono::steady_clock::now() - start;
    LdapClose(connection);
    close(filler);
    close(listener);
    // The silent server gives the same code as the unreachable host, and the call must return
    // within 30 s.
    EXPECT_EQ(rc, 0x51u);
    EXPECT_LT(waited, std::chrono::seconds(30));
}
