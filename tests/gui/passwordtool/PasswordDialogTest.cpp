/*
 * Tests TFicheMotDePasse, the password dialog, driven by a ScriptedPresenter. AnswerDialog queues
 * one step per showing, each step acts on the widgets (typing, ticking, pressing OK or Cancel),
 * and the presenter records each showing's state and any messages. SaisieMDP returns whether a
 * password was confirmed and writes the password and must-change choice to its out-parameters;
 * differing entries bring the dialog back for the next step. SetAccount and SetPolicy, called
 * before SaisieMDP, decide what the dialog offers. Some tests reuse one dialog over several
 * SaisieMDP calls to check what carries over.
 */
#include "ScriptedPresenter.h"
#include "UnitFicheMotDePasse.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// mustChange is both what the box opens with and what SaisieMDP writes back.
struct Outcome {
    bool confirmed;
    QString password;
    bool mustChange;
};

// Builds a fresh dialog for each run and queues the steps before SaisieMDP. Both entry fields must
// be empty afterwards, whatever the outcome.
Outcome RunDialogWith(ScriptedPresenter& presenter, std::vector<ScriptedPresenter::DialogStep> steps,
            bool mustChange = true, bool hide = false)
{
    TFicheMotDePasse fiche(nullptr, presenter);
    presenter.AnswerDialog(std::move(steps));
    // mustChange starts as the caller's value because SaisieMDP reads it as the opening state and
    // then overwrites it.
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

TEST(PasswordDialog, EscapeCancelsInsteadOfBringingTheDialogBack)
{
    ScriptedPresenter presenter;
    // The second step is never used: one showing proves Escape ends the dialog like Cancel.
    const Outcome outcome = RunDialogWith(presenter, {PressEscape(), TickAndPressOk(QStringLiteral("x"), true)});
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_EQ(presenter.dialogShowings, 1);
    EXPECT_TRUE(presenter.messages.empty());
}

TEST(PasswordDialog, NeverExpiringPasswordIsNotAskedToChange)
{
    using PasswordTool::AccountState;
    Variables::FrenchMode = false;
    AccountState neverExpires;
    // The chained assignment sets both flags true.
    neverExpires.known = neverExpires.neverExpires = true;
    ScriptedPresenter presenter;
    TFicheMotDePasse fiche(nullptr, presenter);
    fiche.SetAccount({QStringLiteral("Nora"), QStringLiteral("snoexpire"), QStringLiteral("Staff"), neverExpires});
    // Ticked by force, the box still asks nothing.
    presenter.AnswerDialog({[](TFicheMotDePasse& f) {
        EXPECT_EQ(f.LSansExpiration->text(),
                  QStringLiteral("This account's password never expires : the change will not be asked."));
        TickAndPressOk(QStringLiteral("x"), true)(f);
    }});
    QString password;
    bool mustChange = true;
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    ASSERT_EQ(presenter.showings.size(), 1u);
    // The box opened unticked and disabled. After the forced tick, MustChangeChosen still reports
    // false.
    EXPECT_FALSE(presenter.showings[0].mustChangeChecked);
    EXPECT_FALSE(presenter.showings[0].mustChangeEnabled);
    EXPECT_TRUE(presenter.showings[0].noExpiryNoteShown);
    EXPECT_FALSE(fiche.MustChangeChosen());
    // The out-parameter keeps the earlier true rather than the forced false.
    EXPECT_TRUE(mustChange); // the administrator's choice stays for the next account

    // The next account takes the box as it was.
    fiche.SetAccount({QStringLiteral("Jean"), QStringLiteral("jdupont"), QStringLiteral("Staff"), {}});
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("x"), QStringLiteral("x"))});
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_TRUE(presenter.showings[1].mustChangeChecked);
    EXPECT_TRUE(presenter.showings[1].mustChangeEnabled);
    EXPECT_FALSE(presenter.showings[1].noExpiryNoteShown);
    EXPECT_TRUE(fiche.MustChangeChosen());
}

