// TFichePrincipale: the password change of the selected row.

#include "UnitFichePrincipale.h"

#include "ModalPresenter.h"
#include "UnitFicheEnCours.h"
#include "UnitFicheMotDePasse.h"
#include "UserListModel.h"
#include "Variables.h"
#include "passwordtool/PasswordPolicy.h"
#include "passwordtool/PasswordRules.h"
#include "passwordtool/SecretText.h"
#include "passwordtool/StoppedWrite.h"
#include "passwordtool/ToolTexts.h"

#include "shared/Error.h"
#include "shared/Utils.h"

#include <QApplication>
#include <QTimer>

#include <memory>

using namespace PasswordTool;

namespace {

constexpr Utils::ResultCode kCancelled = 0x800704C7;

// The account as it is now, for its row; unknown when it cannot be read.
AccountState ReadAccountState(const QString& path, const PasswordPolicy& policy)
{
    QString values;
    QStringList valueList;
    if (Utils::ReadDirectoryAttributes(path, QString::fromLatin1(kRowAttributes), values, valueList) != 0)
        return {};
    return UserRowFromValues(valueList, path, policy).state;
}

// What a write that succeeded did to the state the row showed, when the
// account could not be read back.
AccountState StateAfterWrite(AccountState state, const Utils::PasswordWrite& write)
{
    if (write.unlock)
        state.lockedOut = false;
    if (write.enable)
        state.disabled = false;
    state.expired = false;
    state.mustChange = write.mustChange && !state.neverExpires;
    return state;
}

} // namespace

void TFichePrincipale::LVUtilisateursDblClick()
{
    // Not while a search still fills the list under the dialog, nor while
    // the last password is still being written.
    if (searchRunning_ || passwordWriting_ || !FicheMotDePasse)
        return;
    const auto row = SelectedRow();
    if (!row)
        return;
    PasswordTarget target {row->text(UserRow::DistinguishedName), row->caption,
                           row->text(UserRow::FullName), row->text(UserRow::Container), row->state};
    if (Variables::PdcName.isEmpty() || Variables::DomainDn.isEmpty()) {
        OpenPasswordDialog(target);
        return;
    }
    // Whether the account is privileged through its groups, which no flag of
    // its own says where the domain does not keep adminCount: read before
    // the dialog opens, off the window thread.
    struct Membership {
        bool privileged = false;
        bool cancelled = false;
        QString failure;
    };
    passwordWriting_ = true;
    writeStopped_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyDelay_->start();
    const QString path = Utils::DirectoryPath(Variables::PdcName, target.dn);
    const QString domainPath = Utils::DirectoryPath(Variables::PdcName, Variables::DomainDn);
    directory_->Run<Membership>(
        this,
        [path, domainPath](const Directory::JobContext& context) {
            Membership membership;
            QStringList groups, domainSid;
            if (Utils::ReadSids(path, QStringLiteral("tokenGroups"), groups) == 0
                && Utils::ReadSids(domainPath, QStringLiteral("objectSid"), domainSid) == 0)
                membership.privileged =
                    HoldsPrivilegedGroup(groups, domainSid.isEmpty() ? QString() : domainSid.first());
            membership.cancelled = context.Cancelled();
            return membership;
        },
        [this, target](const Membership& membership) mutable {
            EndPasswordWrite();
            // Stop ends the reset before it began.
            if (membership.cancelled) {
                emit passwordChangeFinished();
                return;
            }
            target.state.protectedAccount = target.state.protectedAccount || membership.privileged;
            OpenPasswordDialog(target);
        });
}

void TFichePrincipale::OpenPasswordDialog(const PasswordTarget& target)
{
    const QString dn = target.dn;
    const QString path = Utils::DirectoryPath(Variables::PdcName, dn);
    const AccountState rowState = target.state;
    const QString logonName = target.logonName;
    const QString displayName = target.displayName;

    // The rules as the search read them.
    FicheMotDePasse->SetPolicy(Variables::DomainPolicy);
    FicheMotDePasse->SetAccount({displayName, logonName, target.container, rowState});

    // The password lives only for the write, on the directory's worker; it
    // is wiped there when the write returns, before any box shows.
    auto password = std::make_shared<SecretText>();
    if (!FicheMotDePasse->SaisieMDP(password->text(), Variables::MustChangePassword,
                                    Variables::HideMustChange)) {
        emit passwordChangeFinished();
        return;
    }
    const bool french = Variables::FrenchMode;
    // What the domain's rules refuse is told now, rule by rule, without a
    // round trip that would only say "refused".
    const QStringList broken =
        BrokenRules(password->text(), Variables::DomainPolicy, logonName, displayName, french);
    if (!broken.isEmpty()) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error,
                               Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n')
                                   + Pick(Texts::RulesBroken, french) + QStringLiteral("\n- ")
                                   + broken.join(QStringLiteral("\n- ")));
        emit passwordChangeFinished();
        return;
    }

    Utils::PasswordWrite write;
    write.mustChange = FicheMotDePasse->MustChangeChosen();
    write.unlock = FicheMotDePasse->UnlockChosen();
    write.enable = FicheMotDePasse->EnableChosen();
    struct Written {
        Utils::ResultCode code = 0;
        Utils::PasswordWriteOutcome outcome;
        bool cancelled = false;
        AccountState state; // read back after a write that succeeded
        QString failure;
    };
    passwordWriting_ = true;
    writeStopped_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyDelay_->start();
    const PasswordPolicy policy = Variables::DomainPolicy;
    directory_->Run<Written>(
        this,
        [path, write, policy, password = std::move(password)](const Directory::JobContext& context) mutable {
            Written written;
            written.code = Utils::SetUserPassword(path, password->text(), write, &written.outcome);
            password.reset();
            written.cancelled = written.code == kCancelled || context.Cancelled();
            if (written.code == 0 && !written.cancelled)
                written.state = ReadAccountState(path, policy);
            return written;
        },
        [this, dn, path, write, rowState](const Written& written) {
            if (!written.failure.isEmpty()) {
                EndPasswordWrite();
                ShowError(written.failure);
            } else if (written.cancelled && written.outcome.sent) {
                // Given up after the modify left: the controller may have
                // recorded it all the same. The account says which.
                ReadBackStoppedWrite(dn, path, write, rowState, written.outcome);
                return;
            } else if (written.cancelled) {
                EndPasswordWrite();
                const bool french = Variables::FrenchMode;
                presenter_.ShowMessage(this, ModalPresenter::Icon::Error,
                                       Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n')
                                           + Pick(Texts::StoppedBeforeSending, french));
            } else {
                EndPasswordWrite();
                const AccountState after =
                    written.state.known ? written.state : StateAfterWrite(rowState, write);
                if (written.code == 0)
                    ShowRowAfterWrite(dn, after);
                ShowOutcome(written.code, written.outcome.stillDisabled, after, {});
            }
            emit passwordChangeFinished();
        });
}

