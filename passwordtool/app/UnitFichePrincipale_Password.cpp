// TFichePrincipale: the password change of the selected row.

#include "UnitFichePrincipale.h"

#include "ModalPresenter.h"
#include "UnitFicheMotDePasse.h"
#include "Variables.h"
#include "passwordtool/PasswordPolicy.h"
#include "passwordtool/SecretText.h"
#include "passwordtool/ToolTexts.h"

#include "shared/Error.h"
#include "shared/Utils.h"

using namespace PasswordTool;

void TFichePrincipale::LVUtilisateursDblClick()
{
    // Not while a search still fills the list under the dialog.
    if (searchRunning_ || !FicheMotDePasse)
        return;
    const UserRow* row = SelectedRow();
    if (!row)
        return;
    const QString dn = row->text(UserRow::DistinguishedName);

    if (!Variables::DomainPolicy.known)
        ReadDomainPolicy(Variables::PdcName, Variables::DomainDn, Variables::DomainPolicy);
    FicheMotDePasse->SetPolicy(Variables::DomainPolicy);
    FicheMotDePasse->SetAccount({row->text(UserRow::FullName), row->caption,
                                 row->text(UserRow::Container), row->state});

    Utils::ResultCode code = 0;
    Utils::PasswordWriteOutcome outcome;
    QString failure;
    {
        // The password lives only for the write; it is wiped before any box shows.
        SecretText password;
        if (!FicheMotDePasse->SaisieMDP(password.text(), Variables::MustChangePassword,
                                        Variables::HideMustChange))
            return;
        Utils::PasswordWrite write;
        write.mustChange = Variables::MustChangePassword;
        write.unlock = FicheMotDePasse->UnlockChosen();
        write.enable = FicheMotDePasse->EnableChosen();
        try {
            code = Utils::SetUserPassword(Utils::DirectoryPath(Variables::PdcName, dn), password.text(),
                                          write, &outcome);
        } catch (const Vesk::Error& error) {
            failure = error.message();
        }
    }
    if (!failure.isEmpty()) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error, failure);
        return;
    }
    ShowOutcome(code, outcome.stillDisabled);
}

void TFichePrincipale::ShowOutcome(std::uint32_t code, bool stillDisabled)
{
    const bool french = Variables::FrenchMode;
    if (code == 0) {
        // A reset that leaves the account disabled is no logon for the user.
        QString text = Pick(Texts::PasswordChanged, french);
        if (stillDisabled)
            text += QLatin1Char('\n') + Pick(Texts::StillDisabled, french);
        presenter_.ShowMessage(this, ModalPresenter::Icon::Information, text);
        return;
    }
    // The password and what goes with it leave in one modify: a failure
    // means that nothing was changed.
    QString text = Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n')
                   + QString::fromUtf8(Texts::FailureDetail)
                         .arg(Utils::SystemErrorText(code), Utils::FormatResultCode(code));
    // A refusal for the domain's rules says which rules.
    const QString rules = IsPolicyRefusal(code) ? PolicyText(Variables::DomainPolicy, french) : QString();
    if (!rules.isEmpty())
        text += QLatin1Char('\n') + rules;
    presenter_.ShowMessage(this, ModalPresenter::Icon::Error, text);
}
