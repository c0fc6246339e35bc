// The log store tree: skeleton, refreshes, context menu and the right pane
// that follows the selection.

#include "UnitFichePrincipale.h"

#include "ConsoleArt.h"
#include "ConsoleDialogs.h"
#include "LogTree.h"
#include "StatusPanel.h"
#include "SummaryPanel.h"
#include "Variables.h"
#include "logic/CollationSort.h"
#include "shared/Utils.h"
#include "sharedui/HourglassGuard.h"
#include "viewer/LogViewer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <memory>
#include <optional>
#include <vector>

using LogStore::LogCategory;

namespace {

int BranchImage(LogCategory category)
{
    switch (category) {
    case LogCategory::Computers:
        return 1;
    case LogCategory::Users:
        return 2;
    case LogCategory::ThinClients:
        return 5;
    }
    return -1;
}

int EntryImage(LogCategory category)
{
    switch (category) {
    case LogCategory::Computers:
        return 3;
    case LogCategory::Users:
        return 4;
    case LogCategory::ThinClients:
        return 6;
    }
    return -1;
}

// A tree node whose image index is its kind. Its icon comes from the index
// rather than being stored in every node: a branch may hold 100,000 entries.
class LogNode : public QTreeWidgetItem {
public:
    LogNode(const QString& text, int image) : QTreeWidgetItem(QStringList{text}, kLogNodeType), image_(image) {}

    int image() const { return image_; }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DecorationRole)
            return Icon(image_);
        return QTreeWidgetItem::data(column, role);
    }

    static constexpr int kLogNodeType = QTreeWidgetItem::UserType + 1;

private:
    static QIcon Icon(int image)
    {
        static const QList<QIcon> icons = [] {
            QList<QIcon> all;
            for (int i = 0; i < ConsoleArt::kTreeImageCount; ++i)
                all.append(QIcon(ConsoleArt::TreeImage(i)));
            return all;
        }();
        return icons.value(image);
    }

    int image_;
};

QTreeWidgetItem* MakeNode(const QString& text, int image)
{
    return new LogNode(text, image);
}

// A log that cannot be opened, whether refused at once or failing while it is read. A name
// that is not a file's says what it is on a second line: the path alone does not tell.
QString LoadFailureText(bool french, const QString& path)
{
    const QString text = Utils::FillFirst(french ? QStringLiteral("Impossible d'ouvrir le fichier \"%1\" !")
                                                 : QStringLiteral("Unable to open file \"%1\" !"),
                                          path);
    const QString reason = LogStore::NotAFileReason(path, french);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

} // namespace

int TFichePrincipale::ImageIndex(const QTreeWidgetItem* node)
{
    if (!node || node->type() != LogNode::kLogNodeType)
        return -1;
    return static_cast<const LogNode*>(node)->image();
}

void TFichePrincipale::BuildTreeSkeleton()
{
    const bool french = Variables::FrenchMode;
    DomainNode = MakeNode(Variables::DnsDomainName, 0);
    Arbre->insertTopLevelItem(0, DomainNode);
    auto branch = [french](LogCategory category) {
        const int image = BranchImage(category);
        return MakeNode(LogStore::CategoryCaption(category, french), image);
    };
    ComputersNode = branch(LogCategory::Computers);
    DomainNode->insertChild(0, ComputersNode);
    UsersNode = branch(LogCategory::Users);
    DomainNode->addChild(UsersNode);
    ThinClientsNode = branch(LogCategory::ThinClients);
    DomainNode->addChild(ThinClientsNode);
}

QTreeWidgetItem* TFichePrincipale::BranchNode(LogCategory category) const
{
    switch (category) {
    case LogCategory::Computers:
        return ComputersNode;
    case LogCategory::Users:
        return UsersNode;
    case LogCategory::ThinClients:
        return ThinClientsNode;
    }
    return nullptr;
}

