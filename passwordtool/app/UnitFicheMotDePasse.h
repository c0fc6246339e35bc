#pragma once

// The password dialog: the new password twice and the must-change choice.

#include <QDialog>

class ModalPresenter;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TFicheMotDePasse : public QDialog {
    Q_OBJECT

public:
    TFicheMotDePasse(QWidget* owner, ModalPresenter& presenter);

    // Asks until the two entries match or the administrator cancels. Mdp gets
    // the password typed, DoitChanger the check box's final state, both
    // whichever way the dialog ended. True when a password was confirmed.
    bool SaisieMDP(QString& Mdp, bool& DoitChanger, bool CacherDoitChanger);

    QWidget* Panel1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnAnnuler = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EMotDePasse = nullptr;
    QLineEdit* Econfirmation = nullptr;
    QCheckBox* CBMdpDoitEtreChange = nullptr;

public slots:
    void BtnOKClick();
    void BtnAnnulerClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void EmptyEntries();

    ModalPresenter& presenter_;
    bool EntriesMatch = false;
    bool OkPressed = false;
    bool Cancelled = false;
    bool DialogMustChange = false;
    bool DialogHideMustChange = false;
};
