#include "UnitFicheMotDePasse.h"

#include "ModalPresenter.h"
#include "Variables.h"
#include "WindowLook.h"
#include "WrappingCheckBox.h"
#include "passwordtool/ToolTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace PasswordTool;

namespace {

constexpr int kClientWidth = 175;
constexpr int kFullHeight = 180;
constexpr int kShortHeight = 122; // cuts the check box off, keeps the button bar
constexpr int kButtonBarHeight = 21;

QLineEdit* HashedEdit(QWidget* parent, const char* name, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(8, top, 153, 21);
    edit->setFrame(false);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // '#'
    return edit;
}

} // namespace

TFicheMotDePasse::TFicheMotDePasse(QWidget* owner, ModalPresenter& presenter)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , presenter_(presenter)
{
    setObjectName(QStringLiteral("FicheMotDePasse"));
    setModal(true);
    setFont(WindowLook::DialogFont());
    WindowLook::PaintWindowColour(this);
    setWindowTitle(QString::fromUtf8(Texts::DialogTitle.french));
    setFixedSize(kClientWidth, kFullHeight);

    GroupBox1 = new QGroupBox(QString::fromUtf8(Texts::PasswordGroup.french), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    WindowLook::PaintWindowColour(GroupBox1);
    Label1 = new QLabel(QString::fromUtf8(Texts::PasswordLabel.french), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 16);
    EMotDePasse = HashedEdit(GroupBox1, "EMotDePasse", 32);
    Label2 = new QLabel(QString::fromUtf8(Texts::ConfirmationLabel.french), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 56);
    Econfirmation = HashedEdit(GroupBox1, "Econfirmation", 72);

    CBMdpDoitEtreChange = new WrappingCheckBox(GroupBox1);
    CBMdpDoitEtreChange->setObjectName(QStringLiteral("CBMdpDoitEtreChange"));
    CBMdpDoitEtreChange->setGeometry(7, 100, 157, 53);
    CBMdpDoitEtreChange->setText(QString::fromUtf8(Texts::MustChangeBox.french));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    WindowLook::PaintWindowColour(Panel1);
    BtnOK = new QPushButton(QIcon(QStringLiteral(":/pictures/ok.png")),
                            QString::fromUtf8(Texts::OkButton.french), Panel1);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(0, 0, 80, 21);
    BtnOK->setDefault(true);
    BtnAnnuler = new QPushButton(QIcon(QStringLiteral(":/pictures/cancel.png")),
                                 QString::fromUtf8(Texts::CancelButton.french), Panel1);
    BtnAnnuler->setObjectName(QStringLiteral("BtnAnnuler"));
    BtnAnnuler->setGeometry(95, 1, 80, 21);
    BtnAnnuler->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, &TFicheMotDePasse::BtnOKClick);
    connect(BtnAnnuler, &QPushButton::clicked, this, &TFicheMotDePasse::BtnAnnulerClick);

    setTabOrder(EMotDePasse, Econfirmation);
    setTabOrder(Econfirmation, CBMdpDoitEtreChange);
    setTabOrder(CBMdpDoitEtreChange, BtnOK);
    setTabOrder(BtnOK, BtnAnnuler);

    FormCreate();
}

void TFicheMotDePasse::FormCreate()
{
    if (Variables::FrenchMode)
        return;
    setWindowTitle(QString::fromUtf8(Texts::DialogTitle.english));
    GroupBox1->setTitle(QString::fromUtf8(Texts::PasswordGroup.english));
    Label1->setText(QString::fromUtf8(Texts::PasswordLabel.english));
    Label2->setText(QString::fromUtf8(Texts::ConfirmationLabel.english));
    CBMdpDoitEtreChange->setText(QString::fromUtf8(Texts::MustChangeBox.english));
    BtnOK->setText(QString::fromUtf8(Texts::OkButton.english));
    BtnAnnuler->setText(QString::fromUtf8(Texts::CancelButton.english));
}

bool TFicheMotDePasse::SaisieMDP(QString& Mdp, bool& DoitChanger, bool CacherDoitChanger)
{
    EntriesMatch = false;
    OkPressed = false;
    Cancelled = false;
    DialogMustChange = DoitChanger;
    DialogHideMustChange = CacherDoitChanger;

    // Differing entries bring the dialog straight back, empty.
    do {
        presenter_.RunDialog(*this);
    } while (!(OkPressed && EntriesMatch) && !Cancelled);

    Mdp = EMotDePasse->text();
    DoitChanger = CBMdpDoitEtreChange->isChecked();
    // The caller's Mdp is now the only copy of the password.
    EmptyEntries();
    return OkPressed && EntriesMatch && !Cancelled;
}

void TFicheMotDePasse::BtnOKClick()
{
    EntriesMatch = EMotDePasse->text() == Econfirmation->text();
    OkPressed = true;
    accept();
}

void TFicheMotDePasse::BtnAnnulerClick()
{
    Cancelled = true;
    reject();
}

void TFicheMotDePasse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFicheMotDePasse::FormShow()
{
    const int height = DialogHideMustChange ? kShortHeight : kFullHeight;
    setFixedSize(kClientWidth, height);
    Panel1->setGeometry(0, height - kButtonBarHeight, kClientWidth, kButtonBarHeight);
    // The group box keeps its full height; the shortened dialog hides its lower part.
    GroupBox1->setGeometry(0, 0, kClientWidth, kFullHeight - kButtonBarHeight);
    Panel1->raise();
    EmptyEntries();
    CBMdpDoitEtreChange->setChecked(DialogMustChange);
    // Out of view means out of reach: no tabbing onto a box one cannot see.
    CBMdpDoitEtreChange->setFocusPolicy(DialogHideMustChange ? Qt::NoFocus : Qt::StrongFocus);
    WindowLook::CentreOn(this, parentWidget());
    EMotDePasse->setFocus();
}

void TFicheMotDePasse::EmptyEntries()
{
    // setText drops the edit's undo history too, unlike clear().
    EMotDePasse->setText(QString());
    Econfirmation->setText(QString());
}
