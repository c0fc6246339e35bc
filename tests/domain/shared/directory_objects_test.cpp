/*
 * Tests the directory object layer against the live test domain. ReadDirectoryAttributes reads
 * named attributes of one entry into a ';'-joined text and, when asked, a list; SetUserPassword
 * sets a password with or without the must-change flag, which the tests check through pwdLastSet.
 * DirectoryConnectionHold is set up for a series of reads, either told ahead which entries and
 * names will be read or filled from a search's own answer; those tests compare each read made
 * under the hold with the same read made plainly. The password tests change test accounts on the
 * domain, and one switches the Kerberos credential cache through the environment.
 */
#include "test_domain.h"

#include "platform/directory_objects.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace Utils;

namespace {

// Reads one attribute of a Staff user. A failing read is recorded by the EXPECT, and whatever text
// the read left is still returned, so the caller's checks go on.
QString PwdLastSet(const QString& cn)
{
    QString value;
    EXPECT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn(cn)), "pwdLastSet", value), 0u);
    return value;
}

} // namespace

TEST(ReadDirectoryAttributes, SixAttributesOfAUser)
{
    QString values;
    QStringList list;
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")),
                                      "sAMAccountName;sn;givenName;title;displayName;mail", values, list),
              0u);
    // FieldAt counts from 1: field 1 is the first name asked for, and field 4 the fourth, here the
    // title.
    EXPECT_EQ(FieldAt(values, 1), "jdupont");
    EXPECT_EQ(FieldAt(values, 4), "Technicien");
    EXPECT_EQ(list.size(), 6);
    // The list holds the same fields as the text, so joining it with ';' gives the text back when
    // no value contains ';'.
    EXPECT_EQ(list.join(';'), values);
}

TEST(ReadDirectoryAttributes, UnreadableAttributesGiveEmptyFields)
{
    QString values;
    QStringList list;
    // No title at all.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Nina Notitle")),
                                      "sAMAccountName;title;sn", values, list),
              0u);
    // An absent attribute keeps its place as an empty field, so the fields stay aligned with the
    // names asked for.
    EXPECT_EQ(values, "nnotitle;;Notitle");
    EXPECT_EQ(list, (QStringList {"nnotitle", "", "Notitle"}));
    // Several values make no one text; a value holding ';' shifts the text form only.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")),
                                      "otherTelephone;description;sn", values, list),
              0u);
    // The attribute with several values gives an empty field. The description's own ';' makes the
    // text four fields for three names, while the list keeps three entries.
    EXPECT_EQ(values, ";Sales; Paris;Dupont");
    EXPECT_EQ(list, (QStringList {"", "Sales; Paris", "Dupont"}));
    // One name: no separator; no names: nothing.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")), "sn", values), 0u);
    // A single name gives its value alone, with no separator.
    EXPECT_EQ(values, "Dupont");
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")), "", values, list), 0u);
    // An empty name list still succeeds, with an empty text and an empty list.
    EXPECT_EQ(values, "");
    EXPECT_TRUE(list.isEmpty());
}

TEST(ReadDirectoryAttributes, AccentedAndEscapedNames)
{
    QString values;
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn(QString::fromUtf8("Émile Zoé"))),
                                      "givenName;sn", values),
              0u);
    // Accented values come back unchanged in both fields.
    EXPECT_EQ(values, QString::fromUtf8("Émile;Zoé"));
    // The CN is written with its backslash escape in the path, while displayName comes back with
    // the plain comma.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Martin\\, Anne")),
                                      "displayName", values),
              0u);
    EXPECT_EQ(values, "Martin, Anne");
}

TEST(ReadDirectoryAttributes, ObjectNotObtained)
{
    // Starting from "stale" shows that a failed read empties the output rather than leaving the
    // old text.
    QString values = "stale";
    EXPECT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Nobody Here")), "sn", values),
              0x80072030u);
    EXPECT_EQ(values, "");
    // A host that cannot be reached gives a different code from an entry that cannot be obtained,
    // so callers can tell the two apart.
    EXPECT_EQ(ReadDirectoryAttributes(QStringLiteral("LDAP://%1/%2").arg(test_domain::kUnreachableHost,
                                                                          test_domain::StaffDn("Jean Dupont")),
                                      "sn", values),
              0x8007203Au);
}

TEST(ReadDirectoryAttributes, HeldConnectionServesAWalk)
{
    // Reads made while the hold lives are checked one after another; each still gives the entry's
    // own cn.
    DirectoryConnectionHold hold(test_domain::PdcName());
    QString values;
    for (const char* cn : {"Jean Dupont", "Paul Doe", "Nina Notitle"}) {
        ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn(cn)), "cn", values), 0u);
        EXPECT_EQ(values, cn);
    }
}

