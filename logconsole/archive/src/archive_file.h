#pragma once

#include <QString>

#include <functional>
#include <string>

namespace LogArchive {

// The archive under construction: a temporary file in the BACKUP folder that gets its
// final name only once complete, and never takes the place of an existing file.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile(); // removes a file that was not published
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Creates the temporary file in folder (ending with '/'); returns 0 or an errno.
    int create(const QString& folder, const QString& baseName);
    int fd() const { return fd_; }

    // Gives the file the first free of baseName.ZIP, baseName_2.ZIP ... in its folder,
    // without replacing anything. prepare(name) runs before each try, to make the file
    // match that name and reach the disk; it returns 0 or an errno. Returns 0 or an errno.
    int publish(const QString& baseName, const std::function<int(const QString&)>& prepare);
    // Closes the file; a failure unpublishes it. Returns 0 or an errno.
    int close();
    QString publishedPath() const { return published_; }

private:
    void discard();

    std::string folder_;
    std::string temporary_;
    std::string final_;
    int fd_ = -1;
    QString published_;
};

// "name.ZIP" for the first attempt, then "name_2.ZIP", "name_3.ZIP" ...
QString NumberedArchiveName(const QString& baseName, int attempt);
// The first of those not present in folder, as things stand.
QString FirstFreeArchiveName(const QString& folder, const QString& baseName);

} // namespace LogArchive
