// The history tab beside the viewer, the store search command, the keyboard shortcuts and the
// window's place and size kept between runs.

#include "UnitFichePrincipale.h"

#include "ConsoleArt.h"
#include "HistoryLoader.h"
#include "HistoryView.h"
#include "LogTree.h"
#include "MatchesPane.h"
#include "MemoFindDialog.h"
#include "UnitFicheRecherche.h"
#include "Variables.h"
#include "viewer/LogViewer.h"
#include "sharedui/WindowPlace.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kLogTab = 0;
constexpr int kHistoryTab = 1;

// The window's size, place and divider, per user (see WindowPlace).
const QString kWindowSettings = QStringLiteral("VeskJournal");

History::LogOwner OwnerOf(LogStore::LogCategory category)
{
    switch (category) {
    case LogStore::LogCategory::Users:
        return History::LogOwner::User;
    case LogStore::LogCategory::Computers:
        return History::LogOwner::Computer;
    case LogStore::LogCategory::ThinClients:
        return History::LogOwner::ThinClient;
    }
    return History::LogOwner::User;
}

} // namespace

QWidget* TFichePrincipale::RightColumn()
{
    const bool french = Variables::FrenchMode;
    // The tab bar stands above the right pane; it shows only while an entry is selected.
    auto* column = new QWidget(Splitter1);
    column->setObjectName(QStringLiteral("PanneauDroit"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    OngletsJournal = new QTabBar(column);
    OngletsJournal->setObjectName(QStringLiteral("OngletsJournal"));
    OngletsJournal->setDocumentMode(true);
    OngletsJournal->setExpanding(false);
    OngletsJournal->addTab(french ? QStringLiteral("Journal") : QStringLiteral("Log"));
    OngletsJournal->addTab(french ? QStringLiteral("Historique") : QStringLiteral("History"));
    OngletsJournal->setVisible(false);
    layout->addWidget(OngletsJournal);
    // The matches pane lies under the viewer, in a splitter of its own; it shows only while
    // the viewer does.
    auto* split = new QSplitter(Qt::Vertical, column);
    split->setObjectName(QStringLiteral("SplitterOccurrences"));
    split->setChildrenCollapsible(false);
    Occurrences1 = new MatchesPane(MJournal, french, split);
    split->addWidget(RightPane);
    split->addWidget(Occurrences1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    connect(RightPane, &QStackedWidget::currentChanged, Occurrences1,
            [this] { Occurrences1->setViewerShown(RightPane->currentWidget() == MJournal); });
    Occurrences1->setViewerShown(RightPane->currentWidget() == MJournal);
    layout->addWidget(split, 1);
    return column;
}

void TFichePrincipale::BuildHistoryTab()
{
    const bool french = Variables::FrenchMode;
    HistoriqueJournal = new HistoryView(RightPane);
    HistoriqueJournal->setObjectName(QStringLiteral("HistoriqueJournal"));
    RightPane->addWidget(HistoriqueJournal);
    historyLoader_ = new HistoryLoader(this);
    connect(historyLoader_, &HistoryLoader::ready, HistoriqueJournal, &HistoryView::setResult);
    // The history follows a log that grows while shown, as the viewer does: read again once the
    // reading under way has ended, so that a fast writer does not keep it from ever ending.
    connect(MJournal, &LogViewer::grew, this, &TFichePrincipale::HistoryFollowGrowth);
    connect(MJournal, &LogViewer::reloaded, this, &TFichePrincipale::HistoryFollowGrowth);
    connect(historyLoader_, &HistoryLoader::ready, this, [this] {
        if (std::exchange(historyGrowthPending_, false))
            HistoryFollowGrowth();
    });
    // The history is built from the pass that reads the selected log for the viewer.
    LogLineSinks = [this](const QString&) -> std::vector<std::shared_ptr<LineSink>> {
        LogStore::LogCategory category;
        if (!EntryCategory(Arbre->currentItem(), category))
            return {};
        return {historyLoader_->makeSink(OwnerOf(category))};
    };
    connect(OngletsJournal, &QTabBar::currentChanged, this, &TFichePrincipale::OngletsJournalChange);

    Rechercherdanslesjournaux1 = new QAction(QIcon(ConsoleArt::MenuImage(7)),
                                             french ? QStringLiteral("Rechercher dans les journaux…")
                                                    : QStringLiteral("Search the logs…"),
                                             this);
    Rechercherdanslesjournaux1->setObjectName(QStringLiteral("Rechercherdanslesjournaux1"));
    Rechercherdanslesjournaux1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(Rechercherdanslesjournaux1, &QAction::triggered, this, &TFichePrincipale::Rechercherdanslesjournaux1Click);
    // Beside the archive command, before the separator above "Quitter".
    QAction* before = nullptr;
    for (QAction* item : Gnral1->actions()) {
        if (item->objectName() == QLatin1String("N2"))
            before = item;
    }
    Gnral1->insertAction(before, Rechercherdanslesjournaux1);
}

void TFichePrincipale::InstallShortcuts()
{
    // F5 is the tree menu's refresh for the selected node; the menu's own items are hidden
    // for some nodes, and a hidden item takes no keys, so F5 has an item of its own.
    ActualiserF5 = new QAction(this);
    ActualiserF5->setObjectName(QStringLiteral("ActualiserF5"));
    ActualiserF5->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ActualiserF5, &QAction::triggered, this, &TFichePrincipale::ActualiserF5Click);
    addAction(ActualiserF5);

    ChercherSuivant1 = new QAction(this);
    ChercherSuivant1->setObjectName(QStringLiteral("ChercherSuivant1"));
    ChercherSuivant1->setShortcut(QKeySequence(Qt::Key_F3));
    connect(ChercherSuivant1, &QAction::triggered, this, &TFichePrincipale::ChercherSuivant1Click);
    addAction(ChercherSuivant1);

    // Find and export work from anywhere in the window, not only from the viewer.
    MenuItem1->setShortcutContext(Qt::WindowShortcut);
    addAction(MenuItem1);
    ExporterenformatRTF1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ExporterenformatRTF1->setShortcutContext(Qt::WindowShortcut);
    addAction(ExporterenformatRTF1);
    Quitter1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(Quitter1);
    addAction(Rechercherdanslesjournaux1);

    // Ctrl+Tab goes from the log to its history and back, as between a browser's tabs.
    OngletSuivant1 = new QAction(this);
    OngletSuivant1->setObjectName(QStringLiteral("OngletSuivant1"));
    OngletSuivant1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(OngletSuivant1, &QAction::triggered, this, [this] {
        if (OngletsJournal->isVisible())
            OngletsJournal->setCurrentIndex(OngletsJournal->currentIndex() == kLogTab ? kHistoryTab : kLogTab);
    });
    addAction(OngletSuivant1);

    ToutesOccurrences1 = new QAction(this);
    ToutesOccurrences1->setObjectName(QStringLiteral("ToutesOccurrences1"));
    ToutesOccurrences1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(ToutesOccurrences1, &QAction::triggered, this, [this] {
        if (RightPane->currentWidget() == MJournal)
            Occurrences1->open();
    });
    addAction(ToutesOccurrences1);
    OccurrencePrecedente1 = new QAction(this);
    OccurrencePrecedente1->setObjectName(QStringLiteral("OccurrencePrecedente1"));
    OccurrencePrecedente1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(OccurrencePrecedente1, &QAction::triggered, this, [this] {
        if (RightPane->currentWidget() == MJournal)
            Occurrences1->step(false);
    });
    addAction(OccurrencePrecedente1);
    // The find dialog's button opens the pane with the dialog's text and options.
    connect(MemoFindDialog1, &MemoFindDialog::allMatchesRequested, this, [this](const MatchQuery& query) {
        if (RightPane->currentWidget() == MJournal)
            Occurrences1->open(query);
    });

    // Only while the viewer is busy: Escape keeps its usual meanings otherwise.
    ArreterRecherche1 = new QAction(this);
    ArreterRecherche1->setObjectName(QStringLiteral("ArreterRecherche1"));
    ArreterRecherche1->setShortcut(QKeySequence(Qt::Key_Escape));
    ArreterRecherche1->setEnabled(false);
    connect(ArreterRecherche1, &QAction::triggered, this, [this] {
        MJournal->cancelFind();
        MJournal->cancelExport();
    });
    connect(MJournal, &LogViewer::busyChanged, ArreterRecherche1, &QAction::setEnabled);
    addAction(ArreterRecherche1);
}

void TFichePrincipale::ActualiserF5Click()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    if (node && !node->parent())
        Actualiser2Click();
    else
        Actualiser1Click();
}

void TFichePrincipale::ChercherSuivant1Click()
{
    if (RightPane->currentWidget() != MJournal)
        return;
    // While the matches pane is open with a search, F3 goes through its lines.
    if (Occurrences1->isStepping()) {
        Occurrences1->step(true);
        return;
    }
    if (MemoFindDialog1->findText()->text().isEmpty())
        MemoFindDialog1->Execute();
    else
        MemoFindDialog1->FindNext();
}

void TFichePrincipale::OngletsJournalChange(int index)
{
    LogStore::LogCategory category;
    if (!EntryCategory(Arbre->currentItem(), category))
        return;
    RightPane->setCurrentWidget(index == kHistoryTab ? static_cast<QWidget*>(HistoriqueJournal) : MJournal);
    if (index == kHistoryTab && historyStale_)
        HistoryFollowGrowth();
}

void TFichePrincipale::HistoryFollowSelection()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    LogStore::LogCategory category;
    if (!EntryCategory(node, category)) {
        historyGrowthPending_ = historyStale_ = false;
        OngletsJournal->setVisible(false);
        historyLoader_->cancel();
        HistoriqueJournal->clear();
        return;
    }
    historyGrowthPending_ = historyStale_ = false;
    OngletsJournal->setVisible(true);
    // The tab chosen last stays chosen from one entry to the next.
    if (OngletsJournal->currentIndex() == kHistoryTab)
        RightPane->setCurrentWidget(HistoriqueJournal);
    HistoriqueJournal->setLoading(node->text(0), Variables::FrenchMode);
    // A log the viewer refused at once (no pass took the sink) is read here, so the tab says
    // why rather than waiting for ever.
    if (!historyLoader_->sinkHeld())
        historyLoader_->start(LogStore::ResolveLogFile(Variables::LogRoot, category, node->text(0)), OwnerOf(category));
}

