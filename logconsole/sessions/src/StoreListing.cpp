#include "sessions/StoreListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace Sessions {

std::vector<ListedLog> ListStoreLogs(const QString& storePath, const std::vector<StoreFolder>& folders)
{
    std::vector<ListedLog> logs;
    for (const StoreFolder& folder : folders) {
        const QString folderPath = storePath + QLatin1Char('/') + folder.name;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folderPath).constData()), closedir);
        if (!dir)
            continue;
        const int dirFd = dirfd(dir.get());
        while (const dirent* item = readdir(dir.get())) {
            const QString name = QFile::decodeName(item->d_name);
            if (name.size() < 4 || !name.endsWith(QLatin1String(".LOG"), Qt::CaseInsensitive))
                continue;
            // Links to regular files count; a pipe or a device named .LOG would block its reader.
            struct stat st {};
            if (fstatat(dirFd, item->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            ListedLog log;
            log.category = folder.category;
            log.entry = name.chopped(4);
            log.path = folderPath + QLatin1Char('/') + name;
            log.stamp.size = st.st_size;
            log.stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
            log.stamp.inode = qint64(st.st_ino);
            log.stamp.device = qint64(st.st_dev);
            logs.push_back(std::move(log));
        }
    }
    return logs;
}

} // namespace Sessions
