#pragma once
// A log file held open for reading by offset. Only regular files are opened, and the open
// itself never waits: a named pipe, a socket, a device or a folder named .LOG is refused.

#include "viewer/LineNumber.h"

#include <QString>
#include <memory>

class LogFile {
public:
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Null with a reason in *error when the path is not a regular file that can be read.
    static std::shared_ptr<LogFile> open(const QString& path, QString* error = nullptr);

    const QString& path() const { return path_; }
    // The size now; -1 when it cannot be told.
    qint64 size() const;
    // The last modification time in nanoseconds; -1 when it cannot be told.
    qint64 modified() const;
    // Reads up to `length` bytes at `at`; fewer at the end of the file, -1 on a read error.
    // Safe from several threads at once.
    qint64 read(FileOffset at, char* into, qint64 length) const;

    enum class OnDisk { Same, Replaced, Missing };
    // Whether the path still names the file held open.
    OnDisk checkPath() const;

private:
    LogFile(QString path, int fd, quint64 device, quint64 inode);
    QString path_;
    int fd_;
    quint64 device_, inode_;
};
