// The session index over the generated store of 20,000 logs, about 1 GB, in the recorder's
// line shapes, page cache warm, in one run:
//   cold    the whole index built (cache file removed first), against `grep -r -c -F '[LOG'`
//   warm    "who was on computer X at time T" on an up-to-date index, against `grep -r -F X`
//   append  1,000 lines appended across 100 logs: the update's time, and the bytes it read
//           (rchar of /proc/self/io) against the bytes appended
// The store and the cache live in folders of their own under /var/tmp, removed afterwards.
//
// usage: bench_store-index [folder] [--cold]    (--cold: the cold build only, for profiling)

#include "GeneratedStore.h"
#include "benchpeer/PeerRun.h"
#include "IndexedSearch.h"
#include "StoreSearch.h"
#include "sessions/SessionIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

qint64 ReadChars()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// grep's run time, its output read through a pipe.
double RunGrep(const QStringList& arguments, qint64& lines)
{
    const BenchPeer::PeerRun run = BenchPeer::Run(QStringLiteral("grep"), arguments);
    lines = run.output.count('\n');
    if (!run.exitedNormally || run.exitCode > 1) {
        std::fprintf(stderr, "grep failed\n");
        std::exit(1);
    }
    return run.seconds;
}

// Processor time of this process so far, all its threads.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void RemoveCache(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

std::unique_ptr<Sessions::SessionIndex> OpenIndex(const QString& root, const QString& cache)
{
    Sessions::SessionIndex::Options options;
    options.cacheFolder = cache;
    auto index = std::make_unique<Sessions::SessionIndex>(root, StoreSearch::IndexFolders(), options);
    if (!index->open()) {
        std::fprintf(stderr, "no index: %s\n", qPrintable(index->unavailableReason()));
        std::exit(1);
    }
    return index;
}

// A new file is synced on a thread of its own once built: grep must not run beside that sync.
void WaitForTheSync(Sessions::SessionIndex& index)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        Sessions::Statement synced = index.database().prepare("SELECT synced FROM store");
        if (synced.step() && synced.integer(0) == 1)
            break;
        QThread::msleep(10);
    }
    std::printf("synced after the build: %.3fs\n", timer.nsecsElapsed() / 1e9);
}