void TFichePrincipale::ReadBackStoppedWrite(const QString& dn, const QString& path,
                                            const Utils::PasswordWrite& write,
                                            const AccountState& rowState,
                                            const Utils::PasswordWriteOutcome& sent)
{
    struct ReadBack {
        Utils::ResultCode code = 0;
        WriteMarks after;
        AccountState state;
        QString failure;
    };
    // Stop gives up the reading too; what is known is then said.
    writeStopped_ = false;
    busyDelay_->start();
    const PasswordPolicy policy = Variables::DomainPolicy;
    directory_->Run<ReadBack>(
        this,
        [path, policy](const Directory::JobContext&) {
            ReadBack back;
            QString values;
            QStringList marks;
            back.code = Utils::ReadDirectoryAttributes(
                path, QString::fromLatin1(kWriteMarkAttributes), values, marks);
            if (back.code == 0 && marks.size() == 2) {
                back.after = {marks.at(0), marks.at(1)};
                back.state = ReadAccountState(path, policy);
            }
            return back;
        },
        [this, dn, write, rowState, sent](const ReadBack& back) {
            EndPasswordWrite();
            const bool french = Variables::FrenchMode;
            const WriteMarks before {sent.pwdLastSetBefore, sent.usnChangedBefore};
            switch (JudgeStoppedWrite(before, back.after, write.mustChange)) {
            case StoppedWriteVerdict::Changed: {
                const AccountState state = back.state.known ? back.state : StateAfterWrite(rowState, write);
                ShowRowAfterWrite(dn, state);
                ShowOutcome(0, state.disabled, state, Pick(Texts::StoppedButRecorded, french));
                break;
            }
            case StoppedWriteVerdict::NotChanged:
                presenter_.ShowMessage(this, ModalPresenter::Icon::Error,
                                       Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n')
                                           + Pick(Texts::StoppedNotRecorded, french));
                break;
            case StoppedWriteVerdict::Unknown: {
                QString text = Pick(Texts::StoppedOutcomeUnknown, french);
                const Utils::ResultCode code = back.code != 0 ? back.code : kCancelled;
                if (back.failure.isEmpty())
                    text += QLatin1Char('\n') + FailureDetail(Utils::SystemErrorText(code, french), code);
                else
                    text += QLatin1Char('\n') + back.failure;
                presenter_.ShowMessage(this, ModalPresenter::Icon::Error, text);
                break;
            }
            }
            emit passwordChangeFinished();
        });
}

void TFichePrincipale::EndPasswordWrite()
{
    QApplication::restoreOverrideCursor();
    HideBusy();
    passwordWriting_ = false;
}

void TFichePrincipale::ShowRowAfterWrite(const QString& dn, const AccountState& state)
{
    // An unlock or an enable shows in the row at once, not at the next search.
    Utilisateurs->UpdateState(dn, state);
}

void TFichePrincipale::ShowOutcome(std::uint32_t code, bool stillDisabled, const AccountState& after,
                                   const QString& note)
{
    const bool french = Variables::FrenchMode;
    if (code == 0) {
        QString text = Pick(Texts::PasswordChanged, french);
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
        // Say what was set besides the password, and what was not.
        if (after.mustChange)
            text += QLatin1Char('\n') + Pick(Texts::MustChangeSet, french);
        else if (after.neverExpires && Variables::MustChangePassword)
            text += QLatin1Char('\n') + Pick(Texts::NeverExpiresNoChange, french);
        // A reset that leaves the account disabled is no logon for the user.
        if (stillDisabled)
            text += QLatin1Char('\n') + Pick(Texts::StillDisabled, french);
        presenter_.ShowMessage(this, ModalPresenter::Icon::Information, text);
        return;
    }
    // The password and what goes with it leave in one modify: a failure
    // means that nothing was changed.
    QString text = Pick(Texts::PasswordNotChanged, french) + QLatin1Char('\n')
                   + FailureDetail(Utils::SystemErrorText(code, french), code);
    // A refusal for a reason the rules checked here did not see: the whole list.
    const QString rules = IsPolicyRefusal(code) ? PolicyText(Variables::DomainPolicy, french) : QString();
    if (!rules.isEmpty())
        text += QLatin1Char('\n') + rules;
    presenter_.ShowMessage(this, ModalPresenter::Icon::Error, text);
}
