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
#include "sharedui/StatusPanel.h"
#include "sharedui/WindowPlace.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

using namespace PasswordTool;

namespace {

constexpr int kClientWidth = 640;
constexpr int kGroupBoxHeight = 105;
// The list opens tall enough for about this many rows.
constexpr int kRowsShown = 20;

// The window's size and place, per user (see WindowPlace).
const QString kWindowSettings = QStringLiteral("VeskPassword");
constexpr int kStatusBarHeight = 19;

// One status bar panel: a 16 x 16 picture before a text that sizes the panel.
QWidget* StatusPanel(QWidget* parent, QLabel*& image, QLabel*& text, const QString& picture)
{
    auto* panel = new SharedUi::StatusPanel(parent, 2, 3);
    panel->setPixmap(QPixmap(picture));
    image = panel->imageLabel();
    text = panel->textLabel();
    return panel;
}

} // namespace

TFichePrincipale::TFichePrincipale(ModalPresenter& presenter, const QString& programFolder)
    : presenter_(presenter)
    , programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
    , directory_(std::make_unique<Directory::DirectoryService>())
{
    BuildWindow();
    busyDelay_ = new QTimer(this);
    busyDelay_->setSingleShot(true);
    busyDelay_->setInterval(kBusyDelayMs);
    connect(busyDelay_, &QTimer::timeout, this, &TFichePrincipale::ShowBusy);
    publishLater_ = new QTimer(this);
    publishLater_->setSingleShot(true);
    publishLater_->setInterval(int(UserListModel::kPublishIntervalMs));
    connect(publishLater_, &QTimer::timeout, Utilisateurs, &UserListModel::Publish);
    FormCreate();
}

TFichePrincipale::~TFichePrincipale() = default;

void TFichePrincipale::SetCompanions(TFicheEnCours* ficheEnCours, TFicheMotDePasse* ficheMotDePasse)
{
    FicheEnCours = ficheEnCours;
    FicheMotDePasse = ficheMotDePasse;
    // Stop gives up the request in progress too, not only the ones after it.
    if (FicheEnCours)
        connect(FicheEnCours->BtnArret, &QPushButton::clicked, this, &TFichePrincipale::StopWork);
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
    // The state icons stand first; the model keeps them after the four texts.
    LVUtilisateurs->header()->moveSection(kStateColumn, 0);
    LVUtilisateurs->header()->setSectionResizeMode(kStateColumn, QHeaderView::Fixed);
    LVUtilisateurs->setColumnWidth(kStateColumn, 24);
    connect(LVUtilisateurs->header(), &QHeaderView::sectionClicked, this,
            &TFichePrincipale::LVUtilisateursColumnClick);
    LVUtilisateurs->viewport()->installEventFilter(this);
    LVUtilisateurs->installEventFilter(this);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(Utilisateurs, signal, this, &TFichePrincipale::ShowRowCount);
    connect(Utilisateurs, &QAbstractItemModel::modelReset, this, &TFichePrincipale::ShowRowCount);

    PopupUtilisateurs = new QMenu(LVUtilisateurs);
    PopupUtilisateurs->setObjectName(QStringLiteral("PopupUtilisateurs"));
    Reinitialiserlemotdepasse1 =
        PopupUtilisateurs->addAction(QString::fromUtf8(Texts::MenuResetPassword.french));
    Reinitialiserlemotdepasse1->setObjectName(QStringLiteral("Reinitialiserlemotdepasse1"));
    Copierlenomdeconnexion1 = PopupUtilisateurs->addAction(QString::fromUtf8(Texts::MenuCopyLogonName.french));
    Copierlenomdeconnexion1->setObjectName(QStringLiteral("Copierlenomdeconnexion1"));
    connect(Reinitialiserlemotdepasse1, &QAction::triggered, this, &TFichePrincipale::LVUtilisateursDblClick);
    connect(Copierlenomdeconnexion1, &QAction::triggered, this,
            &TFichePrincipale::Copierlenomdeconnexion1Click);
    LVUtilisateurs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LVUtilisateurs, &QWidget::customContextMenuRequested, this,
            &TFichePrincipale::LVUtilisateursContextPopup);
    column->addWidget(LVUtilisateurs, 1);

    BuildStatusBar();
    // Tall enough for about twenty rows; the rows' height follows the font.
    const int rowHeight = std::max(LVUtilisateurs->fontMetrics().height(), 16) + 6;
    const int listHeight = LVUtilisateurs->header()->sizeHint().height() + kRowsShown * rowHeight
                           + 2 * LVUtilisateurs->frameWidth();
    QSize size(kClientWidth, kGroupBoxHeight + listHeight + kStatusBarHeight);
    // Never taller or wider than a small screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void TFichePrincipale::RestoreWindowState()
{
    SharedUi::WindowPlace(kWindowSettings).restore(*this);
}

