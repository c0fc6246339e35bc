#include "DirectoryProbe.h"
#include "ToolOnTheDomain.h"

#include "shared/Utils.h"

#include <QCheckBox>

class PasswordChange : public ToolOnTheDomain {
protected:
    // Lists the pwtest users of OU=Staff and selects user.
    void OpenOn(const QString& user, const QByteArray& extraConfig = {})
    {
        Open(kStaffBase + extraConfig);
        Search(QStringLiteral("pwtest*"));
        ASSERT_EQ(Rows().rowCount(), 3);
        Select(user);
        ASSERT_NE(Fiche().SelectedRow(), nullptr);
        dn_ = Fiche().SelectedRow()->text(PasswordTool::UserRow::DistinguishedName);
    }

    QString PwdLastSet() { return DirectoryProbe::Value(Variables::PdcName, dn_, QStringLiteral("pwdLastSet")); }

    QString dn_;
};

TEST_F(PasswordChange, DifferingEntriesThenCancelWriteNothing)
{
    OpenOn(QStringLiteral("pwtest1"));
    const QString before = PwdLastSet();
    ASSERT_FALSE(before.isEmpty());
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("Abc-12345!"), QStringLiteral("Abc-12345?")),
                            PressCancel()});
    DoubleClick();
    EXPECT_EQ(presenter.dialogShowings, 2);
    EXPECT_TRUE(presenter.messages.empty());
    EXPECT_EQ(PwdLastSet(), before);
}

TEST_F(PasswordChange, DifferingThenEqualEntriesWriteTheSecondOnceWithoutMustChange)
{
    OpenOn(QStringLiteral("pwtest1"));
    const QString before = PwdLastSet();
    const QString password = FreshPassword();
    auto untickAndDiffer = [](TFicheMotDePasse& fiche) {
        fiche.CBMdpDoitEtreChange->setChecked(false);
        TypeAndPressOk(QStringLiteral("first-Try-1!"), QStringLiteral("first-Try-2!"))(fiche);
    };
    presenter.AnswerDialog({untickAndDiffer, TickAndPressOk(password, false)});
    DoubleClick();

    EXPECT_EQ(presenter.dialogShowings, 2);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Information);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !"));
    const QString after = PwdLastSet();
    EXPECT_NE(after, before);
    EXPECT_NE(after, QStringLiteral("0"));
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("pwtest1"), password));
    EXPECT_FALSE(Variables::MustChangePassword); // the next dialog opens unticked
}

TEST_F(PasswordChange, MustChangeSetsPwdLastSetToZero)
{
    OpenOn(QStringLiteral("pwtest2"));
    presenter.AnswerDialog({TickAndPressOk(FreshPassword(), true)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !"));
    EXPECT_EQ(PwdLastSet(), QStringLiteral("0"));

    // Cleared again: the password alone is written and pwdLastSet is a date.
    presenter.AnswerDialog({TickAndPressOk(FreshPassword(), false)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_NE(PwdLastSet(), QStringLiteral("0"));
}

TEST_F(PasswordChange, HiddenCheckBoxStillSendsTheConfiguredMustChange)
{
    OpenOn(QStringLiteral("pwtest3"), "HideChangePassword=1\nUserMustChangePassword=True\n");
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("Hidden-Box-1!"), QStringLiteral("Hidden-Box-1!"))});
    DoubleClick();
    ASSERT_EQ(presenter.showings.size(), 1u);
    EXPECT_FALSE(presenter.showings[0].mustChangeShown);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(PwdLastSet(), QStringLiteral("0"));
}

TEST_F(PasswordChange, PasswordRefusedByPolicyShowsTheSystemTextAndCode)
{
    OpenOn(QStringLiteral("pwtest3"));
    const QString before = PwdLastSet();
    presenter.AnswerDialog({TickAndPressOk(QStringLiteral("a"), true)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].icon, ModalPresenter::Icon::Error);
    const QString systemText = Utils::SystemErrorText(0x8007052D);
    EXPECT_FALSE(systemText.isEmpty());
    // The domain's rules follow, read from the domain object.
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("Password has not been changed !\n%1 (Code : 0x8007052D)\n"
                             "At least 7 characters, complexity required, different from the last 24, "
                             "1 day at least between two changes")
                  .arg(systemText));
    // Nothing at all was written: not even the must-change flag.
    EXPECT_EQ(PwdLastSet(), before);

    Variables::FrenchMode = true;
    presenter.AnswerDialog({TickAndPressOk(QStringLiteral("a"), false)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_TRUE(presenter.messages[1].text.startsWith(
        QStringLiteral("Le mot de passe n'a pas \u00e9t\u00e9 chang\u00e9 !\n")));
    EXPECT_TRUE(presenter.messages[1].text.endsWith(
        QStringLiteral(" (Code : 0x8007052D)\nAu moins 7 caract\u00e8res, complexit\u00e9 exig\u00e9e, "
                       "diff\u00e9rent des 24 derniers, 1 jour au moins entre deux changements")));
}

TEST_F(PasswordChange, UsersNamedInAnyScriptGetTheirNewPassword)
{
    Open(kStaffBase);
    for (const char* typed : {"Łukasz", "Петрова"}) {
        Search(QString::fromUtf8(typed));
        ASSERT_EQ(Rows().rowCount(), 1) << typed;
        const QString id = Rows().Row(0)->caption;
        Select(id);
        const QString password = FreshPassword();
        presenter.messages.clear();
        presenter.AnswerDialog({TickAndPressOk(password, false)});
        DoubleClick();
        ASSERT_EQ(presenter.messages.size(), 1u) << typed;
        EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !")) << typed;
        EXPECT_TRUE(DirectoryProbe::CanLogOn(id, password)) << typed;
    }
}
