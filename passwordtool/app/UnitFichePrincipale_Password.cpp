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

#include <QApplication>

#include <memory>

using namespace PasswordTool;

void TFichePrincipale::LVUtilisateursDblClick()
{
    // Not while a search still fills the list under the dialog, nor while
    // the last password is still being written.
    if (searchRunning_ || passwordWriting_ || !FicheMotDePasse)
        return;
    const UserRow* row = SelectedRow();
    if (!row)
        return;
    const QString path = Utils::DirectoryPath(Variables::PdcName, row->text(UserRow::DistinguishedName));

    // The rules as the search read them.
    FicheMotDePasse->SetPolicy(Variables::DomainPolicy);
    FicheMotDePasse->SetAccount({row->text(UserRow::FullName), row->caption,
                                 row->text(UserRow::Container), row->state});

    // The password lives only for the write, on the directory's worker; it
    // is wiped there when the write returns, before any box shows.
    auto password = std::make_shared<SecretText>();
    if (!FicheMotDePasse->SaisieMDP(password->text(), Variables::MustChangePassword,
                                    Variables::HideMustChange))
        return;
    Utils::PasswordWrite write;
    write.mustChange = Variables::MustChangePassword;
    write.unlock = FicheMotDePasse->UnlockChosen();
    write.enable = FicheMotDePasse->EnableChosen();
    struct Written {
        Utils::ResultCode code = 0;
        Utils::PasswordWriteOutcome outcome;
        QString failure;
    };
    passwordWriting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    directory_->Run<Written>(
        this,
        [path, write, password = std::move(password)](const Directory::JobContext&) mutable {
            Written written;
            written.code = Utils::SetUserPassword(path, password->text(), write, &written.outcome);
            password.reset();
            return written;
        },
        [this](const Written& written) {
            QApplication::restoreOverrideCursor();
            passwordWriting_ = false;
            if (!written.failure.isEmpty())
                ShowError(written.failure);
            else
                ShowOutcome(written.code, written.outcome.stillDisabled);
            emit passwordChangeFinished();
        });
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
                   + FailureDetail(Utils::SystemErrorText(code, french), code);
    // A refusal for the domain's rules says which rules.
    const QString rules = IsPolicyRefusal(code) ? PolicyText(Variables::DomainPolicy, french) : QString();
    if (!rules.isEmpty())
        text += QLatin1Char('\n') + rules;
    presenter_.ShowMessage(this, ModalPresenter::Icon::Error, text);
}