Sessions::UpdateResult Update(Sessions::SessionIndex& index)
{
    const std::atomic<bool> cancel{false};
    Sessions::UpdateResult result = index.update(cancel);
    if (result.outcome != Sessions::UpdateResult::Outcome::UpToDate || !result.unreadableLogs.isEmpty()) {
        std::fprintf(stderr, "update failed: %s\n", qPrintable(result.error));
        std::exit(1);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    if (GeneratedStore::GenerateIfAsked(args))
        return 0;

    std::optional<QTemporaryDir> temporary;
    const QString root = GeneratedStore::OpenOrMakeSessionStore(args, QStringLiteral("/var/tmp/vesk-store-index-XXXXXX"), temporary);
    if (root.isEmpty())
        return 1;
    QTemporaryDir cacheDir(QStringLiteral("/var/tmp/vesk-store-index-cache-XXXXXX"));
    const QString cache = cacheDir.path() + QStringLiteral("/vesk");

    // Cold: the whole index (one round: it takes a while), against grep counting the marker lines.
    qint64 lines = 0;
    RunGrep({QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("[LOG"), root}, lines); // warms the page cache
    double coldOurs = 1e9, coldPeer = 1e9;
    for (int round = 0; round < 1; ++round) {
        RemoveCache(cache);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = CpuSeconds();
        const auto index = OpenIndex(root, cache);
        Update(*index);
        coldOurs = std::min(coldOurs, timer.nsecsElapsed() / 1e9);
        std::printf("cold build: %.3fs of processor time\n", CpuSeconds() - cpuBefore);
        WaitForTheSync(*index);
        coldPeer = std::min(coldPeer, RunGrep({QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("-F"),
                                              QStringLiteral("[LOG"), root}, lines));
    }
    std::printf("index file: %.0f MB\n", QFileInfo(OpenIndex(root, cache)->filePath()).size() / 1e6);
    std::printf("store-index-cold ours=%.3fs peer=%.3fs ratio=%.2f\n", coldOurs, coldPeer, coldOurs / coldPeer);
    std::fflush(stdout);
    if (args.contains(QStringLiteral("--cold")))
        return 0;

    // Warm: the question of the store-search benchmark on the up-to-date index.
    const auto index = OpenIndex(root, cache);
    QElapsedTimer levelTimer;
    levelTimer.start();
    Update(*index);
    const double level = levelTimer.nsecsElapsed() / 1e9;
    const QFileInfoList computers = QDir(root + "/COMPUTERS").entryInfoList(QDir::Files, QDir::Size);
    StoreSearch::Question question;
    question.kind = StoreSearch::QuestionKind::WhoWasOn;
    question.name = computers.first().completeBaseName();
    question.at = QDateTime(QDate(2015, 1, 2), QTime(10, 30), Qt::UTC);
    double warmOurs = 1e9, warmPeer = 1e9;
    std::size_t hits = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<StoreSearch::Answer> answer = StoreSearch::AnswerFromIndex(*index, question);
        warmOurs = std::min(warmOurs, timer.nsecsElapsed() / 1e9);
        if (!answer) {
            std::fprintf(stderr, "no answer from the index\n");
            return 1;
        }
        hits = answer->hits.size();
        warmPeer = std::min(warmPeer, RunGrep({QStringLiteral("-r"), QStringLiteral("-F"), question.name, root}, lines));
    }
    std::printf("question: who was on %s at %s: %zu sessions; grep %lld lines\n", qPrintable(question.name),
                qPrintable(question.at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))), hits, static_cast<long long>(lines));
    std::printf("unchanged store brought level: %.3fs\n", level);
    std::printf("store-index-warm ours=%.4fs peer=%.3fs ratio=%.4f\n", warmOurs, warmPeer, warmOurs / warmPeer);
    std::fflush(stdout);

    // Append: ten lines to each of 100 logs, a logon and its logoff at a time.
    qint64 appended = 0;
    const QFileInfoList users = QDir(root + "/USERS").entryInfoList(QDir::Files, QDir::Name);
    for (int i = 0; i < 100; ++i) {
        const QFileInfo& log = users[i * (users.size() / 100)];
        QFile file(log.filePath());
        if (!file.open(QIODevice::Append))
            return 1;
        QByteArray lines;
        for (int n = 0; n < 5; ++n) {
            const QByteArray names = " Server=\"DC01\" Computer=\"PC-00003\" User=\"" + log.completeBaseName().toLatin1() + "\"\r\n";
            lines += "[LOGON] 31/12/2019 0" + QByteArray::number(n) + ":00:00" + names;
            lines += "[LOGOFF] 31/12/2019 0" + QByteArray::number(n) + ":30:00" + names;
        }
        appended += file.write(lines);
    }
    const qint64 readBefore = ReadChars();
    QElapsedTimer appendTimer;
    appendTimer.start();
    const Sessions::UpdateResult result = Update(*index);
    const double appendSeconds = appendTimer.nsecsElapsed() / 1e9;
    const qint64 read = ReadChars() - readBefore;
    std::printf("append: %d logs read on from where they stopped, %d read whole, %lld bytes of logs read\n",
                result.readAppended, result.readWhole, static_cast<long long>(result.bytesRead));
    std::printf("store-index-append-time ours=%.3fs peer=0.100s ratio=%.2f\n", appendSeconds, appendSeconds / 0.1);
    std::printf("store-index-append-bytes ours=%lldB peer=%lldB ratio=%.2f\n", static_cast<long long>(read),
                static_cast<long long>(appended), double(read) / double(appended));
    std::printf("store-index ours=%.3fs peer=%.3fs ratio=%.2f\n", coldOurs, coldPeer, coldOurs / coldPeer);
    return 0;
}