void TFichePrincipale::SaveWindowState()
{
    SharedUi::WindowPlace(kWindowSettings).save(*this);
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
    // The fourth panel takes the rest of the width and tells how many rows are listed.
    StatusCount = new QLabel(StatusBar);
    StatusCount->setObjectName(QStringLiteral("StatusCount"));
    StatusCount->setContentsMargins(4, 0, 4, 0);
    StatusBar->addWidget(StatusCount, 1);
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
    } else if (watched == LVUtilisateurs) {
        if (ListKeyPress(event))
            return true;
    } else if (watched == LVUtilisateurs->viewport()) {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = LVUtilisateurs->indexAt(help->pos());
            const auto row = Utilisateurs->Row(index.row());
            const QString tip = LVUtilisateursInfoTip(row ? &*row : nullptr);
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

// Enter or F2 on the list's selected row opens the password dialog; the
// window's Enter (search) is left to the other controls.
bool TFichePrincipale::ListKeyPress(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool opens = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (!opens
        || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_F2)
        || !SelectedRow())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key goes to the list, not to the search shortcut
        return false;
    }
    LVUtilisateursDblClick();
    return true;
}

void TFichePrincipale::LVUtilisateursContextPopup(const QPoint& position)
{
    const QModelIndex index = LVUtilisateurs->indexAt(position);
    if (!index.isValid())
        return;
    LVUtilisateurs->setCurrentIndex(index);
    const bool idle = !searchRunning_;
    Reinitialiserlemotdepasse1->setEnabled(idle);
    PopupUtilisateurs->popup(LVUtilisateurs->viewport()->mapToGlobal(position));
}

void TFichePrincipale::Copierlenomdeconnexion1Click()
{
    if (const auto row = SelectedRow())
        QGuiApplication::clipboard()->setText(row->caption);
}

void TFichePrincipale::ShowRowCount()
{
    QString text = RowCountText(Utilisateurs->rowCount(), Variables::FrenchMode);
    if (listStopped_)
        text += Pick(Texts::ListStopped, Variables::FrenchMode);
    StatusCount->setText(text);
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

    ConfigSettings settings;
    // The placeholder alone stands for "the domain's DN" until the domain is known.
    settings.LdapPath = QString::fromLatin1(kDomainPlaceholder);
    settings.LdapFilter = QString::fromLatin1(kDefaultFilter);
    settings.MustChangePassword = MustChangePassword;
    settings.HideMustChange = HideMustChange;
    if (ReadConfigFile(ConfigFilePath, settings)) {
        // Said once, where the administrator looks: settings past the limit were not read.
        auto* note = new QLabel(ConfigFilePath + QStringLiteral(" : ") + ConfigText::TruncatedText(FrenchMode),
                                StatusBar);
        note->setObjectName(QStringLiteral("StatusConfigTruncated"));
        StatusBar->addWidget(note);
    }
    configuredPath_ = settings.LdapPath;
    LdapFilter = settings.LdapFilter;
    MustChangePassword = settings.MustChangePassword;
    HideMustChange = settings.HideMustChange;
    ApplyBase();
    FillStatusBar();
    WindowLook::CentreOnScreen(this);
    // The size and place of the last run, when there was one.
    RestoreWindowState();

    // Discovery runs off the window thread: the window shows at once and
    // fills in the domain when it is known. It stays silent; a search after
    // a failed discovery looks for the domain again.
    discoveryRunning_ = true;
    directory_->Run<DomainFacts>(this, [](const Directory::JobContext&) { return DiscoverDomain(); },
                                 [this](const DomainFacts& domain) {
                                     discoveryRunning_ = false;
                                     if (domain.failure.isEmpty())
                                         ApplyDomain(domain);
                                     else
                                         ShowError(domain.failure);
                                     emit discoveryFinished();
                                 });
}

