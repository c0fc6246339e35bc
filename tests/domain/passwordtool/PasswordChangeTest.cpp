/*
 * Drives the password dialog and checks each outcome against the directory, not only against the
 * tool's messages. OpenOn lists the three pwtest users of Staff, selects one and keeps its DN for
 * PwdLastSet. Each test queues its dialog answers with AnswerDialog and then double-clicks the
 * selected row. The presenter records the dialog showings and messages, which tell how the dialog
 * looked and what the tool said. DirectoryProbe then reads pwdLastSet and tries a Kerberos logon
 * with the new password.
 */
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
        // Exactly three pwtest rows are expected, so a missing or extra test account stops the
        // test here.
        ASSERT_EQ(Rows().rowCount(), 3);
        Select(user);
        ASSERT_TRUE(Fiche().SelectedRow().has_value());
        // The DN comes from the row's DistinguishedName column, so the probe reads the same entry
        // the tool writes.
        dn_ = Fiche().SelectedRow()->text(PasswordTool::UserRow::DistinguishedName);
    }

    QString PwdLastSet() { return DirectoryProbe::Value(Variables::PdcName, dn_, QStringLiteral("pwdLastSet")); }

    QString dn_;
};

TEST_F(PasswordChange, DifferingEntriesThenCancelWriteNothing)
{
    OpenOn(QStringLiteral("pwtest1"));
    const QString before = PwdLastSet();
    // An empty value would mean the probe failed, and the later equality check would then pass for
    // no reason.
    ASSERT_FALSE(before.isEmpty());
    // Entries that differ bring the dialog back for a second showing, which the queued cancel
    // closes without any message.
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
    // Must-change is unticked on the first showing, whose entries differ, and the second answer
    // passes false. The MustChangePassword check at the end shows that the choice is kept.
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
    // A pwdLastSet that is not 0 shows that the change did not also ask the user to change the
    // password.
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
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("Password has been changed !\nThe user must change it at the next logon."));
    // pwdLastSet 0 is what the tool writes when the user must change the password at the next
    // logon.
    EXPECT_EQ(PwdLastSet(), QStringLiteral("0"));
    // The row shows it at once.
    EXPECT_TRUE(RowOf(QStringLiteral("pwtest2"))->state.mustChange);

    // Cleared again: the password alone is written and pwdLastSet is a date.
    presenter.AnswerDialog({TickAndPressOk(FreshPassword(), false)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), 2u);
    // After a change without must-change, pwdLastSet leaves 0 again.
    EXPECT_NE(PwdLastSet(), QStringLiteral("0"));
}

TEST_F(PasswordChange, HiddenCheckBoxStillSendsTheConfiguredMustChange)
{
    // The configuration hides the must-change box and turns must-change on. TypeAndPressOk does
    // not touch the box.
    OpenOn(QStringLiteral("pwtest3"), "HideChangePassword=1\nUserMustChangePassword=True\n");
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("Hidden-Box-1!"), QStringLiteral("Hidden-Box-1!"))});
    DoubleClick();
    ASSERT_EQ(presenter.showings.size(), 1u);
    EXPECT_FALSE(presenter.showings[0].mustChangeShown);
    ASSERT_EQ(presenter.messages.size(), 1u);
    // pwdLastSet is still 0, so the configured must-change was sent though the box was hidden.
    EXPECT_EQ(PwdLastSet(), QStringLiteral("0"));
}

