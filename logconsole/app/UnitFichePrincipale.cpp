/*
 * Builds and runs the log console's main window. The constructor sets Variables::LogRoot, builds
 * the tree, the stacked right pane, the menus and the status bar, restores the window's state,
 * then calls FormCreate. FormCreate sets the language and title, starts domain discovery on the
 * DirectoryService, builds the tree skeleton, fills the status bar and runs the first refresh.
 * Discovery results are stored in Variables and reflected on the domain node and status bar.
 * discoveryRunning_, discoveryMessages_ and afterDiscovery_ decide when waiting actions run, and
 * each batch ends with domainDiscovered. longOperations_ and closePending_ hold back a close until
 * every long operation has ended.
 */
#include "UnitFichePrincipale.h"

#include "ConsoleArt.h"
#include "ConsoleDialogs.h"
#include "DottedSplitter.h"
#include "LogTree.h"
#include "MatchesPane.h"
#include "MemoFindDialog.h"
#include "StatusPanel.h"
#include "SummaryPanel.h"
#include "UnitFicheAPropos.h"
#include "Variables.h"
#include "VeskVersion.h"
#include "logic/ConsoleDirectory.h"
#include "shared/LibPDC.h"
#include "shared/Utils.h"
#include "viewer/LogViewer.h"
#include "viewer/advVeskLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>

#include <exception>
#include <memory>
#include <utility>

// Set from outside this file; the destructor clears it only while it still points at the window
// being destroyed.
TFichePrincipale* FichePrincipale = nullptr;
// A QPointer, so it reads null once the about box has been destroyed, and callers can test it
// before reuse.
QPointer<TFicheAPropos> FicheAPropos;

namespace {

// Created by the first FormCreate, without owner; lives until the process ends.
std::unique_ptr<TAdvVeskLogMemoStyler> VeskLogStyler;

// Appends '/' only when it is missing, so "C:/logs" becomes "C:/logs/" while "C:/logs/" is
// returned unchanged; LogRoot therefore always ends with one separator.
QString WithTrailingSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Set in pixels rather than points, so the window's base font stays 11 pixels high whatever the
// screen's logical DPI.
QFont TahomaEight()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// Nine-point font shared by the menu bar and all four menus built in BuildMenus.
QFont SegoeNine()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    return font;
}

// Style sheets kept as Latin-1 literals; BuildMenus applies this one to each menu and the bar's
// own sheet to the menu bar.
const char kMenuLook[] =
    "QMenu { background: #fafcff; border: 1px solid #8ba4c8; padding: 2px; }"
    "QMenu::item { padding: 4px 24px 4px 6px; border: 1px solid transparent; }"
    "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff3cf, stop:1 #ffd77a);"
    " border: 1px solid #e0b24a; color: black; }"
    "QMenu::icon { padding-left: 6px; }"
    "QMenu::separator { height: 1px; background: #c5d3e6; margin: 3px 4px 3px 30px; }";

const char kMenuBarLook[] =
    "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4eefb, stop:1 #c6d9f1);"
    " border-bottom: 1px solid #9bb4d6; }"
    "QMenuBar::item { padding: 3px 8px; background: transparent; }"
    "QMenuBar::item:selected { background: #ffe39a; border: 1px solid #e0b24a; }";

const char kStatusBarLook[] =
    "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dde9f8, stop:1 #b3cbeb);"
    " border-top: 1px solid #86a5d2; color: #15428b; }"
    "QStatusBar::item { border: none; border-right: 1px solid #9ab3d8; }";

} // namespace