void TFichePrincipale::ApplyDomain(const DomainFacts& domain)
{
    using namespace Variables;
    PdcName = domain.pdcName;
    NetbiosDomainName = domain.netbiosDomainName;
    DnsDomainName = domain.dnsDomainName;
    DomainDn = domain.domainDn;
    ApplyBase();
    FillStatusBar();
}

void TFichePrincipale::ApplyBase()
{
    Variables::LdapPath = ReplaceDomainPlaceholder(configuredPath_, Variables::DomainDn);
    EBaseLDAP->setText(Variables::LdapPath);
}

void TFichePrincipale::FillStatusBar()
{
    using namespace Variables;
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
    Reinitialiserlemotdepasse1->setText(QString::fromUtf8(Texts::MenuResetPassword.english));
    Copierlenomdeconnexion1->setText(QString::fromUtf8(Texts::MenuCopyLogonName.english));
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
        StopWork();
    SaveWindowState();
    QMainWindow::closeEvent(event);
}

void TFichePrincipale::FormShow()
{
    ERecherche->setFocus();
    ERecherche->selectAll();
}

void TFichePrincipale::btnRechercherClick()
{
    // The window stays usable while a search runs; a second search on top
    // of a running one would mix two result sets.
    if (searchRunning_ || passwordWriting_)
        return;

    Utilisateurs->Clear();
    ForgetSortMark();
    UserSearchRequest request;
    request.filter = BuildSearchFilter(Variables::LdapFilter, TrimControlChars(ERecherche->text()));
    request.pdcName = Variables::PdcName;
    request.ldapPath = Variables::LdapPath;
    request.configuredPath = configuredPath_;
    request.domainDn = Variables::DomainDn;

    searchRunning_ = true;
    walkShown_ = false;
    listStopped_ = false;
    // A quick search shows no busy window to clear the last Stop.
    Variables::StopRequested = false;
    ShowRowCount();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyDelay_->start();
    // The names, then the walk over them, on the directory's worker; what
    // they find comes back here as it is read.
    // Rows read on the worker wait here until the window takes them: one
    // queued call takes all that came meanwhile, so each row is listed as
    // soon as the window is free, without a call per row.
    struct RowsInTransit {
        std::mutex mutex;
        std::vector<UserRow> rows;
        bool collectPosted = false;
    };
    auto transit = std::make_shared<RowsInTransit>();
    directory_->Run<UserSearchEnd>(
        this,
        [this, request, transit](const Directory::JobContext& context) {
            return RunUserSearch(
                request, context,
                [this, &context](const UserSearchNames& names) {
                    context.Post([this, names] { OnNamesFound(names); });
                },
                [this, &context, transit](UserRow row) {
                    std::lock_guard lock(transit->mutex);
                    transit->rows.push_back(std::move(row));
                    if (transit->collectPosted)
                        return;
                    transit->collectPosted = true;
                    context.Post([this, transit] {
                        std::vector<UserRow> rows;
                        {
                            std::lock_guard lock(transit->mutex);
                            rows.swap(transit->rows);
                            transit->collectPosted = false;
                        }
                        OnRowsRead(std::move(rows));
                    });
                });
        },
        [this](const UserSearchEnd& end) { OnSearchEnded(end); });
}

void TFichePrincipale::OnNamesFound(const UserSearchNames& names)
{
    QApplication::restoreOverrideCursor();
    const bool french = Variables::FrenchMode;
    if (names.discovered && names.domain.failure.isEmpty())
        ApplyDomain(names.domain);
    if (names.policy.known)
        Variables::DomainPolicy = names.policy;
    switch (ClassifyNames(names)) {
    case NamesOutcome::Walk:
        // The first page's rows follow; the busy window stays for the rest.
        walkShown_ = true;
        return;
    case NamesOutcome::DiscoveryFailed:
        ShowSearchFailed(Utils::SystemErrorText(names.domain.code, french), names.domain.code);
        return;
    case NamesOutcome::ConnectFailed:
        ShowSearchFailed(Utils::LdapErrorText(names.connectCode, french), names.connectCode);
        return;
    case NamesOutcome::SearchFailed:
        ShowSearchFailed(Utils::LdapErrorText(names.searchCode, french), names.searchCode);
        return;
    case NamesOutcome::BaseMissing:
        ShowError(Pick(Texts::BaseMissing, french).arg(names.base));
        return;
    case NamesOutcome::NothingFound:
        ShowError(Pick(Texts::NotFound, french));
        return;
    case NamesOutcome::Cancelled:
        return;
    }
}