void TFichePrincipale::HistoryFollowGrowth()
{
    LogStore::LogCategory category;
    if (!EntryCategory(Arbre->currentItem(), category) || shownLogPath_.isEmpty())
        return;
    // Read when the tab shows: a big log that grows need not be read for nobody.
    if (RightPane->currentWidget() != HistoriqueJournal) {
        historyStale_ = true;
        return;
    }
    historyStale_ = false;
    if (historyLoader_->isReading()) {
        historyGrowthPending_ = true;
        return;
    }
    // The picture shown stays until the new one is ready.
    historyLoader_->start(shownLogPath_, OwnerOf(category));
}

void TFichePrincipale::Rechercherdanslesjournaux1Click()
{
    if (!FicheRecherche) {
        FicheRecherche = new TFicheRecherche(Variables::LogRoot, Variables::FrenchMode, this);
        connect(FicheRecherche, &TFicheRecherche::openLogAt, this, &TFichePrincipale::OpenLogAt);
    }
    FicheRecherche->show();
    FicheRecherche->raise();
    FicheRecherche->activateWindow();
}

bool TFichePrincipale::OpenLogAt(LogStore::LogCategory category, const QString& entry, qint64 line)
{
    QTreeWidgetItem* branch = BranchNode(category);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; branch && i < branch->childCount() && !found; ++i) {
        if (branch->child(i)->text(0) == entry)
            found = branch->child(i);
    }
    if (!found)
        return false; // listed after the tree's last refresh
    OngletsJournal->setCurrentIndex(kLogTab);
    if (Arbre->currentItem() != found)
        Arbre->setCurrentItem(found);
    else
        ArbreChange();
    RightPane->setCurrentWidget(MJournal);
    // The log is read in the background: the line is selected once it has been read.
    MJournal->selectLineWhenIndexed(line);
    activateWindow();
    MJournal->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFichePrincipale::RestoreWindowState()
{
    SharedUi::WindowPlace place(kWindowSettings);
    place.restore(*this);
    const QByteArray splitter = place.settings().value(QStringLiteral("splitter")).toByteArray();
    if (!splitter.isEmpty())
        Splitter1->restoreState(splitter);
}

void TFichePrincipale::SaveWindowState()
{
    SharedUi::WindowPlace place(kWindowSettings);
    place.save(*this);
    place.settings().setValue(QStringLiteral("splitter"), Splitter1->saveState());
}