TEST_F(PasswordChange, ARefusalNamesTheRulesThisPasswordBreaksAndSendsNothing)
{
    OpenOn(QStringLiteral("pwtest3"));
    const QString before = PwdLastSet();
    // The complexity sentence is shared by two cases, so the expected text is built once.
    const QString kinds = QStringLiteral(
        "not varied enough : three kinds of characters are needed among capitals, small letters, digits and signs");
    struct Case {
        const char* password;
        QString rules;
    };
    // The test domain asks for 7 characters and complexity; history (24) and
    // minimum age (1 day) do not hold a reset and are not named.
    const Case cases[] = {
        {"abc", QStringLiteral("- too short : at least 7 characters\n- ") + kinds},
        {"Abcdefgh", QStringLiteral("- ") + kinds},
        {"Pwtest3-2024", QStringLiteral("- contains the account's name : pwtest3")},
    };
    // shown counts the messages so far. Each refused password adds exactly one error message.
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        presenter.AnswerDialog({TickAndPressOk(QString::fromUtf8(c.password), true)});
        DoubleClick();
        ASSERT_EQ(presenter.messages.size(), ++shown);
        EXPECT_EQ(presenter.messages.back().icon, ModalPresenter::Icon::Error);
        // Comparing std::string values gives a readable diff in the failure output when the rule
        // list differs.
        EXPECT_EQ(presenter.messages.back().text.toStdString(),
                  (QStringLiteral("Password has not been changed !\nThe password breaks the domain's rules :\n")
                   + c.rules)
                      .toStdString());
    }
    // Nothing at all was written: not even the must-change flag.
    EXPECT_EQ(PwdLastSet(), before);

    Variables::FrenchMode = true;
    // A one-character password breaks both the length rule and the complexity rule, checked here
    // in French.
    presenter.AnswerDialog({TickAndPressOk(QStringLiteral("a"), false)});
    DoubleClick();
    ASSERT_EQ(presenter.messages.size(), shown + 1);
    EXPECT_EQ(presenter.messages.back().text,
              QString::fromUtf8("Le mot de passe n'a pas été changé !\nLe mot de passe ne respecte pas les "
                                "règles du domaine :\n- trop court : au moins 7 caractères\n- pas assez varié : "
                                "il faut trois sortes de caractères parmi majuscules, minuscules, chiffres et signes"));
}

TEST_F(PasswordChange, ANeverExpiringPasswordIsNotAskedToChangeAndTheMessageSaysSo)
{
    Open(kStaffBase);
    Search(QStringLiteral("snoexpire"));
    ASSERT_EQ(Rows().rowCount(), 1);
    Select(QStringLiteral("snoexpire"));
    const QString dn = Rows().Row(0)->text(PasswordTool::UserRow::DistinguishedName);
    const QString password = FreshPassword();
    // The box is off; ticked by force, it still asks nothing.
    presenter.AnswerDialog({TickAndPressOk(password, true)});
    DoubleClick();
    ASSERT_EQ(presenter.showings.size(), 1u);
    EXPECT_FALSE(presenter.showings[0].mustChangeChecked);
    EXPECT_FALSE(presenter.showings[0].mustChangeEnabled);
    EXPECT_TRUE(presenter.showings[0].noExpiryNoteShown);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0].text,
              QStringLiteral("Password has been changed !\n"
                             "The password never expires : the user will not be asked to change it."));
    // No pwdLastSet 0 that would claim a change the user is never asked for.
    EXPECT_NE(DirectoryProbe::Value(Variables::PdcName, dn, QStringLiteral("pwdLastSet")), QStringLiteral("0"));
    // The new password works although no must-change was written.
    EXPECT_TRUE(DirectoryProbe::CanLogOn(QStringLiteral("snoexpire"), password));
    // The administrator's choice stays for the next account.
    EXPECT_TRUE(Variables::MustChangePassword);
}

TEST_F(PasswordChange, UsersNamedInAnyScriptGetTheirNewPassword)
{
    Open(kStaffBase);
    // The search terms are in Latin with diacritics and in Cyrillic. The logon id used for the
    // logon check is taken from the row caption.
    for (const char* typed : {"Łukasz", "Петрова"}) {
        Search(QString::fromUtf8(typed));
        ASSERT_EQ(Rows().rowCount(), 1) << typed;
        const QString id = Rows().Row(0)->caption;
        Select(id);
        const QString password = FreshPassword();
        // Messages are cleared on each pass, so index 0 is always this pass's message.
        presenter.messages.clear();
        presenter.AnswerDialog({TickAndPressOk(password, false)});
        DoubleClick();
        ASSERT_EQ(presenter.messages.size(), 1u) << typed;
        EXPECT_EQ(presenter.messages[0].text, QStringLiteral("Password has been changed !")) << typed;
        EXPECT_TRUE(DirectoryProbe::CanLogOn(id, password)) << typed;
    }
}
