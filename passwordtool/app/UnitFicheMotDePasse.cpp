/*
 * The password dialog builds its widgets with French texts and switches them to English outside
 * French mode. It asks for the password twice and offers a generator and boxes for must-change,
 * unlock and enable. SaisieMDP shows the dialog through the presenter in a loop until OK with
 * matching entries, or a cancel. It then copies the password and the choices out, empties the
 * entries and forgets the account. SetAccount and SetPolicy must come before SaisieMDP: FormShow
 * reads the account on every showing, and the generator reads both. Each showing rebuilds what is
 * visible from the account's flags and the caller's must-change settings.
 */
#include "UnitFicheMotDePasse.h"

#include "ModalPresenter.h"
#include "Variables.h"
#include "WindowLook.h"
#include "WrappingCheckBox.h"
#include "passwordtool/PasswordGenerator.h"
#include "passwordtool/SecretText.h"
#include "passwordtool/ToolTexts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PasswordTool;

namespace {

// Width of the group box; under the fixed-size layout, the dialog's height follows whatever rows
// are visible.
constexpr int kClientWidth = 300;
// Height of the OK/Cancel bar below the group.
constexpr int kButtonBarHeight = 21;
constexpr int kSideButtonWidth = 80;

// A frameless password entry that masks its text, at the side buttons' height of 21.
QLineEdit* HashedEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedHeight(21);
    edit->setFrame(false);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // '#'
    return edit;
}

// A line of the directory's text: shown as it is, never read as markup.
QLabel* PlainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// White on red: readable on the blue window, and not to be missed.
QLabel* AlertLabel(QWidget* parent, const char* name)
{
    QLabel* label = PlainLabel(parent, name);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: #c00000; color: white; font-weight: bold; padding: 2px; }"));
    label->hide();
    return label;
}

// Picks French or English from the mode at call time, so texts set through it follow the current
// mode.
QString Text(const TextPair& pair)
{
    return Pick(pair, Variables::FrenchMode);
}

} // namespace