TEST(PasswordDialog, AProtectedAccountIsResetOnlyOnceConfirmed)
{
    using PasswordTool::AccountState;
    Variables::FrenchMode = false;
    AccountState protectedOne;
    protectedOne.known = protectedOne.protectedAccount = true;
    ScriptedPresenter presenter;
    TFicheMotDePasse fiche(nullptr, presenter);
    fiche.SetAccount({QString(), QStringLiteral("Administrator"), QStringLiteral("Users"), protectedOne});
    // Enter and OK are pressed without ticking the confirmation box, so neither may end the
    // dialog.
    auto typeAndEnter = [](TFicheMotDePasse& f) {
        f.EMotDePasse->setText(QStringLiteral("Vk-2024-ok!"));
        f.Econfirmation->setText(QStringLiteral("Vk-2024-ok!"));
        QTest::keyClick(f.Econfirmation, Qt::Key_Return);
        f.BtnOK->click();
    };
    auto confirmAndOk = [](TFicheMotDePasse& f) {
        f.CBConfirmer->setChecked(true);
        TypeAndPressOk(QStringLiteral("Vk-2024-ok!"), QStringLiteral("Vk-2024-ok!"))(f);
    };
    presenter.AnswerDialog({typeAndEnter, confirmAndOk});
    QString password;
    bool mustChange = false;
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    // Enter and OK did nothing at the first showing; the second confirmed.
    ASSERT_EQ(presenter.showings.size(), 2u);
    EXPECT_TRUE(presenter.showings[0].confirmShown);
    EXPECT_FALSE(presenter.showings[0].okEnabled);
    // OK is disabled again at the second showing, so the tick from an earlier showing is never
    // kept.
    EXPECT_FALSE(presenter.showings[1].okEnabled); // unticked again at every showing
    EXPECT_EQ(fiche.CBConfirmer->text(), QStringLiteral("Confirm the reset of this protected account"));

    // Other accounts: nothing to confirm.
    fiche.SetAccount({QString(), QStringLiteral("jdupont"), QStringLiteral("Staff"), {}});
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("a"), QStringLiteral("a"))});
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_FALSE(presenter.showings[2].confirmShown);
    EXPECT_TRUE(presenter.showings[2].okEnabled);
}

TEST(PasswordDialog, DifferingEntriesBringTheDialogBackEmptyWithTheOpeningState)
{
    ScriptedPresenter presenter;
    auto tickThenDiffer = [](TFicheMotDePasse& fiche) {
        // Unticks must-change before the mismatch; the next showing must reopen with it ticked, as
        // at the start.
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
    // Two empty entries count as equal, so an empty password is confirmed.
    const Outcome emptyOutcome = RunDialogWith(empty, {TypeAndPressOk(QString(), QString())});
    EXPECT_TRUE(emptyOutcome.confirmed);
    EXPECT_EQ(emptyOutcome.password, QString());
}

TEST(PasswordDialog, TheCheckBoxStateGoesBackEitherWay)
{
    ScriptedPresenter cancelled;
    // Opens ticked, is unticked, then cancelled: the untick is still written back.
    EXPECT_FALSE(RunDialogWith(cancelled, {TickAndPressCancel(false)}, true).mustChange);
    ScriptedPresenter confirmed;
    const Outcome outcome = RunDialogWith(confirmed, {TickAndPressOk(QStringLiteral("x"), true)}, false);
    EXPECT_TRUE(outcome.confirmed);
    EXPECT_TRUE(outcome.mustChange);
    // Opened unticked and ticked before OK; the result is true.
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
    // With hide true the box is not shown but keeps mustChange's ticked state, and that state
    // comes back.
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, true));
    EXPECT_TRUE(mustChange);
    EXPECT_FALSE(presenter.showings[0].mustChangeShown);
    EXPECT_TRUE(presenter.showings[0].mustChangeChecked);

    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_TRUE(presenter.showings[1].mustChangeShown);
    // The showing without the box is shorter.
    EXPECT_LT(presenter.showings[0].clientHeight, presenter.showings[1].clientHeight);
    // The button bar stays at the bottom either way.
    EXPECT_EQ(fiche.Panel1->geometry().bottom(), fiche.height() - 1);
}

TEST(PasswordDialog, DifferingEntriesSaySoWhenTheDialogComesBack)
{
    for (const bool french : {false, true}) {
        SCOPED_TRACE(french);
        Variables::FrenchMode = french;
        ScriptedPresenter presenter;
        RunDialogWith(presenter, {TypeAndPressOk(QStringLiteral("Secret-1"), QStringLiteral("Secret-2")),
                                  TypeAndPressOk(QStringLiteral("Same-1"), QStringLiteral("Same-1"))});
        ASSERT_EQ(presenter.showings.size(), 2u);
        // The first showing has no mismatch text; only the showing after a mismatch does, in the
        // current language.
        EXPECT_TRUE(presenter.showings[0].mismatchText.isEmpty());
        EXPECT_EQ(presenter.showings[1].mismatchText,
                  french ? QStringLiteral("Les mots de passe ne correspondent pas")
                         : QStringLiteral("The passwords do not match"));
        EXPECT_TRUE(presenter.showings[1].passwordEmpty);
        EXPECT_TRUE(presenter.messages.empty());

        // A new dialog starts without it.
        ScriptedPresenter next;
        RunDialogWith(next, {PressCancel()});
        EXPECT_TRUE(next.showings[0].mismatchText.isEmpty());
    }
    // FrenchMode is process-wide, so it is set back for later tests.
    Variables::FrenchMode = false;
}

