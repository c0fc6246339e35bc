/*
 * Packs the .log files under the USERS and COMPUTERS folders of a log root into one ZIP in its
 * BACKUP folder, on one background thread that start() launches. run() collects the logs, creates
 * the BACKUP folder, opens a temporary ArchiveFile, hands the logs to WriteEntries to deflate and
 * write, finishes the archive with a four-line comment, then publishes it under the first free
 * numbered name. The thread and its cancel and running flags live in Run. cancel() and the
 * destructor set the flag that the pipeline polls. Callers get the outcome, counts and reasons
 * only through the finished signal, which is emitted on the worker thread.
 */
#include "logarchive/LogArchiver.h"

#include "archive_file.h"
#include "shared/Utils.h"
#include "deflate_pipeline.h"
#include "errno_text.h"
#include "log_collector.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <new>
#include <thread>

#include <unistd.h>

namespace LogArchive {
namespace {

// Only these folders under the log root are walked, and each one's name with a slash begins the
// entry names of its logs, as in USERS/.
const QStringList kArchivedFolders = { QStringLiteral("USERS"), QStringLiteral("COMPUTERS") };

QString BaseName(const QDateTime& when)
{
    // The C locale keeps digits and separators fixed whatever the system language. Day, month,
    // two-digit year, hour and minute take two digits each, so two runs in the same minute share a
    // base name and only the numbered names tell them apart.
    return QLocale::c().toString(when, QStringLiteral("ddMMyy_HHmm"));
}

// The locale's long time format without its time-zone part: hours, minutes, seconds.
QString LongTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar ch : format) {
        // Text inside quotes is literal in a Qt format, so a 't' there is kept. The quote marks
        // themselves are copied so the format still parses.
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == u't')
            continue;
        out.append(ch);
    }
    // simplified() removes the space the dropped zone leaves behind: for example, "HH:mm:ss t"
    // becomes "HH:mm:ss".
    return out.simplified();
}

// The four lines of the comment, in the ANSI code page, with no line feed after the last.
QByteArray Comment(const QString& archiveName, const QString& user, const QDateTime& now)
{
    // The system locale rather than C, because people read the comment; only the date and time of
    // day are shown, with no zone.
    const QLocale locale = QLocale::system();
    const QString dateTime = locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), LongTimeFormat(locale));
    return Utils::ToAnsi(QStringLiteral("### Backup Vesk Log Session Console ###\n")
                          + QStringLiteral("Original filename : ") + archiveName + u'\n'
                          + QStringLiteral("User : ") + user + u'\n'
                          + QStringLiteral("Date Time : ") + dateTime);
}

QString PathError(const QString& path, const QString& reason)
{
    return path + QStringLiteral(" : ") + reason;
}

// The clamp gives one worker even when the reported count is zero or negative, and caps a large
// machine at 16 threads.
int WorkerCount() { return std::clamp(QThread::idealThreadCount(), 1, 16); }

} // namespace

// Gives the first numbered name with no look at the folder; plannedArchiveName is the one that
// skips names already taken.
QString ArchiveFileName(const QDateTime& when) { return BaseName(when) + QStringLiteral(".ZIP"); }

QString BackupFolder(const QString& logRoot)
{
    QString folder = logRoot;
    // Both "/logs" and "/logs/" give "/logs/BACKUP/". Later paths are built by plain
    // concatenation, such as folder + name, and rely on that trailing slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("BACKUP/");
}

// start() sets running on the caller's thread, and the worker thread clears it just before
// emitting finished; the pipeline reads cancel during a run.
struct LogArchiver::Run {
    std::thread thread;
    std::atomic<bool> cancel { false };
    std::atomic<bool> running { false };
};

LogArchiver::LogArchiver(const QString& logRoot, const QString& currentUser, QObject* parent)
    : QObject(parent), logRoot_(logRoot), currentUser_(currentUser), run_(std::make_unique<Run>())
{
    // Registered so that finished can carry an ArchiveResult across threads through queued
    // connections.
    qRegisterMetaType<LogArchive::ArchiveResult>();
}

LogArchiver::~LogArchiver()
{
    // Cancelling first means the join waits only until the pipeline notices the flag, not until
    // the whole archive is written.
    run_->cancel = true;
    if (run_->thread.joinable())
        run_->thread.join();
}

QString LogArchiver::plannedArchiveName(const QDateTime& when) const
{
    return FirstFreeArchiveName(BackupFolder(logRoot_), BaseName(when));
}

