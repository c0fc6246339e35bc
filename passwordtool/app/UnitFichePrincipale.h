#pragma once

// The password tool's main window: the search box over the result list, the
// status bar with the user, the computer and the domain controller.

#include "passwordtool/SearchRows.h"

#include <QMainWindow>

class ModalPresenter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeView;
class TFicheEnCours;
class TFicheMotDePasse;
class UserListModel;

class TFichePrincipale : public QMainWindow {
    Q_OBJECT

public:
    // programFolder holds VeskPasswords.cfg; empty means the program file's folder.
    explicit TFichePrincipale(ModalPresenter& presenter, const QString& programFolder = {});
    ~TFichePrincipale() override;

    // The busy window and the password dialog, created after this window.
    void SetCompanions(TFicheEnCours* ficheEnCours, TFicheMotDePasse* ficheMotDePasse);

    void English();

    int LVUtilisateursCompare(const PasswordTool::UserRow& first,
                              const PasswordTool::UserRow& second) const;
    QString LVUtilisateursInfoTip(const PasswordTool::UserRow* row) const;
    const PasswordTool::UserRow* SelectedRow() const;
    // True while a search reads the entries it found.
    bool SearchRunning() const { return searchRunning_; }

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

public slots:
    void btnRechercherClick();
    void LVUtilisateursColumnClick(int column);
    void LVUtilisateursDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildStatusBar();
    void PlaceSearchControls();
    void FormCreate();
    void FormShow();
    void ReadEntries(const QStringList& dns);
    void ShowOutcome(std::uint32_t code, bool stillDisabled);

    ModalPresenter& presenter_;
    QString programFolder_;
    TFicheEnCours* FicheEnCours = nullptr;
    TFicheMotDePasse* FicheMotDePasse = nullptr;
    bool searchRunning_ = false;
};
