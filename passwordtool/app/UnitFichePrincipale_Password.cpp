// TFichePrincipale: the password change of the selected row.

#include "UnitFichePrincipale.h"

#include "ModalPresenter.h"
#include "UnitFicheMotDePasse.h"
#include "Variables.h"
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

    Utils::ResultCode code = 0;
    QString failure;
    {
        // The password lives only for the write; it is wiped before any box shows.
        SecretText password;
        if (!FicheMotDePasse->SaisieMDP(password.text(), Variables::MustChangePassword,
                                        Variables::HideMustChange))
            return;
        try {
            code = Utils::SetUserPassword(Utils::DirectoryPath(Variables::PdcName, dn), password.text(),
                                          Variables::MustChangePassword);
        } catch (const Vesk::Error& error) {
            failure = error.message();
        }
    }
    if (!failure.isEmpty()) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error, failure);
        return;
    }
    ShowOutcome(code);
}

void TFichePrincipale::ShowOutcome(std::uint32_t code)
{
    const bool french = Variables::FrenchMode;
    if (code == 0) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Information,
                               Pick(Texts::PasswordChanged, french));
        return;
    }
    // The password and the must-change flag go in one modify: a failure
    // means that nothing was changed.
    const QString detail = QString::fromUtf8(Texts::FailureDetail)
                               .arg(Utils::SystemErrorText(code), Utils::FormatResultCode(code));
    presenter_.ShowMessage(this, ModalPresenter::Icon::Error,
                           Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n') + detail);
}
