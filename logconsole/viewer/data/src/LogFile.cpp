/*
 * Wraps a read-only POSIX descriptor for a regular file, together with the device and inode it had
 * when opened. size and modified stat the open descriptor, so they follow the opened file even
 * after its path is renamed or removed. checkPath stats the path instead and compares device and
 * inode. Reads use pread at absolute offsets, so callers on several threads share no file
 * position.
 */
#include "viewer/LogFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LogFile::LogFile(QString path, int fd, quint64 device, quint64 inode)
    : path_(std::move(path)), fd_(fd), device_(device), inode_(inode)
{
}

// The descriptor is owned by this object and closed when it goes.
LogFile::~LogFile() { ::close(fd_); }

// error is written only on failure; a null error is allowed.
std::shared_ptr<LogFile> LogFile::open(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return std::shared_ptr<LogFile>();
    };
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer, for good.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // The file is checked through the descriptor, so the check applies to what was actually
    // opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    // Reads of a regular file never block on O_NONBLOCK, but clear it all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::shared_ptr<LogFile>(new LogFile(path, fd, quint64(st.st_dev), quint64(st.st_ino)));
}

qint64 LogFile::size() const
{
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 LogFile::modified() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    // Nanoseconds; -1 when fstat fails.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Returns the bytes read, fewer at end of file and -1 on an error. Interrupted reads are retried.
qint64 LogFile::read(FileOffset at, char* into, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, into + done, size_t(length - done), off_t(at.value + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

LogFile::OnDisk LogFile::checkPath() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) return OnDisk::Missing;
    // Same only when the path still names the opened file's device and inode.
    return quint64(st.st_dev) == device_ && quint64(st.st_ino) == inode_ ? OnDisk::Same : OnDisk::Replaced;
}
