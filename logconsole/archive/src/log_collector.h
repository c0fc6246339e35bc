#pragma once

#include "entry_name.h"
#include "logarchive/LogArchiver.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace LogArchive {

struct LogSource {
    std::string path;  // as the file system names it (bytes)
    QString entryName; // folder/name relative to the store's root, '/' separated
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since the epoch
    StoredName stored;         // entryName as the archive stores it
};

struct CollectedLogs {
    std::vector<LogSource> logs;
    QList<LeftOut> leftOut; // folders that could not be listed, logs that cannot be read
};

// Every "*.LOG" file (letter case ignored) in the given folders of the store and their
// subfolders: the files of a folder by name, then its subfolders by name. Links within
// the store are followed, but no folder is entered twice, so a link back up the tree ends
// there. A link that leads out of the store is left out: ordinary users write into these
// folders, and the archive must not carry whatever file the administrator may read. A log
// whose stored name another log already has is left out too, so that extracting the
// archive never overwrites one log with another.
CollectedLogs CollectLogs(const QString& logRoot, const QStringList& folders);

} // namespace LogArchive
