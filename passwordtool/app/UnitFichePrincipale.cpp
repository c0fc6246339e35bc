#include "UnitFichePrincipale.h"

#include "ModalPresenter.h"
#include "UnitFicheEnCours.h"
#include "UnitFicheMotDePasse.h"
#include "UserListModel.h"
#include "Variables.h"
#include "WindowLook.h"
#include "passwordtool/ConfigFile.h"
#include "passwordtool/RowOrder.h"
#include "passwordtool/TipText.h"
#include "passwordtool/ToolTexts.h"

#include "shared/Error.h"
#include "shared/Utils.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

using namespace PasswordTool;

namespace {

constexpr int kClientWidth = 504;
constexpr int kClientHeight = 244;
constexpr int kGroupBoxHeight = 105;
constexpr int kStatusBarHeight = 19;

QString Text(const TextPair& pair)
{
    return Pick(pair, Variables::FrenchMode);
}

// One status bar panel: a 16 x 16 picture before a text that sizes the panel.
QWidget* StatusPanel(QWidget* parent, QLabel*& image, QLabel*& text, const QString& picture)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 6, 0);
    layout->setSpacing(3);
    image = new QLabel(panel);
    image->setFixedSize(16, 16);
    image->setPixmap(QPixmap(picture));
    text = new QLabel(panel);
    layout->addWidget(image);
    layout->addWidget(text);
    return panel;
}

} // namespace

TFichePrincipale::TFichePrincipale(ModalPresenter& presenter, const QString& programFolder)
    : presenter_(presenter)
    , programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    BuildWindow();
    FormCreate();
}

TFichePrincipale::~TFichePrincipale() = default;

void TFichePrincipale::SetCompanions(TFicheEnCours* ficheEnCours, TFicheMotDePasse* ficheMotDePasse)
{
    FicheEnCours = ficheEnCours;
    FicheMotDePasse = ficheMotDePasse;
}