bool TFichePrincipale::EntryCategory(const QTreeWidgetItem* node, LogCategory& category) const
{
    if (!node || !node->parent())
        return false;
    for (LogCategory candidate : LogStore::kRefreshOrder) {
        if (node->parent() == BranchNode(candidate)) {
            category = candidate;
            return true;
        }
    }
    return false;
}

bool TFichePrincipale::RefreshBranches(std::initializer_list<LogCategory> categories, bool sorted)
{
    // A refresh that fails (memory) ends in a message, not in the end of the console.
    try {
        return RefreshBranchesGuarded(categories, sorted);
    } catch (const std::exception& error) {
        ConsoleDialogs::ShowError(this, QString::fromLocal8Bit(error.what()));
        return false;
    }
}

bool TFichePrincipale::RefreshBranchesGuarded(std::initializer_list<LogCategory> categories, bool sorted)
{
    // A refresh waits for its listing with the window alive; a second one
    // started meanwhile would interleave with it, so it is refused.
    if (refreshing_)
        return false;
    std::optional<LongOperation> operation(std::in_place, this, refreshing_);

    const QString root = Variables::LogRoot;
    const std::vector<LogCategory> wanted(categories);

    // Empty the branches first, collapsed, as the tree would by discarding
    // their children. A selected entry that goes leaves the selection on its
    // branch; the pane follows once the branch is filled again.
    bool selectionMoved = false;
    bool anyFolder = false;
    {
        const QSignalBlocker quiet(Arbre);
        for (LogCategory category : wanted) {
            QTreeWidgetItem* branch = BranchNode(category);
            branch->setExpanded(false);
            if (QTreeWidgetItem* current = Arbre->currentItem(); current && current->parent() == branch) {
                Arbre->setCurrentItem(branch);
                selectionMoved = true;
            }
            qDeleteAll(branch->takeChildren());
            anyFolder = anyFolder || QFileInfo(root + LogStore::FolderName(category)).isDir();
        }
    }

    std::vector<LogStore::FolderListing> listings;
    {
        // No hourglass for missing folders only.
        const SharedUi::HourglassGuard hourglass(anyFolder);
        QFutureWatcher<std::vector<LogStore::FolderListing>> watcher;
        QEventLoop wait;
        connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
        auto failure = std::make_shared<QString>();
        watcher.setFuture(QtConcurrent::run([root, wanted, sorted, failure] {
            // The thread's entry: a listing that fails (memory) comes back as a message.
            std::vector<LogStore::FolderListing> result;
            try {
                const QCollator collator = LogStore::TreeCollator();
                for (LogCategory category : wanted) {
                    result.push_back(LogStore::ListFolder(root + LogStore::FolderName(category)));
                    if (sorted)
                        LogStore::SortByCollation(result.back().names, collator);
                }
            } catch (const std::exception& error) {
                result.clear();
                *failure = QString::fromLocal8Bit(error.what());
            }
            return result;
        }));
        if (!watcher.isFinished())
            wait.exec();
        listings = watcher.result();
        if (!failure->isEmpty()) {
            operation.reset();
            ConsoleDialogs::ShowError(this, *failure);
            return true;
        }
    }

    // Each branch is filled in one insertion: the view lays out once.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int image = EntryImage(wanted[i]);
        QList<QTreeWidgetItem*> entries;
        entries.reserve(listings[i].names.size());
        for (const QString& name : std::as_const(listings[i].names))
            entries.append(MakeNode(name, image));
        BranchNode(wanted[i])->addChildren(entries);
    }

    operation.reset();
    if (selectionMoved)
        ArbreChange();
    return true;
}

void TFichePrincipale::ActualiserOrdinateurs()
{
    RefreshBranches({LogCategory::Computers}, false);
}

void TFichePrincipale::ActualiserUtilisateurs()
{
    RefreshBranches({LogCategory::Users}, false);
}

