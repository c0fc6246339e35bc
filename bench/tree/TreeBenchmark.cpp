// The console's main-menu refresh over a USERS folder of 100,000 logs, from
// the command to the painted, sorted tree, against the floor measured in the
// same run: reading the folder with readdir and sorting the names with
// collation sort keys. The per-file message pump that the refresh would do
// without a worker is measured on 2,000 files as the baseline.

#include "ConsoleDialogs.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "logic/CollationSort.h"
#include "logic/LogStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFiles = 100000;
constexpr int kNaiveFiles = 2000;
constexpr int kRounds = 5;

// Discovery finds no domain outside the test domain; its boxes are answered here.
class SilentPresenter : public ConsoleDialogs::Presenter {
public:
    void ShowMessage(QWidget*, ConsoleDialogs::MessageKind, const QString&) override {}
    QString AskSaveFileName(QWidget*, const ConsoleDialogs::SaveFileRequest&) override { return {}; }
    void ShowModal(QDialog*) override {}
};

void MakeStore(const QString& root, int files)
{
    QDir().mkpath(root + "USERS");
    for (int i = 0; i < files; ++i) {
        // Mixed case and a spread of first letters, as real logon names.
        const QString name = QStringLiteral("%1user%2.%3")
                                 .arg(QChar(u'a' + (i * 7919) % 26))
                                 .arg(i, 6, 10, QLatin1Char('0'))
                                 .arg(i % 5 == 0 ? QStringLiteral("log") : QStringLiteral("LOG"));
        QFile f(root + "USERS/" + name);
        f.open(QIODevice::WriteOnly);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Floor(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    QStringList names;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length >= 4 && strncasecmp(entry->d_name + length - 4, ".log", 4) == 0)
            names.append(QString::fromUtf8(entry->d_name, qsizetype(length - 4)));
    }
    closedir(dir);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(names.size()));
    for (const QString& name : std::as_const(names))
        keys.push_back(collator.sortKey(name));
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
    if (int(order.size()) != kFiles)
        std::fprintf(stderr, "tree: floor listed %zu names\n", order.size());
    return timer.nsecsElapsed() / 1e9;
}

// What the refresh did with a pump before every entry: each pump lets the
// view lay the tree out again.
double NaivePump(const QString& folder, bool branchExpanded)
{
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("corp.example.test")});
    auto* branch = new QTreeWidgetItem(root, QStringList{QStringLiteral("Utilisateurs")});
    root->setExpanded(true);
    branch->setExpanded(branchExpanded);
    tree.resize(201, 340);
    tree.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length < 4 || strncasecmp(entry->d_name + length - 4, ".log", 4) != 0)
            continue;
        QApplication::processEvents();
        new QTreeWidgetItem(branch, QStringList{QString::fromUtf8(entry->d_name, qsizetype(length - 4))});
    }
    closedir(dir);
    tree.sortItems(0, Qt::AscendingOrder);
    tree.viewport()->repaint();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SilentPresenter presenter;
    ConsoleDialogs::Install(&presenter);
    Variables::FrenchMode = true;

    QTemporaryDir big;
    QTemporaryDir small;
    std::printf("tree: writing %d logs into USERS\n", kFiles);
    MakeStore(big.path() + "/", kFiles);
    MakeStore(small.path() + "/", kNaiveFiles);

    TFichePrincipale window(big.path());
    window.show();
    QApplication::processEvents();

    std::vector<double> ours;
    std::vector<double> floor;
    for (int round = 0; round < kRounds; ++round) {
        floor.push_back(Floor(big.path() + "/USERS"));
        QElapsedTimer timer;
        timer.start();
        window.Ractualiser1Click();
        window.repaint(); // the sorted tree on screen
        QApplication::processEvents();
        ours.push_back(timer.nsecsElapsed() / 1e9);
        if (window.UsersNode->childCount() != kFiles)
            std::fprintf(stderr, "tree: the console listed %d entries\n", window.UsersNode->childCount());
    }
    const double naiveCollapsed = NaivePump(small.path() + "/USERS", false);
    const double naiveExpanded = NaivePump(small.path() + "/USERS", true);

    const double oursMedian = Median(ours);
    const double floorMedian = Median(floor);
    std::printf("tree: floor (readdir + collation sort keys), %d files: %.3f s\n", kFiles, floorMedian);
    std::printf("tree: console refresh until painted, %d files: %.3f s (median of %d)\n", kFiles, oursMedian, kRounds);
    std::printf("tree: baseline, a message pump per file, %d files: %.3f s (branch collapsed), %.3f s (branch open)\n",
                kNaiveFiles, naiveCollapsed, naiveExpanded);
    std::printf("tree ours=%.3fs peer=%.3fs ratio=%.2f\n", oursMedian, floorMedian, oursMedian / floorMedian);
    ConsoleDialogs::Install(nullptr);
    return 0;
}