void TFichePrincipale::BuildWindow()
{
    setObjectName(QStringLiteral("FichePrincipale"));
    setFont(WindowLook::MainFont());
    WindowLook::PaintWindowColour(this);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    GroupBox1 = new QGroupBox(QString::fromUtf8(Texts::SearchGroup.french), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(kGroupBoxHeight);
    column->addWidget(GroupBox1);

    Label1 = new QLabel(QString::fromUtf8(Texts::BaseLabel.french), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    EBaseLDAP = new QLineEdit(GroupBox1);
    EBaseLDAP->setObjectName(QStringLiteral("EBaseLDAP"));
    EBaseLDAP->setReadOnly(true);
    Label2 = new QLabel(QString::fromUtf8(Texts::SearchLabel.french), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    ERecherche = new QLineEdit(QStringLiteral("*"), GroupBox1);
    ERecherche->setObjectName(QStringLiteral("ERecherche"));
    btnRechercher = new QPushButton(QIcon(QStringLiteral(":/pictures/search.png")), QString(),
                                    GroupBox1);
    btnRechercher->setObjectName(QStringLiteral("btnRechercher"));
    btnRechercher->setAutoDefault(false);
    connect(btnRechercher, &QPushButton::clicked, this, &TFichePrincipale::btnRechercherClick);
    // Screen readers name each control after the label beside it, not the group's title;
    // the picture-only button and the list get names of their own.
    Label1->setBuddy(EBaseLDAP);
    Label2->setBuddy(ERecherche);
    btnRechercher->setAccessibleName(QStringLiteral("Rechercher"));
    GroupBox1->installEventFilter(this);

    // The search button is the window's default button: Enter anywhere searches.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, this, &TFichePrincipale::btnRechercherClick);
    }

    Utilisateurs = new UserListModel(this);
    Utilisateurs->SetHeaders({QString::fromUtf8(Texts::ColumnIdentifier.french),
                              QString::fromUtf8(Texts::ColumnLastName.french),
                              QString::fromUtf8(Texts::ColumnFirstName.french),
                              QString::fromUtf8(Texts::ColumnContainer.french)});
    LVUtilisateurs = new QTreeView(client);
    LVUtilisateurs->setObjectName(QStringLiteral("LVUtilisateurs"));
    LVUtilisateurs->setAccessibleName(QStringLiteral("Utilisateurs trouvés"));
    LVUtilisateurs->setModel(Utilisateurs);
    LVUtilisateurs->setRootIsDecorated(false);
    LVUtilisateurs->setUniformRowHeights(true);
    LVUtilisateurs->setItemsExpandable(false);
    LVUtilisateurs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVUtilisateurs->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVUtilisateurs->setSelectionMode(QAbstractItemView::SingleSelection);
    LVUtilisateurs->setSortingEnabled(false);
    LVUtilisateurs->header()->setSectionsClickable(true);
    LVUtilisateurs->header()->setSortIndicatorShown(false);
    LVUtilisateurs->header()->setStretchLastSection(true);
    LVUtilisateurs->header()->setSectionsMovable(false);
    LVUtilisateurs->setColumnWidth(0, 100);
    LVUtilisateurs->setColumnWidth(1, 120);
    LVUtilisateurs->setColumnWidth(2, 120);
    connect(LVUtilisateurs->header(), &QHeaderView::sectionClicked, this,
            &TFichePrincipale::LVUtilisateursColumnClick);
    LVUtilisateurs->viewport()->installEventFilter(this);
    column->addWidget(LVUtilisateurs, 1);

    BuildStatusBar();
    resize(kClientWidth, kClientHeight);
}

void TFichePrincipale::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusBar->setSizeGripEnabled(false);
    // The blue Office 2010 look.
    StatusBar->setStyleSheet(QStringLiteral(
        "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4ecf7, "
        "stop:1 #c9d9ee); border-top: 1px solid #8ba0bc; color: #15428b; }"
        "QStatusBar::item { border: none; border-right: 1px solid #a5b9d5; }"
        "QStatusBar QLabel { color: #15428b; }"));
    QLabel* computerImage = nullptr;
    QLabel* controllerImage = nullptr;
    StatusBar->addWidget(
        StatusPanel(StatusBar, StatusUserImage, StatusUser, QStringLiteral(":/pictures/user.png")));
    StatusBar->addWidget(StatusPanel(StatusBar, computerImage, StatusComputer,
                                     QStringLiteral(":/pictures/computer.png")));
    StatusBar->addWidget(StatusPanel(StatusBar, controllerImage, StatusController,
                                     QStringLiteral(":/pictures/server.png")));
    // The fourth panel stays empty and takes the rest of the width.
    StatusBar->addWidget(new QWidget(StatusBar), 1);
    setStatusBar(StatusBar);
}

void TFichePrincipale::PlaceSearchControls()
{
    // Positions as built for a 504 pixel wide window; the edits stretch with it
    // and the search button holds the right edge.
    const int width = GroupBox1->width();
    Label1->setGeometry(8, 16, width - 16, 14);
    EBaseLDAP->setGeometry(8, 32, width - 15, 21);
    Label2->setGeometry(8, 56, width - 16, 14);
    ERecherche->setGeometry(8, 72, width - 39, 21);
    btnRechercher->setGeometry(width - 33, 72, 26, 20);
}

bool TFichePrincipale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GroupBox1 && event->type() == QEvent::Resize) {
        PlaceSearchControls();
    } else if (watched == LVUtilisateurs->viewport()) {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = LVUtilisateurs->indexAt(help->pos());
            const QString tip = LVUtilisateursInfoTip(Utilisateurs->Row(index.row()));
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, LVUtilisateurs->viewport());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick)
            LVUtilisateursDblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFichePrincipale::FormCreate()
{
    using namespace Variables;
    if (!FrenchMode)
        English();

    ProgramFolder = QDir(programFolder_).absolutePath();
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');
    ConfigFilePath = ProgramFolder + QString::fromLatin1(kConfigFileName);

    setWindowTitle(QString::fromUtf8(Texts::WindowTitle)
                       .arg(QString::fromUtf8(Texts::ProgramVersion),
                            Utils::WindowsVersionName(Utils::VersionNameFormat::PasswordTool)));

    LocalComputer = Utils::LocalComputerName();
    Utils::CurrentUserName(Utils::kNameSamCompatible, CurrentUser);

    // Discovery stays silent: without a domain the window opens all the same.
    try {
        Utils::PrimaryDomainController(QString(), PdcName);
        if (PdcName.size() > 2 && PdcName.startsWith(QLatin1String("\\\\")))
            PdcName.remove(0, 2);
        Utils::DomainNames(PdcName, NetbiosDomainName, DnsDomainName, DomainDn);
    } catch (const Vesk::Error& error) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error, error.message());
    }

    ConfigSettings settings;
    settings.LdapPath = DomainDn;
    settings.LdapFilter = QString::fromLatin1(kDefaultFilter);
    settings.MustChangePassword = MustChangePassword;
    settings.HideMustChange = HideMustChange;
    ReadConfigFile(ConfigFilePath, settings);
    LdapPath = ReplaceDomainPlaceholder(settings.LdapPath, DomainDn);
    LdapFilter = settings.LdapFilter;
    MustChangePassword = settings.MustChangePassword;
    HideMustChange = settings.HideMustChange;

    EBaseLDAP->setText(LdapPath);

    // A local account carries the computer's name: DOMAIN\user versus PC\user.
    const bool localAccount =
        !LocalComputer.isEmpty() && CurrentUser.contains(LocalComputer, Qt::CaseSensitive);
    StatusUserImage->setPixmap(QPixmap(localAccount ? QStringLiteral(":/pictures/localuser.png")
                                                    : QStringLiteral(":/pictures/user.png")));
    StatusUser->setText(CurrentUser);
    StatusComputer->setText(LocalComputer);
    StatusController->setText(PdcName);
    StatusBar->setToolTip(
        QString::fromUtf8(Texts::StatusHint).arg(CurrentUser, LocalComputer, PdcName));

    WindowLook::CentreOnScreen(this);
}