// Order matters: LogRoot is set before anything reads it, the controls exist before the menus
// attach MenuItem1 to MJournal, and the status panels exist before FormCreate fills them.
TFichePrincipale::TFichePrincipale(const QString& logRoot, QWidget* parent)
    : QMainWindow(parent), directory_(std::make_unique<Directory::DirectoryService>())
{
    setObjectName(QStringLiteral("FichePrincipale"));
    // Example: an empty logRoot gives the program's folder plus '/'; a relative "logs" is resolved
    // against the current directory by QDir::absolutePath, then gets its trailing '/'.
    Variables::LogRoot =
        WithTrailingSeparator(logRoot.isEmpty() ? QCoreApplication::applicationDirPath() : QDir(logRoot).absolutePath());
    BuildControls();
    BuildMenus();
    BuildStatusBar();
    BuildHistoryTab();
    InstallShortcuts();
    // The client area holds the pane and the status bar; the menu bar lies above.
    resize(842, 356 + menuBar()->sizeHint().height());
    // primaryScreen can return null when no screen is available; the window then keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs after the default size and centring, so whatever it restores overrides them.
    RestoreWindowState();
    FormCreate();
}

TFichePrincipale::~TFichePrincipale()
{
    // Comparing first means destroying some other instance leaves the global pointing at the
    // window that is still alive.
    if (FichePrincipale == this)
        FichePrincipale = nullptr;
}

void TFichePrincipale::BuildControls()
{
    setFont(TahomaEight());
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0)); // clBtnFace
    setPalette(face);

    // A 6-pixel handle with non-collapsible children: neither the tree nor the right column can be
    // dragged down to nothing.
    Splitter1 = new DottedSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(6);
    Splitter1->setChildrenCollapsible(false);

    Arbre = new LogTree(Splitter1);
    Arbre->setObjectName(QStringLiteral("Arbre"));
    Arbre->setHeaderHidden(true);
    Arbre->setIndentation(19);
    Arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Arbre->setSelectionMode(QAbstractItemView::SingleSelection);
    Arbre->setContextMenuPolicy(Qt::CustomContextMenu);
    Arbre->setUniformRowHeights(true);
    Arbre->setIconSize(QSize(16, 16));
    Arbre->setFocusPolicy(Qt::StrongFocus);
    // Named for screen readers, which have no label beside these two to go by.
    Arbre->setAccessibleName(QStringLiteral("Journaux de session"));

    RightPane = new QStackedWidget(Splitter1);
    RightPane->setObjectName(QStringLiteral("RightPane"));
    MJournal = new LogViewer(RightPane);
    MJournal->setObjectName(QStringLiteral("MJournal"));
    MJournal->setAccessibleName(QStringLiteral("Journal"));
    MJournal->setContextMenuPolicy(Qt::CustomContextMenu);
    RightPane->addWidget(MJournal);

    // panel is a reference to the member pointer, so the loop below assigns PanelUtilisateurs and
    // the rest directly.
    struct SummarySetup {
        SummaryPanel*& panel;
        const char* name;
        const char* labelName;
        const char* imageName;
        ConsoleArt::Picture picture;
    };
    const SummarySetup panels[] = {
        {PanelUtilisateurs, "PanelUtilisateurs", "LUtilisateurs", "Image1", ConsoleArt::Picture::Users},
        {PanelOrdinateurs, "PanelOrdinateurs", "LOrdinateurs", "Image2", ConsoleArt::Picture::Computers},
        {PanelClientsLegers, "PanelClientsLegers", "LClientsLegers", "Image3", ConsoleArt::Picture::ThinClients},
        {PanelRacine, "PanelRacine", "LRacine", "Image4", ConsoleArt::Picture::Logo},
    };
    for (const SummarySetup& setup : panels) {
        setup.panel = new SummaryPanel(ConsoleArt::SummaryPicture(setup.picture), RightPane);
        setup.panel->setObjectName(QLatin1String(setup.name));
        setup.panel->label()->setObjectName(QLatin1String(setup.labelName));
        setup.panel->picture()->setObjectName(QLatin1String(setup.imageName));
        // All four pictures lead to Image1Click, which has an empty body.
        connect(setup.panel, &SummaryPanel::pictureClicked, this, &TFichePrincipale::Image1Click);
        RightPane->addWidget(setup.panel);
    }
    // Until the first selection the root's panel, created last, lies on top.
    RightPane->setCurrentWidget(PanelRacine);

    Splitter1->addWidget(Arbre);
    Splitter1->addWidget(RightColumn());
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // 201 for the tree plus 635 (842 − 201 − 6) for the right column plus the 6-pixel handle fill
    // the 842-pixel width; the stretch factors then give any resize to the right column only.
    Splitter1->setSizes({201, 842 - 201 - 6});
    setCentralWidget(Splitter1);

    MemoFindDialog1 = new MemoFindDialog(MJournal, this);

    // The slot ignores the current and previous items and reads the selection itself.
    connect(Arbre, &QTreeWidget::currentItemChanged, this, [this] { ArbreChange(); });
    // PopupArbre is created later, in BuildMenus; the lambda only reads it when a menu is
    // requested, by which time it exists. The click position is mapped from viewport to screen
    // coordinates.
    connect(Arbre, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupArbre->popup(Arbre->viewport()->mapToGlobal(pos)); });
    ConnectLogViewer();
    connect(MJournal, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupJournal->popup(MJournal->viewport()->mapToGlobal(pos)); });
}

