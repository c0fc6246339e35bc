#pragma once

// The log archive: the USERS and COMPUTERS logs of a log store, deflated at
// level 1 into LogRoot/BACKUP/ddmmyy_hhmm.ZIP with the four-line comment.
//
// The work runs on worker threads (one per core deflating, one writing), so
// the window that starts it stays responsive; it learns how far the run is
// through progress() and gets the outcome through finished().

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace LogArchive {

// A log or a folder that is not in the archive, and why.
struct LeftOut {
    QString path;   // full path on disk
    QString reason; // the system's text for the failure
};

enum class Outcome {
    Written,           // every log found is in the archive
    WrittenIncomplete, // the archive exists, but leftOut names logs or folders missing from it
    NothingToArchive,  // USERS and COMPUTERS hold no log: no archive, BACKUP left as it was
    FolderNotCreated,  // BACKUP neither exists nor could be created: no archive
    Failed,            // the archive could not be created, written or closed: no archive
    Cancelled,         // stopped by cancel() or by destroying the archiver: no archive
};

struct ArchiveResult {
    Outcome outcome = Outcome::Failed;
    QString folder;      // the BACKUP folder, ending with a separator
    QString archivePath; // the archive's full path; empty when no archive was written
    int filesFound = 0;  // logs found under USERS and COMPUTERS
    int entriesWritten = 0;
    QList<LeftOut> leftOut;
    QString error; // what made the run fail (Failed, FolderNotCreated), else empty

    // True only when the archive holds every log found: the success box is for this case.
    bool complete() const { return outcome == Outcome::Written; }
};

// "ddmmyy_hhmm.ZIP" for a local date and time.
QString ArchiveFileName(const QDateTime& when);
// LogRoot followed by "BACKUP" and a separator; logRoot may end with a separator or not.
QString BackupFolder(const QString& logRoot);

class LogArchiver : public QObject {
    Q_OBJECT
public:
    // logRoot: the folder holding USERS and COMPUTERS. currentUser: DOMAIN\user for the comment.
    LogArchiver(const QString& logRoot, const QString& currentUser, QObject* parent = nullptr);
    // Cancels a run still going and waits for its threads; a cancelled run leaves no file.
    ~LogArchiver() override;

    // The name the archive will get for this date and time: ddmmyy_hhmm.ZIP, or, when that
    // is already taken in BACKUP, the first free of ddmmyy_hhmm_2.ZIP, _3 ... An existing
    // archive is never replaced. The final name is in ArchiveResult::archivePath (it differs
    // only if another run takes the planned name meanwhile).
    QString plannedArchiveName(const QDateTime& when) const;

    // Starts a run on worker threads and returns at once. Emits progress() while it runs and
    // finished() once at the end (from a worker thread: connect with the default, queued
    // connection). Ignored while a run is going.
    void start(const QDateTime& when);
    bool isRunning() const;
    // Asks a run to stop; finished() still comes, with Outcome::Cancelled.
    void cancel();

    // The same work on the calling thread, blocking; progress() is emitted as well.
    ArchiveResult run(const QDateTime& when);

signals:
    // filesDone of filesTotal logs are in the archive (or left out). The first emission
    // comes once the logs are counted.
    void progress(int filesDone, int filesTotal);
    void finished(const LogArchive::ArchiveResult& result);

private:
    struct Run;
    QString logRoot_;
    QString currentUser_;
    std::unique_ptr<Run> run_;
};

} // namespace LogArchive

Q_DECLARE_METATYPE(LogArchive::ArchiveResult)
