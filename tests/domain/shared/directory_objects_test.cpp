#include "test_domain.h"

#include "platform/directory_objects.h"

#include <gtest/gtest.h>

using namespace Utils;

namespace {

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
    EXPECT_EQ(FieldAt(values, 1), "jdupont");
    EXPECT_EQ(FieldAt(values, 4), "Technicien");
    EXPECT_EQ(list.size(), 6);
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
    EXPECT_EQ(values, "nnotitle;;Notitle");
    EXPECT_EQ(list, (QStringList {"nnotitle", "", "Notitle"}));
    // Several values make no one text; a value holding ';' shifts the text form only.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")),
                                      "otherTelephone;description;sn", values, list),
              0u);
    EXPECT_EQ(values, ";Sales; Paris;Dupont");
    EXPECT_EQ(list, (QStringList {"", "Sales; Paris", "Dupont"}));
    // One name: no separator; no names: nothing.
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")), "sn", values), 0u);
    EXPECT_EQ(values, "Dupont");
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")), "", values, list), 0u);
    EXPECT_EQ(values, "");
    EXPECT_TRUE(list.isEmpty());
}

TEST(ReadDirectoryAttributes, AccentedAndEscapedNames)
{
    QString values;
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn(QString::fromUtf8("Émile Zoé"))),
                                      "givenName;sn", values),
              0u);
    EXPECT_EQ(values, QString::fromUtf8("Émile;Zoé"));
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Martin\\, Anne")),
                                      "displayName", values),
              0u);
    EXPECT_EQ(values, "Martin, Anne");
}

TEST(ReadDirectoryAttributes, ObjectNotObtained)
{
    QString values = "stale";
    EXPECT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Nobody Here")), "sn", values),
              0x80072030u);
    EXPECT_EQ(values, "");
    EXPECT_EQ(ReadDirectoryAttributes(QStringLiteral("LDAP://%1/%2").arg(test_domain::kUnreachableHost,
                                                                          test_domain::StaffDn("Jean Dupont")),
                                      "sn", values),
              0x8007203Au);
}

TEST(ReadDirectoryAttributes, HeldConnectionServesAWalk)
{
    DirectoryConnectionHold hold(test_domain::PdcName());
    QString values;
    for (const char* cn : {"Jean Dupont", "Paul Doe", "Nina Notitle"}) {
        ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn(cn)), "cn", values), 0u);
        EXPECT_EQ(values, cn);
    }
}

TEST(SetUserPassword, WithoutMustChangePwdLastSetIsNotZero)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty()) << "the test domain's password is not in the environment";
    ASSERT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test1")), password + "#1", false), 0u);
    const QString lastSet = PwdLastSet("Pw Test1");
    EXPECT_FALSE(lastSet.isEmpty());
    EXPECT_NE(lastSet, "0");
}

TEST(SetUserPassword, WithMustChangePwdLastSetIsZero)
{
    const QString password = test_domain::UserPassword();
    ASSERT_FALSE(password.isEmpty());
    ASSERT_EQ(SetUserPassword(test_domain::Path(test_domain::StaffDn("Pw Test2")), password + "#2", false), 0u);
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
    const ResultCode rc = SetUserPassword(path, "a1", true);
    EXPECT_EQ(rc, 0x8007052Du);
    EXPECT_EQ(FormatResultCode(rc), "0x8007052D");
    EXPECT_EQ(SystemErrorText(rc), "The domain refused the new password.");
    // The must-change flag went in the same refused modify.
    EXPECT_EQ(PwdLastSet("Pw Test3"), before);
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

    void* object = nullptr;
    ASSERT_EQ(platform::ADsOpenObject(path.toStdU16String().c_str(),
                                      platform::kAdsSecureAuthentication | platform::kAdsUseSigning,
                                      platform::kIidIADsUser, &object),
              0u);
    auto* user = static_cast<platform::IADsUser*>(object);
    const std::u16string newPassword = (password + "#6").toStdU16String();
    EXPECT_EQ(user->SetPassword(newPassword.c_str()), 0x8007202Du);
    EXPECT_EQ(user->SetInfo(), 0u);
    // Had the password gone out, the server would have stamped a new pwdLastSet.
    EXPECT_EQ(PwdLastSet("Pw Test3"), before);
    // The connection itself works: other changes still go through it.
    EXPECT_EQ(user->Put(u"pwdLastSet", platform::Variant::FromInt32(0)), 0u);
    EXPECT_EQ(user->SetInfo(), 0u);
    user->Release();
    EXPECT_EQ(PwdLastSet("Pw Test3"), "0");
}