void TFichePrincipale::OnRowsRead(std::vector<UserRow> rows)
{
    for (UserRow& row : rows)
        Utilisateurs->Append(std::move(row));
    // The last rows of a page wait for no next page to be shown.
    if (Utilisateurs->AppendedRows() > Utilisateurs->rowCount() && !publishLater_->isActive())
        publishLater_->start();
}

void TFichePrincipale::OnSearchEnded(const UserSearchEnd& end)
{
    if (!walkShown_ && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor(); // the job failed before naming anything
    // Every row the walk read was handed over before this end.
    listStopped_ = end.cancelled && Variables::StopRequested;
    Utilisateurs->Publish();
    ShowRowCount();
    HideBusy();
    searchRunning_ = false;

    const bool french = Variables::FrenchMode;
    if (!end.failure.isEmpty()) {
        ShowError(end.failure);
    } else if (walkShown_ && !end.cancelled && (end.readFailure != 0 || end.searchCode != 0)) {
        // Rows are listed, but not all there are: say so rather than pass
        // a part for the whole.
        const QString detail =
            end.readFailure != 0
                ? FailureDetail(Utils::SystemErrorText(end.readFailure, french), end.readFailure)
                : FailureDetail(Utils::LdapErrorText(end.searchCode, french), end.searchCode);
        ShowError(Pick(Texts::ListIncomplete, french) + QLatin1Char('\n') + detail);
    }
    emit searchFinished();
}

void TFichePrincipale::StopWork()
{
    Variables::StopRequested = true;
    if (passwordWriting_)
        writeStopped_ = true;
    if (searchRunning_ || passwordWriting_)
        directory_->CancelAll();
}

void TFichePrincipale::ShowBusy()
{
    if ((searchRunning_ || passwordWriting_) && FicheEnCours && !FicheEnCours->isVisible())
        FicheEnCours->Montrer();
}

void TFichePrincipale::HideBusy()
{
    busyDelay_->stop();
    if (FicheEnCours && FicheEnCours->isVisible())
        FicheEnCours->Fermer();
}

void TFichePrincipale::ShowError(const QString& text)
{
    presenter_.ShowMessage(this, ModalPresenter::Icon::Error, text);
}

void TFichePrincipale::ShowSearchFailed(const QString& systemText, std::uint32_t code)
{
    ShowError(Pick(Texts::SearchFailed, Variables::FrenchMode) + QLatin1Char('\n')
              + FailureDetail(systemText, code));
}

QString TFichePrincipale::FailureDetail(const QString& systemText, std::uint32_t code) const
{
    return QString::fromUtf8(Texts::FailureDetail).arg(systemText, Utils::FormatResultCode(code));
}

void TFichePrincipale::LVUtilisateursColumnClick(int column)
{
    // A second click on the header the list is sorted by turns the order over.
    sortDescending_ = sortShown_ && column == Variables::SortColumn && !sortDescending_;
    Variables::SortColumn = column;
    sortShown_ = true;
    Utilisateurs->Sort(column, sortDescending_);
    LVUtilisateurs->header()->setSortIndicator(column, sortDescending_ ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
    LVUtilisateurs->header()->setSortIndicatorShown(true);
}

int TFichePrincipale::LVUtilisateursCompare(const UserRow& first, const UserRow& second) const
{
    const int ascending = CompareUserRows(first, second, Variables::SortColumn, RowCollator());
    return sortDescending_ ? -ascending : ascending;
}

void TFichePrincipale::ForgetSortMark()
{
    // The rows of a new search come in the directory's order until a click.
    sortShown_ = false;
    sortDescending_ = false;
    LVUtilisateurs->header()->setSortIndicatorShown(false);
}

QString TFichePrincipale::LVUtilisateursInfoTip(const UserRow* row) const
{
    return InfoTipText(row, Variables::FrenchMode);
}

std::optional<UserRow> TFichePrincipale::SelectedRow() const
{
    const QModelIndexList selected = LVUtilisateurs->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return Utilisateurs->Row(selected.first().row());
}
