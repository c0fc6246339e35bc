/*
 * Records each message box instead of showing it, and drives each showing of the password dialog
 * without user input. RunDialog shows the dialog, notes what its widgets look like, then runs the
 * step at the front of the queue, or a cancel when the queue is empty. AnswerDialog appends to
 * that queue, so steps must be queued before the code under test opens the dialog. The free
 * functions at the end build common steps that fill the fields and click one button.
 */
#include "ScriptedPresenter.h"

#include "UnitFicheMotDePasse.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

void ScriptedPresenter::ShowMessage(QWidget*, Icon icon, const QString& text)
{
    messages.push_back({icon, text});
}

void ScriptedPresenter::RunDialog(QDialog& dialog)
{
    ++dialogShowings;
    dialog.show();
    // Only the password dialog may be run through this presenter: the static cast does no check.
    auto& fiche = static_cast<TFicheMotDePasse&>(dialog);
    // A hidden label counts as empty text, so a showing records only what a user would see.
    auto shownText = [](const QLabel* label) { return label->isVisible() ? label->text() : QString(); };
    showings.push_back({fiche.height(), fiche.CBMdpDoitEtreChange->isVisible(),
                        fiche.CBMdpDoitEtreChange->isChecked(),
                        fiche.EMotDePasse->text().isEmpty(), fiche.Econfirmation->text().isEmpty(),
                        shownText(fiche.LCompte), shownText(fiche.LDifference),
                        fiche.LAvertissement->isVisible(), fiche.CBDeverrouiller->isVisible(),
                        fiche.CBDeverrouiller->isChecked(), fiche.CBActiver->isVisible(),
                        fiche.CBActiver->isChecked(), fiche.CBMdpDoitEtreChange->isEnabled(),
                        fiche.LSansExpiration->isVisible(), fiche.CBConfirmer->isVisible(),
                        fiche.BtnOK->isEnabled()});
    // Each showing uses at most one step, taken from the front, so steps answer showings in the
    // order they were queued.
    DialogStep step = PressCancel();
    if (!steps_.empty()) {
        step = std::move(steps_.front());
        steps_.pop_front();
    }
    step(fiche);
    // A step whose click does not close the dialog still ends the showing here, so the code under
    // test goes on.
    if (dialog.isVisible())
        dialog.hide();
}

void ScriptedPresenter::AnswerDialog(std::vector<DialogStep> steps)
{
    for (auto& step : steps)
        steps_.push_back(std::move(step));
}

ScriptedPresenter::DialogStep TypeAndPressOk(const QString& password, const QString& confirmation)
{
    // Captures by value, so the strings stay valid until the step runs.
    return [=](TFicheMotDePasse& fiche) {
        fiche.EMotDePasse->setText(password);
        fiche.Econfirmation->setText(confirmation);
        fiche.BtnOK->click();
    };
}

ScriptedPresenter::DialogStep TickAndPressOk(const QString& password, bool mustChange)
{
    return [=](TFicheMotDePasse& fiche) {
        // The box is set first and the confirmation gets the same text, so OK sees a matching
        // pair.
        fiche.CBMdpDoitEtreChange->setChecked(mustChange);
        fiche.EMotDePasse->setText(password);
        fiche.Econfirmation->setText(password);
        fiche.BtnOK->click();
    };
}

ScriptedPresenter::DialogStep PressCancel()
{
    return [](TFicheMotDePasse& fiche) { fiche.BtnAnnuler->click(); };
}

ScriptedPresenter::DialogStep TickAndPressCancel(bool mustChange)
{
    return [=](TFicheMotDePasse& fiche) {
        fiche.CBMdpDoitEtreChange->setChecked(mustChange);
        fiche.BtnAnnuler->click();
    };
}

ScriptedPresenter::DialogStep PressEscape()
{
    // A real key event on the password field, so the dialog's own Escape handling is what runs.
    return [](TFicheMotDePasse& fiche) { QTest::keyClick(fiche.EMotDePasse, Qt::Key_Escape); };
}
