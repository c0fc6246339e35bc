#pragma once

// The password dialog: the account it acts on, the new password twice, the
// must-change choice, and the unlock and enable choices when they apply.

#include "passwordtool/AccountState.h"
#include "passwordtool/PasswordPolicy.h"

#include <QDialog>

class ModalPresenter;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The account the dialog is opened for, as its row shows it.
struct DialogAccount {
    QString displayName;
    QString logonName;
    QString container;
    PasswordTool::AccountState state;
};

class TFicheMotDePasse : public QDialog {
    Q_OBJECT

public:
    TFicheMotDePasse(QWidget* owner, ModalPresenter& presenter);

    // The account and the domain's rules for the next SaisieMDP.
    void SetAccount(const DialogAccount& account);
    void SetPolicy(const PasswordTool::PasswordPolicy& policy);

    // Asks until the two entries match or the administrator cancels. Mdp gets
    // the password typed, DoitChanger the check box's final state, both
    // whichever way the dialog ended. True when a password was confirmed.
    bool SaisieMDP(QString& Mdp, bool& DoitChanger, bool CacherDoitChanger);

    // The unlock and enable choices the last SaisieMDP ended with; false
    // where the dialog did not offer them.
    bool UnlockChosen() const { return unlockChosen_; }
    // Whether the change at the next logon is asked: never for an account
    // whose password never expires, where it would not be asked of the user.
    bool MustChangeChosen() const { return mustChangeChosen_; }
    bool EnableChosen() const { return enableChosen_; }

    QWidget* Panel1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnAnnuler = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* LCompte = nullptr;        // the account line
    QLabel* LAvertissement = nullptr; // a built-in or protected account
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EMotDePasse = nullptr;
    QLineEdit* Econfirmation = nullptr;
    QPushButton* BtnGenerer = nullptr;
    QPushButton* BtnAfficher = nullptr; // shows the generated password, or hides it
    QLabel* LMotGenere = nullptr;       // the generated password, while shown
    QLabel* LDifference = nullptr;      // the entries of the last OK differed
    QCheckBox* CBMdpDoitEtreChange = nullptr;
    QLabel* LSansExpiration = nullptr; // why the must-change box is off
    QCheckBox* CBConfirmer = nullptr;  // a protected account's reset, confirmed
    QCheckBox* CBDeverrouiller = nullptr;
    QCheckBox* CBActiver = nullptr;

public slots:
    void BtnOKClick();
    void BtnAnnulerClick();
    void BtnGenererClick();
    void BtnAfficherClick();

    // Escape and the window's close: the same as Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void EmptyEntries();
    void ForgetGenerated();
    void AllowOk();

    ModalPresenter& presenter_;
    bool EntriesMatch = false;
    bool OkPressed = false;
    bool Cancelled = false;
    bool DialogMustChange = false;
    bool DialogHideMustChange = false;
    bool mismatchShown_ = false;
    bool generatedInEntries_ = false;
    bool unlockChosen_ = false;
    bool enableChosen_ = false;
    bool mustChangeChosen_ = false;
    DialogAccount account_;
    PasswordTool::PasswordPolicy policy_;
};