void TFichePrincipale::ActualiserClientsLegers()
{
    RefreshBranches({LogCategory::ThinClients}, false);
}

void TFichePrincipale::SortDomainChildren()
{
    // The entries came sorted from the listing; the branches are sorted here.
    const QSignalBlocker quiet(Arbre);
    QTreeWidgetItem* current = Arbre->currentItem();
    QList<QTreeWidgetItem*> branches = DomainNode->takeChildren();
    QStringList texts;
    for (const QTreeWidgetItem* branch : std::as_const(branches))
        texts.append(branch->text(0));
    QList<QTreeWidgetItem*> ordered;
    for (int i : LogStore::CollationOrder(texts, LogStore::TreeCollator()))
        ordered.append(branches[i]);
    DomainNode->addChildren(ordered);
    // Taking the branches out loses the selection; it stays where it was.
    if (current)
        Arbre->setCurrentItem(current);
}

void TFichePrincipale::Ractualiser1Click()
{
    // A controller that was down at start may be back.
    if (!DomainKnown())
        RediscoverDomain();
    if (!RefreshBranches({LogCategory::Computers, LogCategory::Users, LogCategory::ThinClients}, true))
        return;
    DomainNode->setExpanded(true);
    SortDomainChildren();
}

void TFichePrincipale::Actualiser1Click()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    if (!node)
        return;
    for (LogCategory category : LogStore::kRefreshOrder) {
        if (node == BranchNode(category)) {
            RefreshBranches({category}, false);
            return;
        }
    }
    LogCategory category;
    if (EntryCategory(node, category)) {
        // The same entry read again: the caret and the view stay where they were.
        reloadInPlace_ = true;
        ArbreChange();
        reloadInPlace_ = false;
    }
}

void TFichePrincipale::Actualiser2Click()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    if (!node || node->parent())
        return;
    if (!DomainKnown())
        RediscoverDomain();
    RefreshBranches({LogCategory::Computers, LogCategory::Users, LogCategory::ThinClients}, false);
}

void TFichePrincipale::PopupArbrePopup()
{
    QTreeWidgetItem* node = Arbre->currentItem();
    if (!node)
        return;
    const bool root = !node->parent();
    Informatons1->setVisible(true);
    Actualiser1->setVisible(!root);
    Actualiser2->setVisible(root);
}

void TFichePrincipale::ArbreChange()
{
    const bool french = Variables::FrenchMode;
    const QString usersText = french ? QStringLiteral("Nombre d'utilisateurs : %1")
                                     : QStringLiteral("Number of users : %1");
    const QString computersText = french ? QStringLiteral("Nombre d'ordinateurs : %1")
                                         : QStringLiteral("Number of computers : %1");
    const QString thinClientsText = french ? QStringLiteral("Nombre de clients légers : %1")
                                           : QStringLiteral("Number of thin clients : %1");
    const QString rootText = french
                                 ? QStringLiteral("%1 Utilisateur(s), %2 Ordinateur(s), %3 Client(s) léger(s)")
                                 : QStringLiteral("%1 User(s), %2 Computer(s), %3 Thin client(s)");

    QTreeWidgetItem* node = Arbre->currentItem();
    // However this ends, the history tab follows the selection.
    const auto historyFollows = qScopeGuard([this] { HistoryFollowSelection(); });
    const bool inPlace = std::exchange(reloadInPlace_, false);
    // Selecting anything ends the reading of the log shown before.
    if (!inPlace)
        MJournal->clearText();
    ClearLogStatus();
    if (!node)
        return;

    auto showPanel = [this](SummaryPanel* panel, const QString& text) {
        panel->label()->setText(text);
        RightPane->setCurrentWidget(panel);
    };
    switch (ImageIndex(node)) {
    case 0:
        showPanel(PanelRacine, rootText.arg(Utils::CountChildNodes(UsersNode))
                                   .arg(Utils::CountChildNodes(ComputersNode))
                                   .arg(Utils::CountChildNodes(ThinClientsNode)));
        return;
    case 1:
        showPanel(PanelOrdinateurs, computersText.arg(Utils::CountChildNodes(node)));
        return;
    case 2:
        showPanel(PanelUtilisateurs, usersText.arg(Utils::CountChildNodes(node)));
        return;
    case 5:
        showPanel(PanelClientsLegers, thinClientsText.arg(Utils::CountChildNodes(node)));
        return;
    default:
        break;
    }

    LogCategory category;
    if (!EntryCategory(node, category))
        return;
    RightPane->setCurrentWidget(MJournal);
    const QString path = LogStore::ResolveLogFile(Variables::LogRoot, category, node->text(0));
    std::vector<std::shared_ptr<LineSink>> sinks;
    if (LogLineSinks)
        sinks = LogLineSinks(path);
    shownLogPath_ = path;
    if (!MJournal->loadFile(path, std::move(sinks), inPlace)) {
        ConsoleDialogs::ShowError(this, LoadFailureText(french, path));
    }
}

