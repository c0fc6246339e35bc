#pragma once
// The logs of a store as a search reads them: the regular files ending in .LOG (any case) of
// each category's folder, as the session index lists them. The folder's own entry types say
// which are regular files, so only links and unknown types cost a stat; a log is opened
// relative to its folder, so that reading one costs an open, an fstat, its reads and a close.

#include "LogStore.h"
#include "viewer/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace StoreSearch {

struct LogFile {
    LogStore::LogCategory category = LogStore::LogCategory::Users;
    QString entry;   // the file name without .LOG
    QByteArray name; // the file name as the folder holds it
    int folder = 0;  // in StoreLogFiles' folders
};

class StoreLogFiles {
public:
    // How an entry is known to be a regular file: by its type in the folder, with a stat only
    // for links and unknown types (as some file systems give every entry), or by a stat each,
    // the plain way that tests compare with.
    enum class EntryTypes { FromFolder, StatEach };

    // Lists the logs below logRoot in the store's category order, each folder in the order
    // the system gives; the folders stay open until this is destroyed.
    explicit StoreLogFiles(const QString& logRoot, EntryTypes types = EntryTypes::FromFolder);

    const std::vector<LogFile>& logs() const { return logs_; }
    // The path shown to the user, as the session index gives it.
    QString path(const LogFile& log) const;
    // The log opened for reading; not open when it cannot be. A named pipe put in the place
    // of a listed file does not block the open.
    FileDescriptor open(const LogFile& log) const;

private:
    struct Folder {
        QString path;
        FileDescriptor fd;
    };
    std::vector<Folder> folders_;
    std::vector<LogFile> logs_;
};

} // namespace StoreSearch
