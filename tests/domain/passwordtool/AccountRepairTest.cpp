// A reset that lets the user log on again: unlock and enable go in the same
// modify as the password, a generated password passes the domain's rules,
// and a reset that leaves the account disabled says so.

#include "DirectoryProbe.h"
#include "ToolOnTheDomain.h"

#include "shared/Utils.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// The directory path of dn on the controller named in Variables::PdcName.
QString Path(const QString& dn)
{
    return Utils::DirectoryPath(Variables::PdcName, dn);
}

// Reads one attribute straight from the controller, apart from the tool, so the checks see what
// the directory actually stored.
QString Attribute(const QString& dn, const char* name)
{
    return DirectoryProbe::Value(Variables::PdcName, dn, QString::fromLatin1(name));
}

} // namespace

// Every test starts with the tool opened on kStaffBase.
class AccountRepair : public ToolOnTheDomain {
protected:
    void SetUp() override { Open(kStaffBase); }
};

TEST_F(AccountRepair, UnlockGoesInTheSameModifyAsThePassword)
{
    const QString dn = StaffDn(QStringLiteral("CN=Lou Lockout"));
    DirectoryProbe::LockOut(QStringLiteral("slocked"));
    // The lockout must be recorded before the reset, or the zero checked later would prove
    // nothing.
    const QString lockedAt = Attribute(dn, "lockoutTime");
    ASSERT_FALSE(lockedAt.isEmpty());
    ASSERT_NE(lockedAt, QStringLiteral("0"));
    // While locked, the account cannot log on with the usual test password.
    ASSERT_FALSE(DirectoryProbe::CanLogOn(QStringLiteral("slocked"), qEnvironmentVariable("VESK_USER_PASSWORD")));

    Utils::PasswordWrite write;
    write.unlock = true;
    // A refused password unlocks nothing.
    EXPECT_EQ(Utils::SetUserPassword(Path(dn), QStringLiteral("a"), write), 0x8007052Du);
    // The refused write left lockoutTime as it was: no part of that modify was applied.
    EXPECT_EQ(Attribute(dn, "lockoutTime"), lockedAt);

    const QString password = FreshPassword();
    ASSERT_EQ(Utils::SetUserPassword(Path(dn), password, write), 0u);
    // A lockoutTime of 0 means unlocked, and the new password now logs on.
    EXPECT_EQ(Attribute(dn, "lockoutTime"), QStringLiteral("0"));
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("slocked"), password));
}

TEST_F(AccountRepair, EnableGoesInTheSameModifyAndClearsOnlyTheDisabledBit)
{
    const QString dn = StaffDn(QStringLiteral("CN=Eli Enable"));
    // Disabled, with a password that never expires: that flag must stay.
    ASSERT_TRUE(DirectoryProbe::Replace(Variables::PdcName, dn, QStringLiteral("userAccountControl"),
                                        QStringLiteral("66050")));
    Utils::PasswordWrite enable;
    enable.enable = true;
    Utils::PasswordWriteOutcome outcome;
    // A refused password must leave userAccountControl untouched as well.
    EXPECT_EQ(Utils::SetUserPassword(Path(dn), QStringLiteral("a"), enable, &outcome), 0x8007052Du);
    EXPECT_EQ(Attribute(dn, "userAccountControl"), QStringLiteral("66050"));

    // The password alone: the account stays disabled, and the caller hears of it.
    const QString first = FreshPassword();
    // An empty PasswordWrite changes only the password, and outcome reports that the account is
    // still disabled.
    ASSERT_EQ(Utils::SetUserPassword(Path(dn), first, Utils::PasswordWrite {}, &outcome), 0u);
    EXPECT_TRUE(outcome.stillDisabled);
    EXPECT_EQ(Attribute(dn, "userAccountControl"), QStringLiteral("66050"));
    EXPECT_FALSE(DirectoryProbe::CanLogOn(QStringLiteral("senable"), first));

    const QString second = FreshPassword();
    ASSERT_EQ(Utils::SetUserPassword(Path(dn), second, enable, &outcome), 0u);
    EXPECT_FALSE(outcome.stillDisabled);
    // 66048 is 66050 less 2: only the disabled bit is cleared, and the never-expires flag stays.
    EXPECT_EQ(Attribute(dn, "userAccountControl"), QStringLiteral("66048"));
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("senable"), second));
}

TEST_F(AccountRepair, AResetThatLeavesTheAccountDisabledSaysSo)
{
    // Both languages run against the same disabled account; each pass resets it again.
    for (const bool french : {false, true}) {
        Variables::FrenchMode = french;
        Search(QStringLiteral("sdisabled"));
        ASSERT_EQ(Rows().rowCount(), 1);
        Select(QStringLiteral("sdisabled"));
        // The queued answer fills the password dialog once the double click opens it.
        presenter.AnswerDialog({TickAndPressOk(FreshPassword(), false)});
        DoubleClick();
        ASSERT_FALSE(presenter.messages.empty());
        // The remaining state is reported in an information box, not an error box.
        EXPECT_EQ(presenter.messages.back().icon, ModalPresenter::Icon::Information);
        EXPECT_EQ(presenter.messages.back().text,
                  french ? QStringLiteral("Le mot de passe a \u00e9t\u00e9 chang\u00e9 !\nLe compte reste "
                                          "d\u00e9sactiv\u00e9 : l'utilisateur ne peut pas ouvrir de session.")
                         : QStringLiteral("Password has been changed !\nThe account is still disabled : "
                                          "the user cannot log on."));
    }
    // A reset of an enabled account says nothing more.
    Variables::FrenchMode = false;
    Search(QStringLiteral("pwtest3"));
    Select(QStringLiteral("pwtest3"));
    presenter.AnswerDialog({TickAndPressOk(FreshPassword(), false)});
    DoubleClick();
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("Password has been changed !"));
}

TEST_F(AccountRepair, AGeneratedPasswordIsAcceptedByTheDomainAndByKerberos)
{
    Search(QStringLiteral("pwtest2"));
    Select(QStringLiteral("pwtest2"));
    QString generated;
    // The generated value is captured by reference so that the logon check below can use it.
    presenter.AnswerDialog({[&](TFicheMotDePasse& fiche) {
        fiche.CBMdpDoitEtreChange->setChecked(false);
        fiche.BtnGenerer->click();
        generated = fiche.EMotDePasse->text();
        fiche.BtnOK->click();
    }});
    DoubleClick();
    // Only one message: the plain success text, with no disabled-account note.
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !"));
    // At least the domain's seven characters, and more.
    EXPECT_GE(generated.size(), 12);
    // A Kerberos logon with the generated password shows that the domain accepted it.
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("pwtest2"), generated));
}
