#pragma once

// The console's main window: the log store tree on the left, the selected
// log or a summary on the right, the status bar with the account, computer
// and controller below.

#include "logic/ConsoleDirectory.h"
#include "logic/DirectoryFacts.h"
#include "logic/LogStore.h"
#include "shared/DirectoryService.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class HistoryLoader;
class HistoryView;
class LineSink;
class LogTree;
class LogViewer;
class MatchesPane;
class MemoFindDialog;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTreeWidgetItem;
enum class RtfOutcome;
class StatusPanel;
class SummaryPanel;
class TFicheAPropos;
class TFicheRecherche;

class TFichePrincipale : public QMainWindow {
    Q_OBJECT
public:
    // logRoot: the folder that holds the log store, ending with a separator or
    // not; empty means the program file's folder.
    explicit TFichePrincipale(const QString& logRoot = QString(), QWidget* parent = nullptr);
    ~TFichePrincipale() override;

    // Controls, under the names the window is known by.
    LogTree* Arbre = nullptr;
    LogViewer* MJournal = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStackedWidget* RightPane = nullptr;
    SummaryPanel* PanelUtilisateurs = nullptr;
    SummaryPanel* PanelOrdinateurs = nullptr;
    SummaryPanel* PanelClientsLegers = nullptr;
    SummaryPanel* PanelRacine = nullptr;
    StatusPanel* StatusPanels[4] = {};
    MemoFindDialog* MemoFindDialog1 = nullptr;
    // Under the viewer: every matching line of the shown log.
    MatchesPane* Occurrences1 = nullptr;
    // Above the right pane while an entry is selected: the log, or its history.
    QTabBar* OngletsJournal = nullptr;
    HistoryView* HistoriqueJournal = nullptr;
    QPointer<TFicheRecherche> FicheRecherche;

    QMenu* Gnral1 = nullptr;
    QAction* Ractualiser1 = nullptr;
    QAction* Placerunraccourcisurlebureau1 = nullptr;
    QAction* Archiverlesjournaux1 = nullptr;
    QAction* Quitter1 = nullptr;
    QMenu* Aide1 = nullptr;
    QAction* Apropos1 = nullptr;
    QMenu* PopupArbre = nullptr;
    QAction* Informatons1 = nullptr;
    QAction* Actualiser1 = nullptr;
    QAction* Actualiser2 = nullptr;
    QMenu* PopupJournal = nullptr;
    QAction* MenuItem1 = nullptr;
    QAction* N3 = nullptr;
    QAction* ExporterenformatRTF1 = nullptr;
    QAction* Rechercherdanslesjournaux1 = nullptr;
    QAction* ActualiserF5 = nullptr;
    QAction* ChercherSuivant1 = nullptr;
    QAction* OngletSuivant1 = nullptr;
    // Ctrl+Shift+M opens the matches pane; Shift+F3 steps back through its lines.
    QAction* ToutesOccurrences1 = nullptr;
    QAction* OccurrencePrecedente1 = nullptr;
    // Escape anywhere in the window while a find or an RTF export runs: stops it.
    QAction* ArreterRecherche1 = nullptr;

    // The tree's fixed nodes; never deleted.
    QTreeWidgetItem* DomainNode = nullptr;
    QTreeWidgetItem* ComputersNode = nullptr;
    QTreeWidgetItem* UsersNode = nullptr;
    QTreeWidgetItem* ThinClientsNode = nullptr;

    // Image index of a tree node (its kind): 0 root, 1/2/5 branches, 3/4/6 entries.
    static int ImageIndex(const QTreeWidgetItem* node);

    // What else is built from the pass that reads a selected log (it gets every line); asked
    // with the log's path each time an entry's log is loaded.
    std::function<std::vector<std::shared_ptr<LineSink>>(const QString& path)> LogLineSinks;

    // True while a refresh reads the store; refresh commands are refused meanwhile.
    bool IsRefreshing() const { return refreshing_; }

public slots:
    void English();
    void Quitter1Click();
    void Image1Click() {}

    void Ractualiser1Click();
    void Actualiser1Click();
    void Actualiser2Click();
    void PopupArbrePopup();
    void ActualiserOrdinateurs();
    void ActualiserUtilisateurs();
    void ActualiserClientsLegers();
    void ArbreChange();

    void Informatons1Click();
    void Archiverlesjournaux1Click();
    void PopupJournalPopup();
    void MenuItem1Click();
    void ExporterenformatRTF1Click();
    void Placerunraccourcisurlebureau1Click();
    void Apropos1Click();

    void Rechercherdanslesjournaux1Click();
    void ActualiserF5Click();
    void ChercherSuivant1Click();
    void OngletsJournalChange(int index);
    // Selects the entry and shows its log at that line (0-based); false when the tree has no
    // such entry (a log added since the last refresh).
    bool OpenLogAt(LogStore::LogCategory category, const QString& entry, qint64 line);