void TFichePrincipale::ConnectLogViewer()
{
    // The log is read in the background: its progress and its end show in the status bar's
    // last panel (unless an archive run is telling its own there), a failure in the load
    // failure box.
    connect(MJournal, &LogViewer::indexingProgress, this, [this](qint64 done, qint64 total) {
        ShowLogProgress(QStringLiteral("Lecture du journal : %1 %"), QStringLiteral("Reading the log : %1 %"), done,
                        total);
    });
    // A find or an RTF export through a large log runs on a worker: its progress shows there too.
    connect(MJournal, &LogViewer::findProgress, this, [this](qint64 done, qint64 total) {
        ShowLogProgress(QStringLiteral("Recherche dans le journal : %1 %"), QStringLiteral("Searching the log : %1 %"),
                        done, total);
    });
    connect(MJournal, &LogViewer::findFinished, this, &TFichePrincipale::ClearLogStatus);
    connect(MJournal, &LogViewer::exportProgress, this, [this](qint64 done, qint64 total) {
        ShowLogProgress(QStringLiteral("Export RTF : %1 %"), QStringLiteral("RTF export : %1 %"), done, total);
    });
    connect(MJournal, &LogViewer::exportFinished, this, &TFichePrincipale::RtfExportEnded);
    connect(MJournal, &LogViewer::indexingFinished, this, &TFichePrincipale::ClearLogStatus);
    connect(MJournal, &LogViewer::reloaded, this, &TFichePrincipale::ClearLogStatus);
    connect(MJournal, &LogViewer::loadFailed, this, [this](const QString&) {
        ClearLogStatus();
        ConsoleDialogs::ShowError(this, LoadFailureText(Variables::FrenchMode, shownLogPath_));
    });
    connect(MJournal, &LogViewer::fileDeleted, this, [this] {
        const QString text = Variables::FrenchMode
                                 ? QStringLiteral("Le fichier \"%1\" a été supprimé ; son texte reste affiché.")
                                 : QStringLiteral("File \"%1\" was deleted; its text stays shown.");
        ShowLogStatus(Utils::FillFirst(text, shownLogPath_));
    });
}

void TFichePrincipale::ShowLogProgress(const QString& french, const QString& english, qint64 done, qint64 total)
{
    constexpr qint64 kLargeLog = 16 << 20;
    if (total < kLargeLog || done >= total)
        return;
    const int percent = int(done * 100 / total);
    ShowLogStatus((Variables::FrenchMode ? french : english).arg(percent));
}

void TFichePrincipale::ShowLogStatus(const QString& text)
{
    if (archiving_)
        return;
    StatusPanels[3]->setText(text);
    logStatusShown_ = true;
}

void TFichePrincipale::ClearLogStatus()
{
    if (!logStatusShown_ || archiving_)
        return;
    StatusPanels[3]->setText(QString());
    logStatusShown_ = false;
}