void TFichePrincipale::BuildMenus()
{
    // Shared builder: the icon is looked up by index in ConsoleArt::MenuImage, the object name is
    // set for lookup, and triggered is wired to the given member slot.
    auto action = [this](QMenu* menu, const char* name, const QString& caption, int icon, auto handler) {
        QAction* item = menu->addAction(QIcon(ConsoleArt::MenuImage(icon)), caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* item = menu->addSeparator();
        item->setObjectName(QLatin1String(name));
        return item;
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setFont(SegoeNine());
    bar->setStyleSheet(QLatin1String(kMenuBarLook));

    // A menu bar shows an icon in place of a caption, so the two top menus
    // (logo and question mark) go without their pictures.
    Gnral1 = bar->addMenu(QStringLiteral("&Général"));
    Gnral1->setObjectName(QStringLiteral("Gnral1"));
    Ractualiser1 = action(Gnral1, "Ractualiser1", QStringLiteral("Act&ualiser tout"), 0,
                          &TFichePrincipale::Ractualiser1Click);
    separator(Gnral1, "N1");
    Placerunraccourcisurlebureau1 =
        action(Gnral1, "Placerunraccourcisurlebureau1", QStringLiteral("&Placer un raccourci sur le bureau"), 1,
               &TFichePrincipale::Placerunraccourcisurlebureau1Click);
    Archiverlesjournaux1 = action(Gnral1, "Archiverlesjournaux1", QStringLiteral("Archiver les journaux"), 5,
                                  &TFichePrincipale::Archiverlesjournaux1Click);
    separator(Gnral1, "N2");
    Quitter1 = action(Gnral1, "Quitter1", QStringLiteral("&Quitter"), 2, &TFichePrincipale::Quitter1Click);

    Aide1 = bar->addMenu(QStringLiteral("Aide"));
    Aide1->setObjectName(QStringLiteral("Aide1"));
    Apropos1 = action(Aide1, "Apropos1", QStringLiteral("A propos ..."), 4, &TFichePrincipale::Apropos1Click);

    PopupArbre = new QMenu(this);
    PopupArbre->setObjectName(QStringLiteral("PopupArbre"));
    Informatons1 =
        action(PopupArbre, "Informatons1", QStringLiteral("Informations"), 4, &TFichePrincipale::Informatons1Click);
    Actualiser1 =
        action(PopupArbre, "Actualiser1", QStringLiteral("Act&ualiser"), 0, &TFichePrincipale::Actualiser1Click);
    Actualiser2 =
        action(PopupArbre, "Actualiser2", QStringLiteral("Actualiser tout"), 0, &TFichePrincipale::Actualiser2Click);
    connect(PopupArbre, &QMenu::aboutToShow, this, &TFichePrincipale::PopupArbrePopup);

    PopupJournal = new QMenu(this);
    PopupJournal->setObjectName(QStringLiteral("PopupJournal"));
    MenuItem1 = action(PopupJournal, "MenuItem1", QStringLiteral("Chercher"), 7, &TFichePrincipale::MenuItem1Click);
    // WidgetWithChildrenShortcut limits Ctrl+F to the widgets that carry the action, so it cannot
    // fire from the tree.
    MenuItem1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuItem1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works while the viewer has the focus, as on the menu's own control.
    MJournal->addAction(MenuItem1);
    N3 = separator(PopupJournal, "N3");
    ExporterenformatRTF1 = action(PopupJournal, "ExporterenformatRTF1", QStringLiteral("Exporter en format RTF"), 8,
                                  &TFichePrincipale::ExporterenformatRTF1Click);
    connect(PopupJournal, &QMenu::aboutToShow, this, &TFichePrincipale::PopupJournalPopup);

    // The two popups are not children of the bar, so they receive the font and sheet explicitly,
    // like the two top menus.
    for (QMenu* menu : {Gnral1, Aide1, PopupArbre, PopupJournal}) {
        menu->setFont(SegoeNine());
        menu->setStyleSheet(QLatin1String(kMenuLook));
    }
}

void TFichePrincipale::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFixedHeight(19);
    bar->setStyleSheet(QLatin1String(kStatusBarLook));
    bar->setSizeGripEnabled(true);
    // Starting image indexes per panel; FillStatusBar later sets all four again, switching the
    // first to 0 or 1.
    const int designImages[4] = {0, 2, 3, -1};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new StatusPanel(bar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setImage(designImages[i]);
        // The first three panels take their natural width; the fourth is added with stretch 1 and
        // an Ignored horizontal policy.
        if (i < 3) {
            bar->addWidget(StatusPanels[i]);
        } else {
            // 1042 pixels wide: more than the window, so it takes what is left.
            StatusPanels[i]->setMinimumWidth(0);
            StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(StatusPanels[i], 1);
        }
    }
}

// Replaces the French captions set in BuildMenus and BuildControls. MemoFindDialog1 and
// Occurrences1 must already exist, so it is only called from FormCreate, after the build steps.
// Informatons1 keeps the same text in both languages.
void TFichePrincipale::English()
{
    Arbre->setAccessibleName(QStringLiteral("Session logs"));
    MJournal->setAccessibleName(QStringLiteral("Log"));
    Gnral1->setTitle(QStringLiteral("&General"));
    Ractualiser1->setText(QStringLiteral("&Update all"));
    Placerunraccourcisurlebureau1->setText(QStringLiteral("&Place a shortcut on desktop"));
    Archiverlesjournaux1->setText(QStringLiteral("Backup logs"));
    Quitter1->setText(QStringLiteral("&Quit"));
    Aide1->setTitle(QStringLiteral("Help"));
    Apropos1->setText(QStringLiteral("About ..."));
    Actualiser1->setText(QStringLiteral("Update"));
    Actualiser2->setText(QStringLiteral("Update all"));
    MenuItem1->setText(QStringLiteral("Find"));
    ExporterenformatRTF1->setText(QStringLiteral("Export to RTF format"));
    Informatons1->setText(QStringLiteral("Informations"));
    MemoFindDialog1->NotFoundMessage = QStringLiteral("Finished searching the document.The search item was not found.");
    MemoFindDialog1->setFrench(false);
    Occurrences1->setFrench(false);
}

void TFichePrincipale::FormCreate()
{
    using namespace Variables;
    // LogRoot was set by the constructor (step 1).
    if (!FrenchMode)
        English();
    // Example: a version "2.1" gives ":: Vesk Log Sessions :: V2.1 :: (" plus the Windows version
    // name and ")".
    setWindowTitle(QStringLiteral(":: Vesk Log Sessions :: V%1 :: (%2)")
                       .arg(QStringLiteral(VESK_VERSION), Utils::WindowsVersionName(Utils::VersionNameFormat::Console)));

    QPalette treeColours = Arbre->palette();
    treeColours.setColor(QPalette::Base, QColor(151, 192, 234));
    Arbre->setPalette(treeColours);

    // Created once per process and never owned by a window, so a later window's viewer reuses the
    // same styler.
    if (!VeskLogStyler)
        VeskLogStyler = std::make_unique<TAdvVeskLogMemoStyler>();
    MJournal->setStyler(*VeskLogStyler);
    MJournal->clearText();

    // Discovery is started before the tree skeleton exists; its result callback tests DomainNode
    // before writing to it.
    DiscoverDomain();
    BuildTreeSkeleton();

    // Read before FillStatusBar, whose local-account test needs the computer name.
    LocalComputer = Utils::LocalComputerName();
    QString user;
    Utils::CurrentUserName(Utils::kNameSamCompatible, user); // a failure leaves it empty
    CurrentUser = user;
    FillStatusBar();

    // The first full refresh runs as part of creation, with no click from the user.
    Ractualiser1Click();
}

void TFichePrincipale::DiscoverDomain()
{
    // The attempts run off the window thread: the window shows at once and
    // the messages come after it, in the attempts' order.
    discoveryRunning_ = true;
    directory_->Run<ConsoleDirectory::DomainDiscovery>(
        this, [](const Directory::JobContext& context) { return ConsoleDirectory::DiscoverDomain(context); },
        [this](const ConsoleDirectory::DomainDiscovery& found) {
            const bool french = Variables::FrenchMode;
            // A failure gives exactly one message and takes no domain values. On success, each
            // attempt that found no controller adds one message, so attemptsWithoutPdc of 2 adds
            // two, plus one more when no DNS name came back.
            if (!found.failure.isEmpty()) {
                discoveryMessages_.append(found.failure);
            } else {
                TakeDomain(found);
                for (int i = 0; i < found.attemptsWithoutPdc; ++i)
                    discoveryMessages_.append(ConsoleDirectory::PdcNotFoundText(french));
                if (Variables::DnsDomainName.isEmpty())
                    discoveryMessages_.append(ConsoleDirectory::DnsDomainNotFoundText(french, found.namesCode));
            }
            if (DomainNode)
                DomainNode->setText(0, Variables::DnsDomainName);
            FillStatusBar();
            discoveryRunning_ = false;
            // After the first showing the messages appear at once; before it, showEvent queues
            // ShowDiscoveryMessages instead.
            if (shownOnce_)
                ShowDiscoveryMessages();
            // Otherwise the first showing shows them.
        });
}

void TFichePrincipale::TakeDomain(const ConsoleDirectory::DomainDiscovery& found)
{
    using namespace Variables;
    PdcName = found.pdcName;
    NetbiosDomainName = found.netbiosDomainName;
    DnsDomainName = found.dnsDomainName;
    DomainDn = found.domainDn;
}

bool TFichePrincipale::DomainKnown() const
{
    // Only the controller name and the distinguished name are required; the NetBIOS and DNS names
    // may still be empty.
    return !Variables::PdcName.isEmpty() && !Variables::DomainDn.isEmpty();
}

void TFichePrincipale::AfterDomainKnown(std::function<void()> action)
{
    // Unshown messages also defer the action, so that the start-up errors come before it. The
    // wrapper re-enters this method once ShowDiscoveryMessages or a rediscovery drains the queue,
    // and then takes one of the two branches below.
    if (discoveryRunning_ || !discoveryMessages_.isEmpty()) {
        // Start-up still looks, or has still to say what it found: asked again once it has.
        afterDiscovery_.push_back([this, action = std::move(action)]() mutable { AfterDomainKnown(std::move(action)); });
        return;
    }
    if (DomainKnown()) {
        action();
        return;
    }
    // A controller that was down at start may be back: look again first. The action runs
    // whatever the answer, and says itself what fails.
    afterDiscovery_.push_back(std::move(action));
    RediscoverDomain();
}

void TFichePrincipale::RediscoverDomain()
{
    // One discovery at a time: a call during a run does nothing, and the queued action waits for
    // that run's callback instead.
    if (discoveryRunning_)
        return;
    discoveryRunning_ = true;
    directory_->Run<ConsoleDirectory::DomainDiscovery>(
        this,
        [](const Directory::JobContext& context) { return ConsoleDirectory::DiscoverDomain(context, 1); },
        [this](const ConsoleDirectory::DomainDiscovery& found) {
            // Silent: start-up has said why the domain is unknown. Only a whole answer is
            // taken, so that a half one does not wipe what is known.
            if (found.failure.isEmpty() && !found.pdcName.isEmpty() && !found.domainDn.isEmpty()) {
                TakeDomain(found);
                // The account's domain part may be known only now.
                QString user;
                // Replaced only when the call returns 0; otherwise the earlier name stays.
                if (Utils::CurrentUserName(Utils::kNameSamCompatible, user) == 0)
                    Variables::CurrentUser = user;
                if (DomainNode)
                    DomainNode->setText(0, Variables::DnsDomainName);
                FillStatusBar();
            }
            discoveryRunning_ = false;
            // The queue is swapped out before running, so an action that queues itself again lands
            // in a fresh list and is not run twice in this pass. The signal is emitted whether or
            // not the domain was found.
            for (auto& waiting : std::exchange(afterDiscovery_, {}))
                waiting();
            emit domainDiscovered();
        });
}

void TFichePrincipale::ShowDiscoveryMessages()
{
    // Swapped out first, so a second call shows nothing again; the waiting actions run only after
    // every message has been shown.
    const QStringList messages = std::exchange(discoveryMessages_, {});
    for (const QString& message : messages)
        ConsoleDialogs::ShowError(this, message);
    for (auto& waiting : std::exchange(afterDiscovery_, {}))
        waiting();
    emit domainDiscovered();
}

void TFichePrincipale::FillStatusBar()
{
    using namespace Variables;
    // The empty check is needed because contains of an empty string is true. Example: "PC1\bob"
    // with computer "PC1" gets image 1, while "DOM\bob" gets image 0.
    const bool localAccount = !LocalComputer.isEmpty() && CurrentUser.contains(LocalComputer, Qt::CaseSensitive);
    StatusPanels[0]->setText(CurrentUser);
    StatusPanels[0]->setImage(localAccount ? 1 : 0);
    StatusPanels[1]->setText(LocalComputer);
    StatusPanels[1]->setImage(2);
    StatusPanels[2]->setText(PdcName);
    StatusPanels[2]->setImage(3);
    StatusPanels[3]->setText(QString());
    StatusPanels[3]->setImage(-1);
    // Example tooltip: "DOM\bob : PC1 : DC01"; an unknown controller leaves the last part empty.
    statusBar()->setToolTip(QStringLiteral("%1 : %2 : %3").arg(CurrentUser, LocalComputer, PdcName));
}

void TFichePrincipale::Quitter1Click()
{
    // close goes through closeEvent, so a running long operation defers the close instead of
    // cutting it short.
    close();
}

void TFichePrincipale::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The focus and first-selection work below happens only on the first showing, not when the
    // window is shown again.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The tree takes the focus first, and a tree focused without a selection
    // selects its first node: the root's summary shows.
    Arbre->setFocus(Qt::OtherFocusReason);
    // Covers the case where focusing alone selects nothing: with at least one top node, the first
    // one becomes current.
    if (!Arbre->currentItem() && Arbre->topLevelItemCount() > 0)
        Arbre->setCurrentItem(Arbre->topLevelItem(0));
    // A discovery that ended before the window showed says its messages now,
    // once the window is on screen.
    if (!discoveryRunning_)
        QMetaObject::invokeMethod(this, &TFichePrincipale::ShowDiscoveryMessages, Qt::QueuedConnection);
}

void TFichePrincipale::BeginLongOperation()
{
    ++longOperations_;
}

void TFichePrincipale::EndLongOperation()
{
    // Every Begin must be paired with an End; LongOperation does this in its constructor and
    // destructor.
    --longOperations_;
    // A close asked for meanwhile takes effect once the window thread is free of it.
    if (longOperations_ == 0 && closePending_)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFichePrincipale::closeEvent(QCloseEvent* event)
{
    // The close is refused for now and marked pending; EndLongOperation asks again when the last
    // operation ends.
    if (longOperations_ > 0) {
        // An export need not end: it stops, and its temporary file goes.
        MJournal->cancelExport();
        closePending_ = true;
        event->ignore();
        return;
    }
    // Reached only by an accepted close, so the window's state is saved once, after every long
    // operation has ended.
    SaveWindowState();
    QMainWindow::closeEvent(event);
}