TEST(ReadDirectoryAttributes, AnnouncedWalkReadsWhatSingleReadsRead)
{
    // The list mixes an escaped comma, accented names and an entry the read cannot obtain, so the
    // hold meets each kind.
    const QStringList cns {"Jean Dupont", "Martin\\, Anne", QString::fromUtf8("Émile Zoé"), "Nobody Here",
                           "Nina Notitle"};
    QStringList dns;
    for (const QString& cn : cns)
        dns << test_domain::StaffDn(cn);
    const QString announced = "sn;title;otherTelephone";
    QStringList expected, expectedCodes;
    // The expected results are taken first, with no hold, for both the announced names and a
    // second set that is never announced.
    for (const QString& dn : dns)
        for (const QString& names : {announced, QString("sn;mail")}) {
            QString values;
            expectedCodes << FormatResultCode(ReadDirectoryAttributes(test_domain::Path(dn), names, values));
            expected << values;
        }
    DirectoryConnectionHold hold(test_domain::PdcName());
    // Announced in another order than read, with an entry that is never read.
    hold.ExpectReads(QStringList {dns[4], dns[0], dns[1], dns[2], dns[3], test_domain::StaffDn("Paul Doe")},
                     announced);
    QStringList got, codes;
    for (const QString& dn : dns)
        for (const QString& names : {announced, QString("sn;mail")}) {
            QString values;
            codes << FormatResultCode(ReadDirectoryAttributes(test_domain::Path(dn), names, values));
            got << values;
        }
    // Under the hold, every code and every text equals the plain read's, failures included.
    EXPECT_EQ(codes, expectedCodes);
    EXPECT_EQ(got, expected);
    // Each DN gives two reads, so index 6 is the first read of the fourth DN.
    EXPECT_EQ(expectedCodes[6], "0x80072030"); // Nobody Here
    // Index 0 is the first DN with the announced names; the attribute with several values gives
    // the trailing empty field.
    EXPECT_EQ(expected[0], "Dupont;Technicien;");
}

TEST(ReadDirectoryAttributes, ReadsFromASearchsOwnAnswerReadWhatSingleReadsRead)
{
    // Every user of the container, escaped commas and names outside Latin-1 among them;
    // otherTelephone has several values, and "sn;mail" asks for more than the search brought.
    const QString base = "OU=Staff," + test_domain::BaseDn();
    const QString brought = "sn;title;otherTelephone";
    DirectoryConnectionHold hold(test_domain::PdcName());
    QStringList dns;
    // Set to a non-zero value first, so the assertion shows the search wrote its own result code.
    ResultCode searchCode = 1;
    // The search is asked to bring the same names the reads will ask for, so those reads can be
    // served from its answer.
    ASSERT_EQ(hold.SearchDnsForReads(base, "(objectClass=user)", brought, dns, searchCode), 0u);
    ASSERT_EQ(searchCode, 0u);
    ASSERT_TRUE(dns.contains(test_domain::StaffDn("Martin\\, Anne")));
    ASSERT_TRUE(dns.contains(test_domain::StaffDn(QString::fromUtf8("Łukasz Nowak"))));
    QStringList got;
    for (const QString& dn : dns)
        for (const QString& names : {brought, QString("sn;mail")}) {
            QString values;
            // The second set asks for mail, which the search did not bring, so that read has to go
            // beyond the search's answer.
            got << FormatResultCode(ReadDirectoryAttributes(test_domain::Path(dn), names, values)) + " " + values;
        }

    // The same reads are repeated in the same order and must give identical codes and texts.
    QStringList expected;
    for (const QString& dn : dns)
        for (const QString& names : {brought, QString("sn;mail")}) {
            QString values;
            expected << FormatResultCode(ReadDirectoryAttributes(test_domain::Path(dn), names, values)) + " " + values;
        }
    EXPECT_EQ(got, expected);
    // Shows that the reads really returned data: one line carries a success code with the last
    // name and title, and an empty field for the attribute with several values.
    EXPECT_TRUE(expected.contains("0x00000000 Dupont;Technicien;")) << expected.join('\n').toStdString();
}

TEST(SetUserPassword, WithoutMustChangePwdLastSetIsNotZero)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty()) << "the test domain's password is not in the environment";
    // False leaves the must-change flag off; the suffix gives this test its own new password.
    ASSERT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test1")), password + "#1", false), 0u);
    const QString lastSet = PwdLastSet("Pw Test1");
    EXPECT_FALSE(lastSet.isEmpty());
    // After a plain reset pwdLastSet holds a non-zero time stamp.
    EXPECT_NE(lastSet, "0");
}

TEST(SetUserPassword, WithMustChangePwdLastSetIsZero)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty());
    ASSERT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test2")), password + "#2", false), 0u);
    // The first reset, without the flag, makes pwdLastSet non-zero, so the later 0 can only come
    // from the flag.
    ASSERT_NE(PwdLastSet("Pw Test2"), "0");
    ASSERT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test2")), password + "#3", true), 0u);
    EXPECT_EQ(PwdLastSet("Pw Test2"), "0");
}

