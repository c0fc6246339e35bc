#include "archive_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogArchive {
namespace {

std::string Encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

// A name that lstat finds is taken (a dangling link too). Any other answer is left to
// the rename, which never replaces and says what went wrong.
bool Taken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Read and write for the owner, read for the group (the other administrators); nothing
// for everyone else: the logs tell who worked where and when. A stricter umask still
// applies; it is read without changing it.
mode_t NewFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 0640 & ~mask;
}

constexpr int kMostAttempts = 100000;

// rename() would replace a file of the same name; this never does.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

QString NumberedArchiveName(const QString& baseName, int attempt)
{
    return attempt <= 1 ? baseName + QStringLiteral(".ZIP")
                        : QStringLiteral("%1_%2.ZIP").arg(baseName).arg(attempt);
}

QString FirstFreeArchiveName(const QString& folder, const QString& baseName)
{
    for (int attempt = 1; attempt < kMostAttempts; ++attempt) {
        const QString name = NumberedArchiveName(baseName, attempt);
        if (!Taken(Encoded(folder + name)))
            return name;
    }
    return NumberedArchiveName(baseName, kMostAttempts);
}

ArchiveFile::~ArchiveFile() { discard(); }

int ArchiveFile::create(const QString& folder, const QString& baseName)
{
    folder_ = Encoded(folder);
    // Not ending with .ZIP: nobody takes a half-written file for an archive.
    std::string pattern = folder_ + Encoded(baseName) + ".ZIP.XXXXXX.part";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd_ < 0)
        return errno;
    temporary_ = name.data();
    if (::fchmod(fd_, NewFileMode()) != 0)
        return errno;
    return 0;
}

int ArchiveFile::publish(const QString& baseName, const std::function<int(const QString&)>& prepare)
{
    for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
        const QString name = NumberedArchiveName(baseName, attempt);
        const std::string target = folder_ + Encoded(name);
        if (Taken(target))
            continue;
        if (const int err = prepare(name))
            return err;
        const int err = RenameNoReplace(temporary_, target);
        if (err == EEXIST)
            continue; // taken meanwhile by another run
        if (err)
            return err;
        final_ = target;
        published_ = QFile::decodeName(QByteArray::fromStdString(target));
        temporary_.clear();
        return 0;
    }
    return EEXIST;
}

int ArchiveFile::close()
{
    if (fd_ < 0)
        return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) {
        const int err = errno;
        discard();
        return err;
    }
    final_.clear(); // kept from now on
    return 0;
}

void ArchiveFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    if (!final_.empty())
        ::unlink(final_.c_str());
    temporary_.clear();
    final_.clear();
    published_.clear();
}

} // namespace LogArchive
