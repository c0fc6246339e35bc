/*
 * Lists the .log files under each archived folder of a log root, depth first. In each folder, the
 * files come sorted by name before its subfolders, and each entry name is built from the folder
 * path. Walker records every log or folder it cannot use in leftOut with a reason. It follows a
 * symbolic link only when the link's real target lies within the root or an archived folder, and
 * walks each directory once, by device and inode. CollectLogs then computes each log's stored name
 * and drops any later log whose stored name repeats an earlier one.
 */
#include "log_collector.h"

#include "errno_text.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <strings.h>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogArchive {
namespace {

bool IsLogName(const std::string& name)
{
    // Case-insensitive, so .LOG, .log and .Log all match; a name that is just ".log" matches too.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".log") == 0;
}

std::string RealPath(const std::string& path)
{
    // realpath with a null buffer allocates the result, which is freed below. Failure gives an
    // empty string, which leadsIntoTheStore treats as outside.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out = resolved;
    ::free(resolved);
    return out;
}

bool IsWithin(const std::string& path, const std::string& folder)
{
    // The separator check stops /logs/USERS2 from counting as within /logs/USERS; a folder that
    // already ends in '/', such as the root, needs none.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && (folder.back() == '/' || path[folder.size()] == '/'));
}

class Walker {
public:
    explicit Walker(CollectedLogs& out) : out_(out) {}

    // Where links may lead: the store and each archived folder (which may itself be a
    // link the administrator made).
    void allow(const std::string& path)
    {
        const std::string real = RealPath(path);
        if (!real.empty())
            store_.push_back(real);
    }

    void walkRoot(const std::string& path, const QString& entryPrefix)
    {
        struct stat st {};
        // stat follows links, so an archived folder that is a link to a folder is walked.
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) // a store without this folder simply has none of its logs
                leaveOut(path, errno);
            return;
        }
        // If USERS and COMPUTERS lead to one folder, only the first is walked, under its own
        // prefix.
        if (!S_ISDIR(st.st_mode) || !visited_.insert({ st.st_dev, st.st_ino }).second)
            return;
        walk(path, entryPrefix);
    }

private:
    void leaveOut(const std::string& path, int err)
    {
        out_.leftOut.append({ QFile::decodeName(QByteArray::fromStdString(path)), ErrnoText(err) });
    }

    void walk(const std::string& path, const QString& entryPrefix)
    {
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            leaveOut(path, errno);
            return;
        }
        struct Found {
            std::string name;
            struct stat st;
        };
        std::vector<Found> files;
        std::vector<Found> folders;
        // readdir reports an error only through errno with a null return, so errno is cleared
        // before the loop and after each entry.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st {};
            // Follows the link, so an entry is classed by what it leads to.
            if (::fstatat(::dirfd(dir), name.c_str(), &st, 0) != 0) {
                // A dangling link, or a file gone since the listing.
                if (IsLogName(name))
                    leaveOut(path + '/' + name, errno);
                errno = 0;
                continue;
            }
            struct stat linkStat {};
            // Only links to a folder or a .log file are checked; other links are ignored further
            // down like any other file.
            if (::fstatat(::dirfd(dir), name.c_str(), &linkStat, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(linkStat.st_mode) && (S_ISDIR(st.st_mode) || IsLogName(name))
                && !leadsIntoTheStore(path + '/' + name)) {
                out_.leftOut.append({ QFile::decodeName(QByteArray::fromStdString(path + '/' + name)),
                                      QStringLiteral("link to a file outside the log store") });
                errno = 0;
                continue;
            }
            if (S_ISDIR(st.st_mode))
                folders.push_back({ name, st });
            else if (IsLogName(name))
                files.push_back({ name, st });
            errno = 0;
        }
        // Saved before closedir can change errno.
        const int listError = errno;
        ::closedir(dir);
        if (listError)
            leaveOut(path, listError);

        // Byte order by name gives a fixed entry order, whatever order the directory lists them
        // in.
        const auto byName = [](const Found& a, const Found& b) { return a.name < b.name; };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        for (const Found& file : files) {
            const std::string filePath = path + '/' + file.name;
            // A device or pipe named .LOG would block or never end.
            if (!S_ISREG(file.st.st_mode)) {
                out_.leftOut.append({ QFile::decodeName(QByteArray::fromStdString(filePath)),
                                      QStringLiteral("not a regular file") });
                continue;
            }
            LogSource log;
            log.path = filePath;
            log.entryName = entryPrefix + QFile::decodeName(QByteArray::fromStdString(file.name));
            // The size at listing time; the pipeline reads no further than this.
            log.size = std::uint64_t(file.st.st_size);
            log.modified = std::int64_t(file.st.st_mtime);
            out_.logs.push_back(std::move(log));
        }
        for (const Found& folder : folders) {
            // Skips a folder already walked, which also stops loops made by links to a parent
            // folder.
            if (!visited_.insert({ folder.st.st_dev, folder.st.st_ino }).second)
                continue;
            walk(path + '/' + folder.name,
                 entryPrefix + QFile::decodeName(QByteArray::fromStdString(folder.name)) + u'/');
        }
    }

    bool leadsIntoTheStore(const std::string& link) const
    {
        const std::string target = RealPath(link);
        return !target.empty()
            && std::any_of(store_.begin(), store_.end(),
                           [&](const std::string& folder) { return IsWithin(target, folder); });
    }

    CollectedLogs& out_;
    std::vector<std::string> store_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

CollectedLogs CollectLogs(const QString& logRoot, const QStringList& folders)
{
    CollectedLogs out;
    Walker walker(out);
    std::string root = QFile::encodeName(logRoot).toStdString();
    // Trailing slashes are dropped, but a lone "/" is kept, so joined paths have exactly one
    // separator.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Every allowed folder is added before any walk, since the link checks need the whole list.
    walker.allow(root);
    for (const QString& folder : folders)
        walker.allow(root + '/' + QFile::encodeName(folder).toStdString());
    for (const QString& folder : folders)
        walker.walkRoot(root + '/' + QFile::encodeName(folder).toStdString(), folder + u'/');

    std::set<QByteArray> storedNames;
    std::vector<LogSource> kept;
    kept.reserve(out.logs.size());
    for (LogSource& log : out.logs) {
        log.stored = StoredEntryName(log.entryName);
        // The first log in walk order keeps its stored name; a later log with the same stored
        // bytes is left out, so no two entries share a name.
        if (!storedNames.insert(log.stored.name).second) {
            out.leftOut.append({ QFile::decodeName(QByteArray::fromStdString(log.path)),
                                 QStringLiteral("another log has the same name in the archive") });
            continue;
        }
        kept.push_back(std::move(log));
    }
    out.logs = std::move(kept);
    return out;
}

} // namespace LogArchive