TEST(SetUserPassword, RefusedByPolicyChangesNothing)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty());
    const QString path = test_domain::Path(test_domain::StaffDn("Pw Test3"));
    ASSERT_EQ(SetUserPassword(path, password + "#4", false), 0u);
    const QString before = PwdLastSet("Pw Test3");
    // A two-character password the domain's rules refuse.
    const ResultCode rc = SetUserPassword(path, "a1", true);
    EXPECT_EQ(rc, 0x8007052Du);
    EXPECT_EQ(FormatResultCode(rc), "0x8007052D");
    EXPECT_EQ(SystemErrorText(rc), "The domain refused the new password.");
    // The must-change flag went in the same refused modify.
    EXPECT_EQ(PwdLastSet("Pw Test3"), before);
    // An entry that cannot be obtained gives the same code as in the read tests.
    EXPECT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Nobody Here")), password, false),
              0x80072030u);
}

// A connection that is signed but not encrypted, asked for through the object
// layer's own authentication flags: the password must not leave the process.
TEST(SetUserPassword, NeverSentWithoutConfidentiality)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty());
    const QString path = test_domain::Path(test_domain::StaffDn("Pw Test3"));
    ASSERT_EQ(SetUserPassword(path, password + "#5", false), 0u);
    const QString before = PwdLastSet("Pw Test3");
    ASSERT_NE(before, "0");

    // Opened directly with signing but without the confidentiality flag, around SetUserPassword.
    void* object = nullptr;
    ASSERT_EQ(platform::ADsOpenObject(path.toStdU16String().c_str(),
                                      platform::kAdsSecureAuthentication | platform::kAdsUseSigning,
                                      platform::kIidIADsUser, &object),
              0u);
    auto* user = static_cast<platform::IADsUser*>(object);
    const std::u16string newPassword = (password + "#6").toStdU16String();
    // SetPassword is refused with a code, yet the following SetInfo still succeeds.
    EXPECT_EQ(user->SetPassword(newPassword.c_str()), 0x8007202Du);
    EXPECT_EQ(user->SetInfo(), 0u);
    // Had the password gone out, the server would have stamped a new pwdLastSet.
    EXPECT_EQ(PwdLastSet("Pw Test3"), before);
    // The connection itself works: other changes still go through it.
    EXPECT_EQ(user->Put(u"pwdLastSet", platform::Variant::FromInt32(0)), 0u);
    // The pwdLastSet change made through Put goes through on the same object, which shows the
    // refusal concerned the password only.
    EXPECT_EQ(user->SetInfo(), 0u);
    // The object came from ADsOpenObject and is released once the test is done with it.
    user->Release();
    EXPECT_EQ(PwdLastSet("Pw Test3"), "0");
}

// A user without reset rights, with a ticket of their own.
TEST(SetUserPassword, WithoutRightsAccessIsDenied)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty());
    // mkstemp replaces the XXXXXX with a unique suffix and creates the file.
    char cacheFile[] = "/tmp/vesk-user-ccache-XXXXXX";
    const int fd = mkstemp(cacheFile);
    ASSERT_GE(fd, 0);
    // Only the name is needed, since kinit writes the cache, so the descriptor is closed at once.
    close(fd);
    const std::string cache = std::string("FILE:") + cacheFile;
    // kinit reads the password from standard input through the pipe; the variable on its command
    // line sends the ticket to this file and not to the running user's cache.
    const std::string kinit = "KRB5CCNAME=" + cache + " kinit jdupont >/dev/null";
    FILE* pipe = popen(kinit.c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    std::fputs((password + "\n").toUtf8().constData(), pipe);
    // pclose gives kinit's exit status; 0 means a ticket was obtained.
    ASSERT_EQ(pclose(pipe), 0);

    const char* adminCache = std::getenv("KRB5CCNAME");
    // The current cache setting is saved so it can be restored once the two calls are made.
    const std::string saved = adminCache ? adminCache : "";
    setenv("KRB5CCNAME", cache.c_str(), 1);
    const ResultCode rc =
        SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test1")), password + "#7", false);
    QString values;
    const ResultCode readRc =
        ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Pw Test1")), "sn", values);
    // The saved cache is set back, or the variable removed when it was unset, before any check, so
    // later tests run on the original ticket.
    saved.empty() ? unsetenv("KRB5CCNAME") : setenv("KRB5CCNAME", saved.c_str(), 1);
    unlink(cacheFile);

    // A reset made with this user's ticket is refused with the code, while a read with the same
    // ticket succeeds.
    EXPECT_EQ(rc, 0x80070005u) << FormatResultCode(rc).toStdString();
    EXPECT_EQ(readRc, 0u); // reading stays allowed
    EXPECT_EQ(values, "Test1");
}
