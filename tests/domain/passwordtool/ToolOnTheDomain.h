#pragma once

// The password tool's windows opened on the test domain, with a configuration
// file of the test's choosing beside a throw-away program folder.

#include "ProgramWindows.h"
#include "ScriptedPresenter.h"
#include "UserListModel.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <memory>

// The configurations the tests open with: the search base is the container of the
// test users, or of the 2,000 bulk users.
inline const QByteArray kStaffBase = "LDAPPath=OU=Staff,%LDAP_DOMAIN%\n";
inline const QByteArray kBulkBase = "LDAPPath=OU=Bulk,%LDAP_DOMAIN%\n";

// A password the domain's rules accept, new at every call.
inline QString FreshPassword()
{
    return QStringLiteral("Vk-%1-%2a!")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->bounded(100000));
}

class ToolOnTheDomain : public ::testing::Test {
protected:
    // Opens the windows; config is the content of VeskPasswords.cfg (none when null).
    void Open(const QByteArray& config = {})
    {
        Create(config);
        WaitForDiscovery();
        ASSERT_FALSE(Variables::PdcName.isEmpty()) << "run inside the test domain's namespace";
    }

    // Opens and shows the windows without waiting for the domain.
    void Create(const QByteArray& config = {})
    {
        Variables::FrenchMode = false;
        Variables::MustChangePassword = true;
        Variables::HideMustChange = false;
        Variables::SortColumn = 0;
        Variables::StopRequested = false;
        Variables::PdcName.clear();
        Variables::DomainDn.clear();
        if (!config.isNull()) {
            QFile file(folder_.filePath(QStringLiteral("VeskPasswords.cfg")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        windows_ = std::make_unique<ProgramWindows>(presenter, folder_.path());
        Fiche().show();
    }

    // Discovery runs off the window thread; the window shows before it ends.
    void WaitForDiscovery()
    {
        QSignalSpy finished(&Fiche(), &TFichePrincipale::discoveryFinished);
        if (Fiche().DiscoveryRunning()) {
            ASSERT_TRUE(finished.wait(kWaitMs));
        }
    }

    // Waits until the running search has listed its rows and said its messages.
    void WaitForSearch()
    {
        QSignalSpy finished(&Fiche(), &TFichePrincipale::searchFinished);
        if (Fiche().SearchRunning()) {
            ASSERT_TRUE(finished.wait(kWaitMs));
        }
    }

    // Double-clicks the selected row and waits for the write's outcome.
    void DoubleClick()
    {
        ResetAndWait([this] { Fiche().LVUtilisateursDblClick(); });
    }

    // Starts a reset (a key, a menu command) and waits until it has ended:
    // the account's groups are read before the dialog opens, the password after.
    void ResetAndWait(const std::function<void()>& start)
    {
        QSignalSpy finished(&Fiche(), &TFichePrincipale::passwordChangeFinished);
        start();
        if (Fiche().PasswordWriteRunning()) {
            ASSERT_TRUE(finished.wait(kWaitMs));
        }
    }

    // Waits far longer than any directory call's own limit.
    static constexpr int kWaitMs = 120000;

    TFichePrincipale& Fiche() { return windows_->FichePrincipale; }
    TFicheEnCours& Busy() { return windows_->FicheEnCours; }
    UserListModel& Rows() { return *Fiche().Utilisateurs; }

    void Search(const QString& text)
    {
        Fiche().ERecherche->setText(text);
        Fiche().btnRechercher->click();
        WaitForSearch();
    }

    // The row whose identifier is id, or nothing.
    std::optional<PasswordTool::UserRow> RowOf(const QString& id)
    {
        for (int i = 0; i < Rows().rowCount(); ++i)
            if (auto row = Rows().Row(i); row->caption.compare(id, Qt::CaseInsensitive) == 0)
                return row;
        return std::nullopt;
    }

    void Select(const QString& id)
    {
        for (int i = 0; i < Rows().rowCount(); ++i)
            if (Rows().Row(i)->caption == id)
                Fiche().LVUtilisateurs->setCurrentIndex(Rows().index(i, 0));
    }

    QString StaffDn(const QString& rdn) const
    {
        return rdn + QStringLiteral(",OU=Staff,") + Variables::DomainDn;
    }

    ScriptedPresenter presenter;

private:
    QTemporaryDir folder_;
    std::unique_ptr<ProgramWindows> windows_;
};
