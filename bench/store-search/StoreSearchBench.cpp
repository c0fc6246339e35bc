// Asks "who was logged on computer X at time T" of a generated store of 20,000 logs, about
// 1 GB, in the recorder's line shapes, with the console's store search (two threads, no index),
// and runs `grep -r -F X` and `rg -F X` (two threads, as ours) over the same store in the same
// run, their output read through a pipe. Then a regular expression with a text in it, as
// "Search the logs..." asks it (any case), against `grep -r -c -E -i`.
// Page cache warm for all; best of three rounds each.
//
// usage: bench_store-search [folder]   (default: a folder under /var/tmp, removed afterwards)

#include "GeneratedStore.h"
#include "benchpeer/PeerRun.h"
#include "StoreSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

double RunPeer(const QString& root, const QString& name, qint64& lines, const QString& program = QStringLiteral("grep"))
{
    const BenchPeer::PeerRun run =
        program == QLatin1String("rg")
            ? BenchPeer::Run(program, {QStringLiteral("-j2"), QStringLiteral("--no-ignore"), QStringLiteral("-F"), name, root})
            : BenchPeer::Run(program, {QStringLiteral("-r"), QStringLiteral("-F"), name, root});
    lines = run.output.count('\n');
    if (!run.exitedNormally || run.exitCode != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return run.seconds;
}

// grep -r -c: one "path:count" line per file; the counts summed.
double RunCountingPeer(const QString& root, const QString& pattern, qint64& lines)
{
    const BenchPeer::PeerRun run = BenchPeer::Run(
        QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("-E"), QStringLiteral("-i"), pattern, root});
    lines = BenchPeer::SumOfCounts(run.output);
    return run.seconds;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (GeneratedStore::GenerateIfAsked(args))
        return 0;

    std::optional<QTemporaryDir> temporary;
    const QString root = GeneratedStore::OpenOrMakeSessionStore(args, QStringLiteral("/var/tmp/vesk-store-search-XXXXXX"), temporary);
    if (root.isEmpty())
        return 1;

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
    qint64 rgLines = 0;
    RunOurs(root, question, hits); // warms the page cache for all
    RunPeer(root, question.name, lines);
    double ours = 1e9;
    double peer = 1e9;
    double rg = 1e9;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, RunOurs(root, question, hits));
        peer = std::min(peer, RunPeer(root, question.name, lines));
        rg = std::min(rg, RunPeer(root, question.name, rgLines, QStringLiteral("rg")));
    }
    std::printf("answers: ours %zu sessions, grep %lld lines, rg %lld lines\n", hits, static_cast<long long>(lines),
                static_cast<long long>(rgLines));

    // A pattern whose hits stay under the answer's limit, so that every log is read.
    StoreSearch::Question regex;
    regex.kind = StoreSearch::QuestionKind::Text;
    regex.regularExpression = true;
    regex.text = QStringLiteral("computer=\"pc-0001[0-9]\" user=\"user[0-9]+");
    std::size_t regexHits = 0;
    qint64 regexLines = 0;
    double oursRegex = 1e9;
    double peerRegex = 1e9;
    for (int round = 0; round < 3; ++round) {
        oursRegex = std::min(oursRegex, RunOurs(root, regex, regexHits));
        peerRegex = std::min(peerRegex, RunCountingPeer(root, regex.text, regexLines));
    }
    std::printf("pattern %s: ours %zu lines, grep %lld lines\n", qPrintable(regex.text), regexHits,
                static_cast<long long>(regexLines));
    if (qint64(regexHits) != regexLines) {
        std::fprintf(stderr, "the pattern's answers differ\n");
        return 1;
    }
    std::printf("store-search-regex ours=%.3fs peer=%.3fs ratio=%.2f\n", oursRegex, peerRegex, oursRegex / peerRegex);
    std::printf("store-search-rg ours=%.3fs peer=%.3fs ratio=%.2f\n", ours, rg, ours / rg);
    std::printf("store-search ours=%.3fs peer=%.3fs ratio=%.2f\n", ours, peer, ours / peer);
    return 0;
}
