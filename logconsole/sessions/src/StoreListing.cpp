#include "sessions/StoreListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace Sessions {
namespace {

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

struct Entry {
    std::size_t folder; // into the folders listed
    std::string name;   // as the folder gives it
    unsigned char type; // as the folder gives it: DT_REG, DT_LNK, DT_UNKNOWN...
};

// Below this many logs one thread stats them all.
constexpr std::size_t kEntriesForTwoThreads = 2000;

std::optional<ListedLog> StatEntry(const Entry& entry, const StoreFolder& folder, const QString& folderPath, int dirFd,
                                   Stamps stamps)
{
    // Links to regular files count; a pipe or a device named .LOG would block its reader.
    struct stat st {};
    const bool regularAsListed = stamps == Stamps::NotWanted && entry.type == DT_REG;
    if (!regularAsListed) {
        if ((entry.type != DT_REG && entry.type != DT_LNK && entry.type != DT_UNKNOWN) ||
            fstatat(dirFd, entry.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
    }
    const QString name = QFile::decodeName(QByteArray::fromRawData(entry.name.data(), qsizetype(entry.name.size())));
    ListedLog log;
    log.category = folder.category;
    log.entry = name.chopped(4);
    log.path = folderPath + QLatin1Char('/') + name;
    if (stamps == Stamps::Wanted) {
        log.stamp.size = st.st_size;
        log.stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        log.stamp.inode = qint64(st.st_ino);
        log.stamp.device = qint64(st.st_dev);
    }
    return log;
}

bool NamesALog(const char* name)
{
    const std::size_t n = std::strlen(name);
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'l' && (name[n - 2] | 0x20) == 'o' &&
           (name[n - 1] | 0x20) == 'g';
}

} // namespace

std::vector<ListedLog> ListStoreLogs(const QString& storePath, const std::vector<StoreFolder>& folders, Stamps stamps)
{
    // The names first, then a stat each. Bringing the index level with a large store is mostly
    // these stats, so they are shared between two threads.
    std::vector<QString> paths;
    std::vector<DirHandle> dirs;
    std::vector<Entry> entries;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        paths.push_back(storePath + QLatin1Char('/') + folders[f].name);
        dirs.emplace_back(opendir(QFile::encodeName(paths.back()).constData()), closedir);
        if (!dirs.back())
            continue;
        while (const dirent* item = readdir(dirs.back().get())) {
            if (NamesALog(item->d_name))
                entries.push_back({f, item->d_name, item->d_type});
        }
    }
    std::vector<std::optional<ListedLog>> stated(entries.size());
    auto statRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Entry& e = entries[i];
            stated[i] = StatEntry(e, folders[e.folder], paths[e.folder], dirfd(dirs[e.folder].get()), stamps);
        }
    };
    if (entries.size() >= kEntriesForTwoThreads) {
        const std::size_t half = entries.size() / 2;
        std::thread other(statRange, half, entries.size());
        statRange(0, half);
        other.join();
    } else {
        statRange(0, entries.size());
    }
    std::vector<ListedLog> logs;
    logs.reserve(entries.size());
    for (std::optional<ListedLog>& log : stated) {
        if (log)
            logs.push_back(std::move(*log));
    }
    return logs;
}

} // namespace Sessions