void TFichePrincipale::English()
{
    GroupBox1->setTitle(QString::fromUtf8(Texts::SearchGroup.english));
    Label1->setText(QString::fromUtf8(Texts::BaseLabel.english));
    Label2->setText(QString::fromUtf8(Texts::SearchLabel.english));
    btnRechercher->setAccessibleName(QStringLiteral("Search"));
    LVUtilisateurs->setAccessibleName(QStringLiteral("Users found"));
    Utilisateurs->SetHeaders({QString::fromUtf8(Texts::ColumnIdentifier.english),
                              QString::fromUtf8(Texts::ColumnLastName.english),
                              QString::fromUtf8(Texts::ColumnFirstName.english),
                              QString::fromUtf8(Texts::ColumnContainer.english)});
}

void TFichePrincipale::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TFichePrincipale::closeEvent(QCloseEvent* event)
{
    // Closing ends the program: a walk still reading entries stops with it
    // instead of going on behind a closed window.
    if (searchRunning_)
        Variables::StopRequested = true;
    QMainWindow::closeEvent(event);
}

void TFichePrincipale::FormShow()
{
    ERecherche->setFocus();
    ERecherche->selectAll();
}

void TFichePrincipale::btnRechercherClick()
{
    // The window stays usable while entries are read; a second search on top
    // of a running one would mix two result sets.
    if (searchRunning_)
        return;

    const QString notFound = Text(Texts::NotFound);
    Utilisateurs->Clear();
    const QString searchText = TrimControlChars(ERecherche->text());
    const QString filter = BuildSearchFilter(Variables::LdapFilter, searchText);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<QStringList> dns = QStringList();
    const Utils::ResultCode rc = Utils::LdapSearchDns(
        Utils::ToLdapText(Variables::PdcName), Utils::ToLdapText(Variables::LdapPath), Utils::ToLdapText(filter),
        dns);
    QApplication::restoreOverrideCursor();

    if (rc != 0)
        return;
    if (!dns || dns->isEmpty()) {
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error, notFound);
        return;
    }
    ReadEntries(*dns);
}

void TFichePrincipale::ReadEntries(const QStringList& dns)
{
    searchRunning_ = true;
    const QString attributes = QString::fromLatin1(kUserAttributes);
    if (FicheEnCours)
        FicheEnCours->Montrer();
    QString failure;
    try {
        // One directory connection for the whole walk rather than a bind per entry.
        Utils::DirectoryConnectionHold connection(Variables::PdcName);
        // The reads go out ahead of the walk; each row still comes from its own entry's read.
        connection.ExpectReads(dns, attributes);
        for (const QString& dn : dns) {
            // Keeps the windows painted; a click on Stop is handled here.
            QApplication::processEvents();
            const QString path = Utils::DirectoryPath(Variables::PdcName, dn);
            QString values;
            QStringList valueList;
            if (Utils::ReadDirectoryAttributes(path, attributes, values, valueList) == 0)
                Utilisateurs->Append(UserRowFromValues(valueList, path));
            if (Variables::StopRequested)
                break;
        }
    } catch (const Vesk::Error& error) {
        // A directory entry point that cannot be bound: Qt's event loop must not
        // see the exception, so it ends the walk and is shown like any error.
        failure = error.message();
    }
    Utilisateurs->Publish();
    if (FicheEnCours)
        FicheEnCours->Fermer();
    searchRunning_ = false;
    if (!failure.isEmpty())
        presenter_.ShowMessage(this, ModalPresenter::Icon::Error, failure);
}

void TFichePrincipale::LVUtilisateursColumnClick(int column)
{
    Variables::SortColumn = column;
    Utilisateurs->Sort([this](const UserRow& first, const UserRow& second) {
        return LVUtilisateursCompare(first, second);
    });
}

int TFichePrincipale::LVUtilisateursCompare(const UserRow& first, const UserRow& second) const
{
    return CompareUserRows(first, second, Variables::SortColumn);
}

QString TFichePrincipale::LVUtilisateursInfoTip(const UserRow* row) const
{
    return InfoTipText(row, Variables::FrenchMode);
}

const UserRow* TFichePrincipale::SelectedRow() const
{
    const QModelIndexList selected = LVUtilisateurs->selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : Utilisateurs->Row(selected.first().row());
}