    // True while start-up looks for the domain.
    bool DiscoveryRunning() const { return discoveryRunning_; }
    // True while "Informations" asks the directory.
    bool InformationRunning() const { return informationRunning_; }

signals:
    // Start-up's discovery has ended and its messages have been shown, or a later try
    // (while the domain was unknown) has ended.
    void domainDiscovered();
    // "Informations" has shown its box.
    void informationShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void BuildStatusBar();
    void FormCreate();
    void DiscoverDomain();
    void ShowDiscoveryMessages();
    void TakeDomain(const ConsoleDirectory::DomainDiscovery& found);
    // Known: a controller and the domain's distinguished name were found.
    bool DomainKnown() const;
    // Runs action once the domain is known, or once one more try to find it has ended.
    void AfterDomainKnown(std::function<void()> action);
    // One silent try while the domain is unknown; nothing while a discovery runs.
    void RediscoverDomain();
    void ShowEntryFacts(DirectoryFacts::EntryKind kind, const QString& name);
    void BuildTreeSkeleton();
    void FillStatusBar();

    // Reads the given category folders off the window thread and fills their
    // branches in one go; the window keeps painting and answering meanwhile.
    // Refused (false) while another refresh runs.
    bool RefreshBranches(std::initializer_list<LogStore::LogCategory> categories, bool sorted);
    QTreeWidgetItem* BranchNode(LogStore::LogCategory category) const;
    // The category of an entry node; false for the root, a branch or nothing.
    bool EntryCategory(const QTreeWidgetItem* node, LogStore::LogCategory& category) const;
    void SortDomainChildren();
    void ConnectLogViewer();
    void ShowLogStatus(const QString& text);
    void RtfExportEnded(RtfOutcome outcome, const QString& reason);
    void ShowLogProgress(const QString& french, const QString& english, qint64 done, qint64 total);
    void ClearLogStatus();

    // The right pane under the tab bar of the log and its history.
    QWidget* RightColumn();
    void BuildHistoryTab();
    void InstallShortcuts();
    // Shows the tab bar for an entry and reads its history; hides it otherwise.
    void HistoryFollowSelection();
    // The shown log grew or was read again: its history is read again too.
    void HistoryFollowGrowth();
    bool historyGrowthPending_ = false; // grown while being read: read again after
    bool historyStale_ = false;         // grown while its tab was hidden
    void RestoreWindowState();
    void SaveWindowState();
    HistoryLoader* historyLoader_ = nullptr;

    // The operation the main thread waits for while events are handled; the
    // window closes once it has ended.
    void BeginLongOperation();
    void EndLongOperation();

    // Holds the flag that refuses a second command while one runs, and the long
    // operation the window waits for; both are let go however the command ends
    // (an error thrown included), then `onExit` runs.
    class LongOperation {
    public:
        LongOperation(TFichePrincipale* window, bool& flag, std::function<void()> onExit = {})
            : window_(window), flag_(flag), onExit_(std::move(onExit))
        {
            flag_ = true;
            window_->BeginLongOperation();
        }
        ~LongOperation()
        {
            flag_ = false;
            if (onExit_)
                onExit_();
            window_->EndLongOperation();
        }
        LongOperation(const LongOperation&) = delete;
        LongOperation& operator=(const LongOperation&) = delete;

    private:
        TFichePrincipale* window_;
        bool& flag_;
        std::function<void()> onExit_;
    };
    bool RefreshBranchesGuarded(std::initializer_list<LogStore::LogCategory> categories, bool sorted);
    void ArchiveLogs();

    bool refreshing_ = false;
    bool archiving_ = false;
    int longOperations_ = 0;
    bool closePending_ = false;
    // An RTF export writing on its worker: a second one is refused meanwhile, and a close
    // waits for its end (it is cancelled first).
    bool exporting_ = false;
    std::unique_ptr<LongOperation> exportOperation_;
    QString exportPath_;
    bool shownOnce_ = false;
    bool reloadInPlace_ = false;
    bool logStatusShown_ = false;
    QString shownLogPath_;

    bool discoveryRunning_ = false;
    bool informationRunning_ = false;
    // Discovery's messages, shown once the window shows.
    QStringList discoveryMessages_;
    // What waits for the domain to be known (an "Informations" asked meanwhile).
    std::vector<std::function<void()>> afterDiscovery_;
    // Declared last: its worker is cancelled before the window's parts go.
    std::unique_ptr<Directory::DirectoryService> directory_;
};

// The windows the program entry creates.
extern TFichePrincipale* FichePrincipale;
extern QPointer<TFicheAPropos> FicheAPropos;