// Widgets start with French texts. FormCreate, at the end, swaps them for English outside French
// mode, so it must run after every widget exists.
TFicheMotDePasse::TFicheMotDePasse(QWidget* owner, ModalPresenter& presenter)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , presenter_(presenter)
{
    setObjectName(QStringLiteral("FicheMotDePasse"));
    setModal(true);
    setFont(WindowLook::DialogFont());
    WindowLook::PaintWindowColour(this);
    setWindowTitle(QString::fromUtf8(Texts::DialogTitle.french));

    GroupBox1 = new QGroupBox(QString::fromUtf8(Texts::PasswordGroup.french), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    WindowLook::PaintWindowColour(GroupBox1);
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(8, 14, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // Column 0, with the labels and entries, takes all the spare width; column 1 holds the
    // 80-pixel side buttons.
    grid->setColumnStretch(0, 1);

    LCompte = PlainLabel(GroupBox1, "LCompte");
    LAvertissement = AlertLabel(GroupBox1, "LAvertissement");
    Label1 = new QLabel(QString::fromUtf8(Texts::PasswordLabel.french), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    EMotDePasse = HashedEdit(GroupBox1, "EMotDePasse");
    BtnGenerer = new QPushButton(QString::fromUtf8(Texts::GenerateButton.french), GroupBox1);
    BtnGenerer->setObjectName(QStringLiteral("BtnGenerer"));
    Label2 = new QLabel(QString::fromUtf8(Texts::ConfirmationLabel.french), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Econfirmation = HashedEdit(GroupBox1, "Econfirmation");
    BtnAfficher = new QPushButton(QString::fromUtf8(Texts::ShowButton.french), GroupBox1);
    BtnAfficher->setObjectName(QStringLiteral("BtnAfficher"));
    // Neither side button may become default, so Enter in an entry reaches OK, the only default
    // button.
    for (QPushButton* button : {BtnGenerer, BtnAfficher}) {
        button->setFixedSize(kSideButtonWidth, 21);
        button->setAutoDefault(false);
    }

    LMotGenere = PlainLabel(GroupBox1, "LMotGenere");
    LMotGenere->setWordWrap(false);
    LMotGenere->setTextInteractionFlags(Qt::NoTextInteraction); // nothing to select or copy
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(16);
    fixed.setBold(true);
    LMotGenere->setFont(fixed);
    LMotGenere->setAlignment(Qt::AlignCenter);
    LMotGenere->setStyleSheet(QStringLiteral("QLabel { background: white; color: black; padding: 3px; }"));
    // Stays hidden until Show is pressed after a generation.
    LMotGenere->hide();
    // FormShow shows this whenever mismatchShown_ is set.
    LDifference = AlertLabel(GroupBox1, "LDifference");

    CBMdpDoitEtreChange = new WrappingCheckBox(GroupBox1);
    CBMdpDoitEtreChange->setObjectName(QStringLiteral("CBMdpDoitEtreChange"));
    CBMdpDoitEtreChange->setFixedHeight(30);
    CBMdpDoitEtreChange->setText(QString::fromUtf8(Texts::MustChangeBox.french));
    LSansExpiration = PlainLabel(GroupBox1, "LSansExpiration");
    // FormShow shows this only for a known never-expiring password while the must-change box is
    // visible.
    LSansExpiration->hide();
    CBConfirmer = new QCheckBox(QString::fromUtf8(Texts::ProtectedConfirm.french), GroupBox1);
    CBConfirmer->setObjectName(QStringLiteral("CBConfirmer"));
    CBConfirmer->hide();
    // Each tick or untick of the confirmation decides again whether OK is enabled.
    connect(CBConfirmer, &QCheckBox::toggled, this, &TFicheMotDePasse::AllowOk);
    CBDeverrouiller = new QCheckBox(QString::fromUtf8(Texts::UnlockBox.french), GroupBox1);
    CBDeverrouiller->setObjectName(QStringLiteral("CBDeverrouiller"));
    // FormShow shows this box, already ticked, only for a locked-out account.
    CBDeverrouiller->hide();
    CBActiver = new QCheckBox(QString::fromUtf8(Texts::EnableBox.french), GroupBox1);
    CBActiver->setObjectName(QStringLiteral("CBActiver"));
    // FormShow shows this box, unticked, only for a disabled account.
    CBActiver->hide();

    // Screen readers name the two entries after their labels, not the group's title.
    Label1->setBuddy(EMotDePasse);
    Label2->setBuddy(Econfirmation);

    // Rows are counted as they are added; hidden widgets take no space in the grid, so hidden rows
    // leave no gaps.
    int row = 0;
    grid->addWidget(LCompte, row++, 0, 1, 2);
    grid->addWidget(LAvertissement, row++, 0, 1, 2);
    grid->addWidget(CBConfirmer, row++, 0, 1, 2);
    grid->addWidget(Label1, row++, 0, 1, 2);
    // The entry and its side button share one row; only the second add moves on to the next row.
    grid->addWidget(EMotDePasse, row, 0);
    grid->addWidget(BtnGenerer, row++, 1);
    grid->addWidget(Label2, row++, 0, 1, 2);
    grid->addWidget(Econfirmation, row, 0);
    grid->addWidget(BtnAfficher, row++, 1);
    grid->addWidget(LMotGenere, row++, 0, 1, 2);
    grid->addWidget(LDifference, row++, 0, 1, 2);
    grid->addWidget(CBMdpDoitEtreChange, row++, 0, 1, 2);
    grid->addWidget(LSansExpiration, row++, 0, 1, 2);
    grid->addWidget(CBDeverrouiller, row++, 0, 1, 2);
    grid->addWidget(CBActiver, row++, 0, 1, 2);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kButtonBarHeight);
    WindowLook::PaintWindowColour(Panel1);
    BtnOK = new QPushButton(QIcon(QStringLiteral(":/pictures/ok.png")),
                            QString::fromUtf8(Texts::OkButton.french), Panel1);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setFixedSize(80, 21);
    // Enter anywhere in the dialog goes to OK; BtnOKClick still checks that OK is enabled.
    BtnOK->setDefault(true);
    BtnAnnuler = new QPushButton(QIcon(QStringLiteral(":/pictures/cancel.png")),
                                 QString::fromUtf8(Texts::CancelButton.french), Panel1);
    BtnAnnuler->setObjectName(QStringLiteral("BtnAnnuler"));
    BtnAnnuler->setFixedSize(80, 21);
    BtnAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(BtnOK);
    buttons->addStretch(1);
    buttons->addWidget(BtnAnnuler);

    // The dialog takes the height of what it shows, at a fixed width.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The dialog's size follows its layout each time rows are shown or hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
    GroupBox1->setFixedWidth(kClientWidth);
    column->addWidget(GroupBox1);
    column->addWidget(Panel1);

    connect(BtnOK, &QPushButton::clicked, this, &TFicheMotDePasse::BtnOKClick);
    connect(BtnAnnuler, &QPushButton::clicked, this, &TFicheMotDePasse::BtnAnnulerClick);
    connect(BtnGenerer, &QPushButton::clicked, this, &TFicheMotDePasse::BtnGenererClick);
    connect(BtnAfficher, &QPushButton::clicked, this, &TFicheMotDePasse::BtnAfficherClick);
    // A typed password is never shown: typing forgets the generated one.
    connect(EMotDePasse, &QLineEdit::textEdited, this, &TFicheMotDePasse::ForgetGenerated);
    connect(Econfirmation, &QLineEdit::textEdited, this, &TFicheMotDePasse::ForgetGenerated);

    // Tab goes through the entries and boxes first, then the side buttons, then OK and Cancel;
    // hidden widgets are passed over.
    setTabOrder(CBConfirmer, EMotDePasse);
    setTabOrder(EMotDePasse, Econfirmation);
    setTabOrder(Econfirmation, CBMdpDoitEtreChange);
    setTabOrder(CBMdpDoitEtreChange, CBDeverrouiller);
    setTabOrder(CBDeverrouiller, CBActiver);
    setTabOrder(CBActiver, BtnGenerer);
    setTabOrder(BtnGenerer, BtnAfficher);
    setTabOrder(BtnAfficher, BtnOK);
    setTabOrder(BtnOK, BtnAnnuler);

    FormCreate();
}

void TFicheMotDePasse::FormCreate()
{
    // The mode is read once, here. In French mode the constructor's texts stay as they are.
    if (Variables::FrenchMode)
        return;
    setWindowTitle(QString::fromUtf8(Texts::DialogTitle.english));
    GroupBox1->setTitle(QString::fromUtf8(Texts::PasswordGroup.english));
    Label1->setText(QString::fromUtf8(Texts::PasswordLabel.english));
    Label2->setText(QString::fromUtf8(Texts::ConfirmationLabel.english));
    CBMdpDoitEtreChange->setText(QString::fromUtf8(Texts::MustChangeBox.english));
    CBConfirmer->setText(QString::fromUtf8(Texts::ProtectedConfirm.english));
    CBDeverrouiller->setText(QString::fromUtf8(Texts::UnlockBox.english));
    CBActiver->setText(QString::fromUtf8(Texts::EnableBox.english));
    BtnGenerer->setText(QString::fromUtf8(Texts::GenerateButton.english));
    BtnAfficher->setText(QString::fromUtf8(Texts::ShowButton.english));
    BtnOK->setText(QString::fromUtf8(Texts::OkButton.english));
    BtnAnnuler->setText(QString::fromUtf8(Texts::CancelButton.english));
}

void TFicheMotDePasse::SetAccount(const DialogAccount& account)
{
    account_ = account;
}

void TFicheMotDePasse::SetPolicy(const PasswordPolicy& policy)
{
    policy_ = policy;
}

// Returns true only for OK with matching entries. Mdp and the chosen flags are filled in either
// way, Mdp with whatever the first entry holds.
bool TFicheMotDePasse::SaisieMDP(QString& Mdp, bool& DoitChanger, bool CacherDoitChanger)
{
    // Clears the previous call's flags so the loop test starts fresh. The two must-change
    // arguments are kept for FormShow to apply on each showing.
    EntriesMatch = false;
    OkPressed = false;
    Cancelled = false;
    DialogMustChange = DoitChanger;
    DialogHideMustChange = CacherDoitChanger;
    mismatchShown_ = false;

    // Differing entries bring the dialog straight back, empty, saying why.
    do {
        // Each showing runs FormShow, which empties the entries. OK with differing entries sets
        // OkPressed but not EntriesMatch, so the loop shows the dialog again with the mismatch
        // label. Equal entries or Cancel end the loop.
        presenter_.RunDialog(*this);
    } while (!(OkPressed && EntriesMatch) && !Cancelled);

    // Read before EmptyEntries clears the entries below.
    Mdp = EMotDePasse->text();
    // A box held off for this account leaves the administrator's choice as it was.
    const bool neverExpires = account_.state.known && account_.state.neverExpires;
    if (!neverExpires)
        DoitChanger = CBMdpDoitEtreChange->isChecked();
    // DoitChanger keeps the caller's value for a never-expiring password, but this flag is false
    // then.
    mustChangeChosen_ = !neverExpires && CBMdpDoitEtreChange->isChecked();
    // Counts only for a locked-out account; for any other account it stays false, whatever the
    // hidden box holds.
    unlockChosen_ = account_.state.lockedOut && CBDeverrouiller->isChecked();
    enableChosen_ = account_.state.disabled && CBActiver->isChecked();
    // The caller's Mdp is now the only copy of the password.
    EmptyEntries();
    // The next dialog names its own account or none.
    account_ = DialogAccount {};
    // After a mismatch and then Cancel, OkPressed is still true, but EntriesMatch is false and
    // Cancelled is true, so the result is false.
    return OkPressed && EntriesMatch && !Cancelled;
}

// Called by FormShow once the confirm box has been unticked, and again on each toggle of that box.
void TFicheMotDePasse::AllowOk()
{
    // A protected account is reset only once the box says so: OK alone, or
    // Enter, does nothing.
    BtnOK->setEnabled(!account_.state.protectedAccount || CBConfirmer->isChecked());
}

void TFicheMotDePasse::BtnOKClick()
{
    // Ignores the call while OK is disabled, whatever triggered it.
    if (!BtnOK->isEnabled())
        return;
    // Compared before accept so that SaisieMDP's loop can decide whether to show the dialog again.
    EntriesMatch = EMotDePasse->text() == Econfirmation->text();
    OkPressed = true;
    // Stays set for the rest of this SaisieMDP call, so every later showing displays the mismatch
    // label.
    if (!EntriesMatch)
        mismatchShown_ = true;
    accept();
}

void TFicheMotDePasse::BtnAnnulerClick()
{
    reject();
}

// Overrides QDialog::reject, so Cancel, Escape and any other rejection all set Cancelled and end
// the loop.
void TFicheMotDePasse::reject()
{
    // Without this, Escape would only close the showing and the dialog
    // would come straight back.
    Cancelled = true;
    QDialog::reject();
}

void TFicheMotDePasse::BtnGenererClick()
{
    // The name parts of the display name, plus the logon name, go to the generator together with
    // the policy set by SetPolicy.
    QStringList names = NameParts(account_.displayName);
    names << account_.logonName;
    SecretText generated;
    generated.text() = GeneratePassword(policy_, names);
    // setText does not emit textEdited, so filling the entries here does not call ForgetGenerated.
    EMotDePasse->setText(generated.text());
    Econfirmation->setText(generated.text());
    LMotGenere->setText(generated.text());
    // This mark is what lets Show reveal the password. Typing in either entry clears it through
    // ForgetGenerated.
    generatedInEntries_ = true;
    LMotGenere->hide();
    BtnAfficher->setEnabled(true);
    BtnAfficher->setText(Text(Texts::ShowButton));
    // Both entries now hold the same text, so any mismatch warning from an earlier showing is
    // hidden.
    LDifference->hide();
}

void TFicheMotDePasse::BtnAfficherClick()
{
    // Only a generated password can be shown; once the user types, the button is disabled and this
    // returns.
    if (!generatedInEntries_)
        return;
    // The first press shows the label and renames the button Hide; the next press hides the label
    // again.
    const bool show = !LMotGenere->isVisible();
    LMotGenere->setVisible(show);
    BtnAfficher->setText(Text(show ? Texts::HideButton : Texts::ShowButton));
}

// EmptyEntries also calls this, so every showing starts with the label hidden and Show disabled
// until Generate is pressed.
void TFicheMotDePasse::ForgetGenerated()
{
    generatedInEntries_ = false;
    LMotGenere->hide();
    // Empties the label's copy of the password, not only its visibility.
    LMotGenere->setText(QString());
    BtnAfficher->setEnabled(false);
    BtnAfficher->setText(Text(Texts::ShowButton));
}

void TFicheMotDePasse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on every showing, including each retry in SaisieMDP's loop. It rebuilds labels and boxes
// from account_, mismatchShown_ and the caller's must-change settings.
void TFicheMotDePasse::FormShow()
{
    const bool french = Variables::FrenchMode;
    const DialogAccount& account = account_;
    if (account.logonName.isEmpty()) {
        LCompte->hide();
    } else {
        // Display name D with logon L gives "D (L)"; an empty display name gives just L.
        const QString who = account.displayName.isEmpty()
                                ? account.logonName
                                : QStringLiteral("%1 (%2)").arg(account.displayName, account.logonName);
        // Account and container go on two lines of the word-wrapped plain label.
        LCompte->setText(Pick(Texts::AccountLine, french).arg(who) + QLatin1Char('\n')
                         + Pick(Texts::AccountContainer, french).arg(account.container));
        LCompte->show();
    }
    LAvertissement->setText(Pick(Texts::ProtectedWarning, french));
    LAvertissement->setVisible(account.state.protectedAccount);
    LDifference->setText(Pick(Texts::Mismatch, french));
    LDifference->setVisible(mismatchShown_);

    // A retry never keeps the differing entries; they are emptied on each showing.
    EmptyEntries();
    // A password that never expires is never asked to change, pwdLastSet 0
    // or not: the box is off and says why.
    const bool neverExpires = account.state.known && account.state.neverExpires;
    // With DoitChanger true and a known never-expiring password, the box is unticked and disabled;
    // with an unknown state, the caller's value is kept.
    CBMdpDoitEtreChange->setChecked(DialogMustChange && !neverExpires);
    CBMdpDoitEtreChange->setEnabled(!neverExpires);
    // A hidden box keeps its state, which is still sent.
    CBMdpDoitEtreChange->setVisible(!DialogHideMustChange);
    LSansExpiration->setText(Pick(Texts::NeverExpiresNote, french));
    LSansExpiration->setVisible(neverExpires && !DialogHideMustChange);
    CBConfirmer->setChecked(false);
    CBConfirmer->setVisible(account.state.protectedAccount);
    // Runs after the confirm box is unticked, so a protected account starts with OK disabled.
    AllowOk();
    // The unlock box starts ticked for a locked-out account, while the enable box starts unticked.
    CBDeverrouiller->setChecked(account.state.lockedOut);
    CBDeverrouiller->setVisible(account.state.lockedOut);
    CBActiver->setChecked(false);
    CBActiver->setVisible(account.state.disabled);
    // Activates the layout now, so the size used for centring counts the rows just shown or
    // hidden.
    layout()->activate();
    WindowLook::CentreOn(this, parentWidget());
    EMotDePasse->setFocus();
}

void TFicheMotDePasse::EmptyEntries()
{
    // setText drops the edit's undo history too, unlike clear().
    EMotDePasse->setText(QString());
    Econfirmation->setText(QString());
    // Also forgets any generated password, hiding its label and emptying it.
    ForgetGenerated();
}
