#pragma once

// The password tool's main window: the search box over the result list, the
// status bar with the user, the computer and the domain controller.

#include "passwordtool/ConfigFile.h"
#include "passwordtool/SearchRows.h"
#include "passwordtool/UserSearch.h"

#include "shared/DirectoryService.h"
#include "shared/Utils.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class ModalPresenter;
class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeView;
class TFicheEnCours;
class TFicheMotDePasse;
class UserListModel;

class TFichePrincipale : public QMainWindow {
    Q_OBJECT

public:
    // How long a search or a write waits before the busy window shows.
    static constexpr int kBusyDelayMs = 300;

    // programFolder holds VeskPasswords.cfg; empty means the program file's folder.
    explicit TFichePrincipale(ModalPresenter& presenter, const QString& programFolder = {});
    ~TFichePrincipale() override;

    // The busy window and the password dialog, created after this window.
    void SetCompanions(TFicheEnCours* ficheEnCours, TFicheMotDePasse* ficheMotDePasse);

    void English();

    int LVUtilisateursCompare(const PasswordTool::UserRow& first,
                              const PasswordTool::UserRow& second) const;
    QString LVUtilisateursInfoTip(const PasswordTool::UserRow* row) const;
    std::optional<PasswordTool::UserRow> SelectedRow() const;
    // True while a search runs (the names, then the entries it found).
    bool SearchRunning() const { return searchRunning_; }
    // True while start-up looks for the domain.
    bool DiscoveryRunning() const { return discoveryRunning_; }
    // True while a new password is being written.
    bool PasswordWriteRunning() const { return passwordWriting_; }

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EBaseLDAP = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* ERecherche = nullptr;
    QPushButton* btnRechercher = nullptr;
    QTreeView* LVUtilisateurs = nullptr;
    UserListModel* Utilisateurs = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusUserImage = nullptr;
    QLabel* StatusUser = nullptr;
    QLabel* StatusComputer = nullptr;
    QLabel* StatusController = nullptr;
    QLabel* StatusCount = nullptr; // the rows listed
    QMenu* PopupUtilisateurs = nullptr;
    QAction* Reinitialiserlemotdepasse1 = nullptr;
    QAction* Copierlenomdeconnexion1 = nullptr;

signals:
    // Start-up's domain discovery has ended (found or not).
    void discoveryFinished();
    // A search has ended: its rows are listed and its messages shown.
    void searchFinished();
    // A password change has ended: cancelled, refused before sending, or
    // written (or not) and its outcome shown.
    void passwordChangeFinished();

public slots:
    void btnRechercherClick();
    void LVUtilisateursColumnClick(int column);
    void LVUtilisateursDblClick();
    void LVUtilisateursContextPopup(const QPoint& position);
    void Copierlenomdeconnexion1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildStatusBar();
    void PlaceSearchControls();
    // The window's size and place, kept per user between runs.
    void RestoreWindowState();
    void SaveWindowState();
    void FormCreate();
    void FormShow();
    void ShowRowCount();
    void ForgetSortMark();
    bool ListKeyPress(QEvent* event);
    // The outcome of a write; after is the account's state once written, note
    // a line said after the first.
    void ShowOutcome(std::uint32_t code, bool stillDisabled, const PasswordTool::AccountState& after,
                     const QString& note);
    void ReadBackStoppedWrite(const QString& dn, const QString& path, const Utils::PasswordWrite& write,
                              const PasswordTool::AccountState& rowState,
                              const Utils::PasswordWriteOutcome& sent);
    void EndPasswordWrite();
    // The row a password is reset for, as it was when the reset began.
    struct PasswordTarget {
        QString dn;
        QString logonName;
        QString displayName;
        QString container;
        PasswordTool::AccountState state;
    };
    void OpenPasswordDialog(const PasswordTarget& target);
    void ShowRowAfterWrite(const QString& dn, const PasswordTool::AccountState& state);
    // The busy window, once a search or a write has waited kBusyDelayMs.
    void ShowBusy();
    void HideBusy();
    // The domain's names into the globals, then the base and the status bar.
    void ApplyDomain(const PasswordTool::DomainFacts& domain);
    void ApplyBase();
    void FillStatusBar();
    void OnNamesFound(const PasswordTool::UserSearchNames& names);
    void OnRowsRead(std::vector<PasswordTool::UserRow> rows);
    void OnSearchEnded(const PasswordTool::UserSearchEnd& end);
    // Stop: gives up the search or the write that runs.
    void StopWork();
    void ShowError(const QString& text);
    // "The search could not be done !" over FailureDetail(systemText, code).
    void ShowSearchFailed(const QString& systemText, std::uint32_t code);
    // "text (Code : 0x…)" for an LDAP code, a Windows code or an HRESULT.
    QString FailureDetail(const QString& systemText, std::uint32_t code) const;

    ModalPresenter& presenter_;
    QString programFolder_;
    TFicheEnCours* FicheEnCours = nullptr;
    TFicheMotDePasse* FicheMotDePasse = nullptr;
    // The configured base before its domain placeholder is replaced (the
    // placeholder alone without LDAPPath=): it is made again when the domain
    // is found later than start-up.
    QString configuredPath_;
    bool searchRunning_ = false;
    bool discoveryRunning_ = false;
    bool passwordWriting_ = false;
    bool walkShown_ = false;  // the search's first page came
    bool writeStopped_ = false;
    bool listStopped_ = false; // Stop ended the last search: its list is incomplete
    QTimer* busyDelay_ = nullptr;
    QTimer* publishLater_ = nullptr; // rows read but not yet shown
    bool sortShown_ = false;      // the list is in the order of a header's click
    bool sortDescending_ = false;
    // Declared last: its worker is cancelled before the window's parts go.
    std::unique_ptr<Directory::DirectoryService> directory_;
};