TEST(PasswordDialog, NamesItsAccountAndOffersWhatItsStateNeeds)
{
    using PasswordTool::AccountState;
    AccountState locked;
    locked.known = locked.lockedOut = true;
    AccountState disabled;
    disabled.known = disabled.disabled = true;
    AccountState protectedOne;
    protectedOne.known = protectedOne.protectedAccount = true;

    struct Case {
        bool french;
        DialogAccount account;
        const char* line;
        bool warning, unlock, enable;
    };
    // Expected account line: "Account : Name (id)" with the container, or only the id when there
    // is no display name. A protected account gets the warning, a locked one is offered unlock
    // ticked, and a disabled one is offered enable unticked.
    const Case cases[] = {
        {false, {QStringLiteral("Martin, Anne"), QStringLiteral("amartin"), QStringLiteral("Staff"), {}},
         "Account : Martin, Anne (amartin)\nContainer : Staff", false, false, false},
        {true, {QStringLiteral("Martin, Anne"), QStringLiteral("amartin"), QStringLiteral("Staff"), {}},
         "Compte : Martin, Anne (amartin)\nConteneur : Staff", false, false, false},
        // No display name; markup in a name stays text.
        {false, {QString(), QStringLiteral("<b>x</b>"), QStringLiteral("Users"), locked},
         "Account : <b>x</b>\nContainer : Users", false, true, false},
        {true, {QStringLiteral("Dina"), QStringLiteral("sdisabled"), QStringLiteral("Staff"), disabled},
         "Compte : Dina (sdisabled)\nConteneur : Staff", false, false, true},
        {false, {QString(), QStringLiteral("krbtgt"), QStringLiteral("Users"), protectedOne},
         "Account : krbtgt\nContainer : Users", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Variables::FrenchMode = c.french;
        ScriptedPresenter presenter;
        TFicheMotDePasse fiche(nullptr, presenter);
        fiche.SetAccount(c.account);
        presenter.AnswerDialog({[](TFicheMotDePasse& f) {
            // Ticked in every case; the other accounts are unaffected.
            f.CBConfirmer->setChecked(true); // a protected account asks for it
            TickAndPressOk(QStringLiteral("x"), false)(f);
        }});
        QString password;
        bool mustChange = false;
        ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
        const auto& shown = presenter.showings.at(0);
        EXPECT_EQ(shown.accountLine, QString::fromUtf8(c.line));
        // PlainText is why "<b>x</b>" appears as written.
        EXPECT_EQ(fiche.LCompte->textFormat(), Qt::PlainText);
        EXPECT_EQ(shown.warningShown, c.warning);
        EXPECT_EQ(shown.unlockShown, c.unlock);
        EXPECT_EQ(shown.unlockChecked, c.unlock); // offered ticked
        EXPECT_EQ(shown.enableShown, c.enable);
        EXPECT_FALSE(shown.enableChecked); // offered unticked
        EXPECT_EQ(fiche.UnlockChosen(), c.unlock);
        EXPECT_FALSE(fiche.EnableChosen());
    }
    Variables::FrenchMode = false;
    ScriptedPresenter presenter;
    TFicheMotDePasse fiche(nullptr, presenter);
    fiche.SetAccount({QString(), QStringLiteral("krbtgt"), QStringLiteral("Users"), protectedOne});
    // Checks the protected warning's wording and cancels; only the text matters here.
    presenter.AnswerDialog({[](TFicheMotDePasse& f) {
        EXPECT_EQ(f.LAvertissement->text(), QStringLiteral("Warning : built-in or protected domain account"));
        f.BtnAnnuler->click();
    }});
    QString password;
    bool mustChange = false;
    fiche.SaisieMDP(password, mustChange, false);

    // Unticking unlock and ticking enable are what the caller gets; the next
    // dialog, opened for no account, offers neither.
    AccountState both;
    both.known = both.lockedOut = both.disabled = true;
    // A state both locked and disabled shows both boxes; the step reverses both defaults before
    // OK.
    fiche.SetAccount({QString(), QStringLiteral("x"), QString(), both});
    presenter.AnswerDialog({[](TFicheMotDePasse& f) {
        f.CBDeverrouiller->setChecked(false);
        f.CBActiver->setChecked(true);
        TypeAndPressOk(QStringLiteral("a"), QStringLiteral("a"))(f);
    }});
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_FALSE(fiche.UnlockChosen());
    EXPECT_TRUE(fiche.EnableChosen());
    // No SetAccount before this call; the test expects an empty account line and no enable box, so
    // the enable choice returns to false.
    presenter.AnswerDialog({TypeAndPressOk(QStringLiteral("a"), QStringLiteral("a"))});
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_TRUE(presenter.showings.back().accountLine.isEmpty());
    EXPECT_FALSE(presenter.showings.back().enableShown);
    EXPECT_FALSE(fiche.EnableChosen());
}

TEST(PasswordDialog, GenerateFillsBothEntriesAndShowsThePasswordOnlyOnRequest)
{
    ScriptedPresenter presenter;
    TFicheMotDePasse fiche(nullptr, presenter);
    PasswordTool::PasswordPolicy policy;
    policy.known = true;
    // The test expects the generated password to match this length and to avoid the account id set
    // below.
    policy.minLength = 20;
    policy.complexity = true;
    fiche.SetPolicy(policy);
    fiche.SetAccount({QStringLiteral("Anne Martin"), QStringLiteral("amartin"), QStringLiteral("Staff"), {}});

    QString generated;
    auto generate = [&](TFicheMotDePasse& f) {
        // Show stays disabled until something has been generated.
        EXPECT_FALSE(f.BtnAfficher->isEnabled()); // nothing generated, nothing to show
        f.BtnGenerer->click();
        generated = f.EMotDePasse->text();
        EXPECT_EQ(f.Econfirmation->text(), generated);
        // Generating fills both entries but keeps them masked; the password appears only in
        // LMotGenere, after Show.
        EXPECT_EQ(f.EMotDePasse->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(f.LMotGenere->isVisible());
        f.BtnAfficher->click();
        EXPECT_TRUE(f.LMotGenere->isVisible());
        EXPECT_EQ(f.LMotGenere->text(), generated);
        EXPECT_EQ(f.BtnAfficher->text(), QStringLiteral("Hide"));
        f.BtnAfficher->click();
        EXPECT_FALSE(f.LMotGenere->isVisible());
        // Shows it again, so the typing below proves a keystroke hides, empties and disables it.
        f.BtnAfficher->click();
        // Typing over it: a typed password is never shown.
        QTest::keyClick(f.EMotDePasse, Qt::Key_X);
        EXPECT_FALSE(f.LMotGenere->isVisible());
        EXPECT_TRUE(f.LMotGenere->text().isEmpty());
        EXPECT_FALSE(f.BtnAfficher->isEnabled());
        // The final password is generated again and shown before OK, so nothing is cleared by a
        // keystroke first.
        f.BtnGenerer->click();
        generated = f.EMotDePasse->text();
        f.BtnAfficher->click();
        f.BtnOK->click();
    };
    presenter.AnswerDialog({generate});
    QString password;
    bool mustChange = false;
    ASSERT_TRUE(fiche.SaisieMDP(password, mustChange, false));
    EXPECT_EQ(password, generated);
    EXPECT_EQ(generated.size(), 20);
    EXPECT_FALSE(generated.contains(QStringLiteral("amartin"), Qt::CaseInsensitive));
    // Nothing of it stays in the dialog.
    EXPECT_TRUE(fiche.EMotDePasse->text().isEmpty());
    EXPECT_TRUE(fiche.LMotGenere->text().isEmpty());
    // isVisibleTo asks about the label relative to the dialog itself, since the dialog is no
    // longer on screen once SaisieMDP returns.
    EXPECT_FALSE(fiche.LMotGenere->isVisibleTo(&fiche));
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
              QStringLiteral("L'utilisateur devra changer de mot de passe \u00e0 la prochaine ouverture de session"));
    // The French OK keeps an ampersand mnemonic, which the English one lacks.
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
    // The dialog has no close button, which leaves OK, Cancel and Escape as its exits.
    EXPECT_FALSE(english.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}
