// Asks "who was logged on computer X at time T" of a generated store of 20,000 logs, about
// 1 GB, in the recorder's line shapes, with the console's store search (two threads, no index),
// and runs `grep -r -F X` over the same store in the same run, its output read through a pipe.
// Page cache warm for both; best of three rounds each.
//
// usage: bench_store-search [folder]   (default: a folder under /var/tmp, removed afterwards)

#include "GeneratedStore.h"
#include "StoreSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

double RunOurs(const QString& root, const StoreSearch::Question& question, std::size_t& hits)
{
    const std::atomic<bool> cancel{false};
    QElapsedTimer timer;
    timer.start();
    const StoreSearch::Answer answer = StoreSearch::Run(root + QLatin1Char('/'), question, cancel);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (answer.outcome != StoreSearch::Outcome::Finished || !answer.unreadableLogs.isEmpty() ||
        answer.logsSearched != GeneratedStore::kLogs) {
        std::fprintf(stderr, "store search failed: %s\n", qPrintable(answer.error));
        std::exit(1);
    }
    hits = answer.hits.size();
    return seconds;
}

double RunPeer(const QString& root, const QString& name, qint64& lines)
{
    QProcess grep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    grep.start(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-F"), name, root});
    lines = 0;
    grep.waitForStarted(-1);
    while (grep.state() != QProcess::NotRunning || grep.bytesAvailable() > 0) {
        grep.waitForReadyRead(100);
        lines += grep.readAll().count('\n');
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (grep.exitStatus() != QProcess::NormalExit || grep.exitCode() != 0) {
        std::fprintf(stderr, "grep failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--generate")) {
        GeneratedStore::Make(args[2], GeneratedStore::LineShape::Sessions);
        return 0;
    }

    std::optional<QTemporaryDir> temporary;
    if (args.size() < 2)
        temporary.emplace(QStringLiteral("/var/tmp/vesk-store-search-XXXXXX"));
    const QString root = args.size() > 1 ? args[1] : temporary->path();
    if (!QFileInfo::exists(root + "/USERS")) {
        std::printf("generating %d logs in %s\n", GeneratedStore::kLogs, qPrintable(root));
        std::fflush(stdout);
        // At a low priority: the machine is shared.
        if (QProcess::execute(QStringLiteral("nice"), {QStringLiteral("-n"), QStringLiteral("10"),
                                                       app.applicationFilePath(), QStringLiteral("--generate"), root}) != 0) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
    }
    std::printf("store: %.0f MB\n",
                (GeneratedStore::FolderBytes(root + "/USERS") + GeneratedStore::FolderBytes(root + "/COMPUTERS")) / 1e6);

    // The busiest computer, at a time early in every log.
    const QFileInfoList computers = QDir(root + "/COMPUTERS").entryInfoList(QDir::Files, QDir::Size);
    if (computers.isEmpty())
        return 1;
    StoreSearch::Question question;
    question.kind = StoreSearch::QuestionKind::WhoWasOn;
    question.name = computers.first().completeBaseName();
    question.at = QDateTime(QDate(2015, 1, 2), QTime(10, 30), Qt::UTC);
    std::printf("question: who was on %s at %s\n", qPrintable(question.name),
                qPrintable(question.at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));

    std::size_t hits = 0;
    qint64 lines = 0;
    RunOurs(root, question, hits); // warms the page cache for both
    RunPeer(root, question.name, lines);
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, RunOurs(root, question, hits));
        peer = std::min(peer, RunPeer(root, question.name, lines));
    }
    std::printf("answers: ours %zu sessions, grep %lld lines\n", hits, static_cast<long long>(lines));
    std::printf("store-search ours=%.3fs peer=%.3fs ratio=%.2f\n", ours, peer, ours / peer);
    return 0;
}
