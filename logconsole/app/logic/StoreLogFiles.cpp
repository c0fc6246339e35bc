/*
 * Lists the regular files ending in .LOG of each category folder under the log root and keeps each
 * listed folder's descriptor open, so that a log is later opened relative to its folder. The
 * constructor walks the categories in `kRefreshOrder`. A folder that cannot be opened or listed is
 * skipped and gets no `Folder` entry. Each log's `folder` is the index its folder takes in
 * `folders_`.
 */
#include "StoreLogFiles.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace StoreSearch {
namespace {

// A regular file by the entry's type; a link or an entry of unknown type is looked at through
// a stat that follows links, since links to regular files count.
bool IsRegularFile(int folderFd, const dirent& item, StoreLogFiles::EntryTypes types)
{
    // With `StatEach` every entry goes the `DT_UNKNOWN` way and is checked by `fstatat`.
    const int type = types == StoreLogFiles::EntryTypes::StatEach ? int(DT_UNKNOWN) : int(item.d_type);
    switch (type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st {};
        return fstatat(folderFd, item.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default:
        return false;
    }
}

} // namespace

StoreLogFiles::StoreLogFiles(const QString& logRoot, EntryTypes types)
{
    // One trailing slash is dropped so that "/logs/" and "/logs" both give "/logs/USERS".
    const QString root = logRoot.endsWith(QLatin1Char('/')) ? logRoot.chopped(1) : logRoot;
    for (LogStore::LogCategory category : LogStore::kRefreshOrder) {
        const QString folderPath = root + QLatin1Char('/') + LogStore::FolderName(category);
        // `O_DIRECTORY` makes the open fail when the name is not a folder.
        FileDescriptor fd(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.isOpen())
            continue;
        // The listing reads a duplicate, so that the folder's own descriptor stays for opening.
        const int listed = ::dup(fd.get());
        // `fdopendir` takes the duplicate, which `closedir` then closes; when it fails, the
        // duplicate is still open and is closed below.
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(listed >= 0 ? fdopendir(listed) : nullptr, closedir);
        if (!dir) {
            if (listed >= 0)
                ::close(listed);
            continue;
        }
        // The folder is pushed only after its listing, so its index is the count of folders kept
        // so far.
        const int folder = int(folders_.size());
        while (const dirent* item = readdir(dir.get())) {
            const std::size_t length = std::strlen(item->d_name);
            if (!LogStore::HasLogExtension(item->d_name, length) || !IsRegularFile(fd.get(), *item, types))
                continue;
            LogFile log;
            log.category = category;
            log.name = QByteArray(item->d_name, qsizetype(length));
            // Four characters are cut whatever their case, since `HasLogExtension` matched ".LOG"
            // in any case.
            log.entry = QFile::decodeName(log.name).chopped(4);
            log.folder = folder;
            logs_.push_back(std::move(log));
        }
        folders_.push_back({folderPath, std::move(fd)});
    }
}

QString StoreLogFiles::path(const LogFile& log) const
{
    return folders_[std::size_t(log.folder)].path + QLatin1Char('/') + QFile::decodeName(log.name);
}

FileDescriptor StoreLogFiles::open(const LogFile& log) const
{
    // `O_NOCTTY` keeps a terminal put in a log's place from becoming the controlling terminal.
    return FileDescriptor(::openat(folders_[std::size_t(log.folder)].fd.get(), log.name.constData(),
                                   O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

} // namespace StoreSearch