void LogArchiver::start(const QDateTime& when)
{
    // A start while a run is in progress is ignored, not queued.
    if (run_->running)
        return;
    // A finished thread must still be joined before a new one is assigned, since assigning over a
    // joinable std::thread calls std::terminate.
    if (run_->thread.joinable())
        run_->thread.join();
    // Clears a cancel left over from an earlier run, or from cancel() called while idle.
    run_->cancel = false;
    // Set here rather than in the thread, so isRunning() is already true when start returns.
    run_->running = true;
    run_->thread = std::thread([this, when] {
        // The thread's entry: whatever the run throws ends in a failed result (its temporary
        // file is removed on the way out), never in the end of the program.
        ArchiveResult result;
        const auto failed = [&](const QString& error) {
            result = ArchiveResult();
            result.outcome = Outcome::Failed;
            result.folder = BackupFolder(logRoot_);
            result.error = error;
        };
        try {
            result = run(when);
        } catch (const std::bad_alloc&) {
            // ENOMEM's system text, so a memory failure reads like every other errno reason.
            failed(ErrnoText(ENOMEM));
        } catch (const std::exception& e) {
            failed(QString::fromLocal8Bit(e.what()));
        }
        // Cleared before the emit, so isRunning() is already false when receivers get the result.
        run_->running = false;
        emit finished(result);
    });
}

bool LogArchiver::isRunning() const { return run_->running; }

void LogArchiver::cancel() { run_->cancel = true; }

ArchiveResult LogArchiver::run(const QDateTime& when)
{
    ArchiveResult result;
    result.folder = BackupFolder(logRoot_);
    const QString baseName = BaseName(when);

    CollectedLogs collected = CollectLogs(logRoot_, kArchivedFolders);
    // Counted after CollectLogs has dropped logs whose stored names repeat, so it matches the logs
    // actually handed to the pipeline.
    result.filesFound = int(collected.logs.size());
    result.leftOut = collected.leftOut;
    // An empty archive would pass for a backup of logs that were never found.
    if (collected.logs.empty()) {
        result.outcome = Outcome::NothingToArchive;
        return result;
    }

    std::error_code ec;
    // encodeName gives the path in the file system's byte encoding before std::filesystem sees it.
    const std::filesystem::path folderPath(QFile::encodeName(result.folder).toStdString());
    std::filesystem::create_directories(folderPath, ec);
    // The is_directory test also catches a path that exists but is not a folder when no error code
    // is set; ENOTDIR's text is then given as the reason.
    if (ec || !std::filesystem::is_directory(folderPath)) {
        result.outcome = Outcome::FolderNotCreated;
        result.error = PathError(result.folder, ec ? QString::fromLocal8Bit(ec.message())
                                                   : ErrnoText(ENOTDIR));
        return result;
    }

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const auto progress = [&](int done, int total) {
        // At most one signal per 50 ms, but the first (done 0) and the last (done == total) always
        // go out, so a listener sees both the start and the end.
        if (done == total || done == 0 || sinceProgress.elapsed() >= 50) {
            emit this->progress(done, total);
            sinceProgress.restart();
        }
    };
    progress(0, result.filesFound);

    ArchiveFile file;
    // The error names baseName.ZIP, the first numbered name, because the temporary name means
    // nothing to the user.
    if (const int err = file.create(result.folder, baseName)) {
        result.error = PathError(result.folder + NumberedArchiveName(baseName, 1), ErrnoText(err));
        return result;
    }
    // The comment's date and time are those of the writing, not of the name.
    const QDateTime commentTime = QDateTime::currentDateTime();
    // Chosen as things stand before writing. The comment is written for this name and is rewritten
    // only if publish has to take another one.
    const QString plannedName = FirstFreeArchiveName(result.folder, baseName);

    ZipWriter writer(file.fd());
    const PipelineResult written = WriteEntries(writer, collected.logs, WorkerCount(),
                                                run_->cancel, progress);
    result.entriesWritten = written.entriesWritten;
    result.leftOut += written.leftOut;
    // Either flag counts: cancel may arrive just after the last log is written, and the archive is
    // still dropped then; ArchiveFile's destructor removes the temporary file when this returns.
    if (written.cancelled || run_->cancel) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    // entriesWritten is zeroed because the file is discarded on return, so none of what was
    // written remains.
    const auto failWith = [&](const QString& path, int err) {
        result.outcome = Outcome::Failed;
        result.entriesWritten = 0;
        result.error = PathError(path, ErrnoText(err));
        return result;
    };
    if (written.writeFailed || !writer.finish(Comment(plannedName, currentUser_, commentTime)))
        return failWith(result.folder + plannedName, writer.error());

    // prepare runs before each rename try. If another run took the planned name meanwhile, say
    // base.ZIP, and this file becomes base_2.ZIP, the comment is rewritten to name it. fsync then
    // puts the data on disk before the file appears under a final name.
    const int published = file.publish(baseName, [&](const QString& name) {
        if (name != plannedName && !writer.rewriteComment(Comment(name, currentUser_, commentTime)))
            return writer.error();
        return ::fsync(file.fd()) == 0 ? 0 : errno;
    });
    if (published)
        return failWith(result.folder + plannedName, published);
    const QString path = file.publishedPath();
    // A failed close unpublishes the file, so the path named in the error no longer exists.
    if (const int err = file.close())
        return failWith(path, err);

    result.archivePath = path;
    // Incomplete if any log was left out, either while collecting or while reading.
    result.outcome = result.leftOut.isEmpty() ? Outcome::Written : Outcome::WrittenIncomplete;
    return result;
}

} // namespace LogArchive
