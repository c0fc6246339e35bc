#pragma once
// The session index of one log store: an SQLite file in the user's cache folder holding every
// log's sessions and how far each log was read. update() brings it level with the store: new
// logs read whole, grown logs read from where they stopped, truncated, replaced or rewritten
// logs read again, deleted logs dropped. Two consoles may share the file; one that is damaged
// or not ours is set aside and built anew. Without a writable cache folder there is no index
// and the console reads the store as before.
//
// One thread at a time uses an index object; update() reads the logs on worker threads of its
// own and writes from the caller's.

#include "sessions/Database.h"
#include "sessions/StoreListing.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace Sessions {

using ProgressFunction = std::function<void(int done, int total)>;

struct UpdateResult {
    enum class Outcome { UpToDate, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    int logs = 0;          // in the store
    int readWhole = 0;     // new, truncated, replaced or rewritten
    int readAppended = 0;  // grown: only their new lines read
    int removed = 0;       // no longer in the store
    qint64 bytesRead = 0;  // of the logs
    QStringList unreadableLogs;
    QString error;
};

class SessionIndex {
public:
    struct Options {
        QString cacheFolder;           // empty: $XDG_CACHE_HOME/vesk, else ~/.cache/vesk
        int busyMilliseconds = 10000;  // how long to wait for the other console's write
        int threads = 2;               // reading the logs
    };

    SessionIndex(QString logRoot, std::vector<StoreFolder> folders, Options options);
    SessionIndex(QString logRoot, std::vector<StoreFolder> folders);
    ~SessionIndex();
    SessionIndex(const SessionIndex&) = delete;
    SessionIndex& operator=(const SessionIndex&) = delete;

    // False when there can be no index: the store or the cache folder is missing or cannot be
    // written, or the cache folder lies inside the store (unavailableReason() says which).
    bool open();
    bool isOpen() const { return db_.isOpen(); }
    QString filePath() const { return path_; }
    QString unavailableReason() const { return reason_; }

    // The path a damaged or foreign file was moved to since the last call, else empty: the
    // console says so in its status bar.
    QString takeSetAsideNotice();

    UpdateResult update(const std::atomic<bool>& cancel, const ProgressFunction& progress = {});
    // The file holds logs already, from an earlier run or another console.
    bool hasLogs();
    // The last update() ran to its end: answers are the store's.
    bool isUpToDate() const { return upToDate_; }

    // For the queries. A query that meets a damaged file calls markDamaged(): the next update()
    // sets the file aside and builds it anew.
    Database& database() { return db_; }
    void markDamaged();

private:
    enum class OpenResult { Ok, Damaged, Unavailable };
    OpenResult tryOpen();
    bool setAside();
    UpdateResult runUpdate(const std::atomic<bool>& cancel, const ProgressFunction& progress);
    // Removes a log and its sessions from the file, inside the caller's transaction.
    bool dropLog(qint64 id);

    QString logRoot_;
    QString storePath_;
    std::vector<StoreFolder> folders_;
    Options options_;
    QString path_;
    QString reason_;
    QString setAsideNotice_;
    QString bootId_;
    Database db_;
    bool upToDate_ = false;
    bool damaged_ = false;

public:
    // A log as the file's logs table holds it.
    struct KnownLog {
        qint64 id = 0;
        FileStamp stamp;
        qint64 generation = 0;
        bool seen = false;
    };

private:
    // The logs table as this object left it, kept while no other console has written since
    // (SQLite's data_version tells): an update of an unchanged store then reads no table.
    QHash<QString, KnownLog> known_;
    qint64 knownVersion_ = -1;
};

} // namespace Sessions
