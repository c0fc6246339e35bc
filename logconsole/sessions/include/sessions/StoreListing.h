#pragma once
// The logs of a store as the index sees them: every regular file ending in .LOG (any case) in
// each category's folder, with what tells a log that changed from one that did not.

#include <QString>

#include <vector>

namespace Sessions {

// A category of logs and its folder below the store ("COMPUTERS", "USERS", ...). The number is
// the caller's own; the index keeps it and gives it back.
struct StoreFolder {
    int category = 0;
    QString name;
};

struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since 1970
    qint64 inode = 0;
    qint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ListedLog {
    int category = 0;
    QString entry; // the file name without .LOG
    QString path;
    FileStamp stamp;
};

// Without stamps (a first build, which compares nothing), a file the folder lists as regular is
// taken as it stands, and only links and files of an unknown type are looked at; their stamps
// are left empty.
enum class Stamps { Wanted, NotWanted };

std::vector<ListedLog> ListStoreLogs(const QString& storePath, const std::vector<StoreFolder>& folders,
                                     Stamps stamps = Stamps::Wanted);

} // namespace Sessions
