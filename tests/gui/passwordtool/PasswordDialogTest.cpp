#include "ScriptedPresenter.h"
#include "UnitFicheMotDePasse.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Outcome {
    bool confirmed;
    QString password;
    bool mustChange;
};

Outcome RunDialogWith(ScriptedPresenter& presenter, std::vector<ScriptedPresenter::DialogStep> steps,
            bool mustChange = true, bool hide = false)
{
    TFicheMotDePasse fiche(nullptr, presenter);
    presenter.AnswerDialog(std::move(steps));
    Outcome outcome{false, QString(), mustChange};
    outcome.confirmed = fiche.SaisieMDP(outcome.password, outcome.mustChange, hide);
    EXPECT_TRUE(fiche.EMotDePasse->text().isEmpty());
    EXPECT_TRUE(fiche.Econfirmation->text().isEmpty());
    return outcome;
}

} // namespace

TEST(PasswordDialog, CancelEndsWithoutAPassword)
{
    ScriptedPresenter presenter;
    const Outcome outcome = RunDialogWith(presenter, {PressCancel()});
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_EQ(presenter.dialogShowings, 1);
    EXPECT_TRUE(presenter.messages.empty());
}

TEST(PasswordDialog, DifferingEntriesBringTheDialogBackEmptyWithTheOpeningState)
{
    ScriptedPresenter presenter;
    auto tickThenDiffer = [](TFicheMotDePasse& fiche) {
        fiche.CBMdpDoitEtreChange->setChecked(false);
        TypeAndPressOk(QStringLiteral("Secret-1"), QStringLiteral("Secret-2"))(fiche);
    };
    const Outcome outcome = RunDialogWith(presenter, {tickThenDiffer, PressCancel()}, true);
    EXPECT_FALSE(outcome.confirmed);
    ASSERT_EQ(presenter.showings.size(), 2u);
    EXPECT_TRUE(presenter.showings[1].passwordEmpty);
    EXPECT_TRUE(presenter.showings[1].confirmationEmpty);
    EXPECT_TRUE(presenter.showings[1].mustChangeChecked);
    EXPECT_TRUE(presenter.messages.empty());
}

TEST(PasswordDialog, EqualEntriesAfterDifferingOnesConfirmTheSecond)
{
    ScriptedPresenter presenter;
    const Outcome outcome =
        RunDialogWith(presenter, {TypeAndPressOk(QStringLiteral("Secret-1"), QStringLiteral("secret-1")),
                        TypeAndPressOk(QStringLiteral("Second-2"), QStringLiteral("Second-2"))});
    EXPECT_TRUE(outcome.confirmed);
    EXPECT_EQ(outcome.password, QStringLiteral("Second-2"));
    EXPECT_EQ(presenter.dialogShowings, 2);

    // Both entries empty are equal: an empty password passes the dialog.
    ScriptedPresenter empty;
    const Outcome emptyOutcome = RunDialogWith(empty, {TypeAndPressOk(QString(), QString())});
    EXPECT_TRUE(emptyOutcome.confirmed);
    EXPECT_EQ(emptyOutcome.password, QString());
}

TEST(PasswordDialog, TheCheckBoxStateGoesBackEitherWay)
{
    ScriptedPresenter cancelled;
    EXPECT_FALSE(RunDialogWith(cancelled, {TickAndPressCancel(false)}, true).mustChange);
    ScriptedPresenter confirmed;
    const Outcome outcome = RunDialogWith(confirmed, {TickAndPressOk(QStringLiteral("x"), true)}, false);
    EXPECT_TRUE(outcome.confirmed);
    EXPECT_TRUE(outcome.mustChange);
    EXPECT_FALSE(confirmed.showings[0].mustChangeChecked);
}

TEST(PasswordDialog, HiddenCheckBoxShortensTheDialogAndKeepsItsState)
{
    ScriptedPresenter presenter;
    TFicheMotDePasse fiche(nullptr, presenter);
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("a"), QStringLiteral("a")),
                            TypeAndPressOk(QStringLiteral("a"), QStringLiteral("a"))});
    QString password;
    bool mustChange = true;
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, true));
    EXPECT_TRUE(mustChange);
    EXPECT_EQ(presenter.showings[0].clientHeight, 122);
    EXPECT_EQ(fiche.Panel1->geometry(), QRect(0, 101, 175, 21));
    EXPECT_EQ(fiche.CBMdpDoitEtreChange->focusPolicy(), Qt::NoFocus);

    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_EQ(presenter.showings[1].clientHeight, 180);
    EXPECT_EQ(fiche.Panel1->geometry(), QRect(0, 159, 175, 21));
    EXPECT_NE(fiche.CBMdpDoitEtreChange->focusPolicy(), Qt::NoFocus);
}

TEST(PasswordDialog, CaptionsInBothLanguagesAndMaskedEntries)
{
    ScriptedPresenter presenter;
    Variables::FrenchMode = true;
    TFicheMotDePasse french(nullptr, presenter);
    EXPECT_EQ(french.windowTitle(), QStringLiteral("S\u00e9curit\u00e9"));
    EXPECT_EQ(french.GroupBox1->title(), QStringLiteral(" Saisie du mot de passe "));
    EXPECT_EQ(french.Label1->text(), QStringLiteral("Mot de passe"));
    EXPECT_EQ(french.CBMdpDoitEtreChange->text(),
              QStringLiteral("L'utilisateur devra changer de mot \u00e0 la prochaine ouverture de session"));
    EXPECT_EQ(french.BtnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(french.BtnAnnuler->text(), QStringLiteral("&Annuler"));

    Variables::FrenchMode = false;
    TFicheMotDePasse english(nullptr, presenter);
    EXPECT_EQ(english.windowTitle(), QStringLiteral("Security"));
    EXPECT_EQ(english.GroupBox1->title(), QStringLiteral(" Enter password "));
    EXPECT_EQ(english.Label1->text(), QStringLiteral("Password"));
    EXPECT_EQ(english.Label2->text(), QStringLiteral("Confirmation"));
    EXPECT_EQ(english.CBMdpDoitEtreChange->text(), QStringLiteral("User must change password at next logon"));
    EXPECT_EQ(english.BtnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(english.BtnAnnuler->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(english.BtnOK->isDefault());
    EXPECT_EQ(english.EMotDePasse->echoMode(), QLineEdit::Password);
    EXPECT_EQ(english.Econfirmation->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(english.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}
