/*
 * Maps log categories to their folders and captions, and finds log files on disk. ListFolder reads
 * a category folder with readdir and keeps each name ending in the log extension, minus the
 * extension. LogFilePath builds the expected path, and ResolveLogFile tries other letter cases of
 * the extension when that path is missing. NotAFileReason explains when a path exists but is not a
 * regular file.
 */
#include "LogStore.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace LogStore {

QString FolderName(LogCategory category)
{
    switch (category) {
    case LogCategory::Computers:
        return QStringLiteral("COMPUTERS");
    case LogCategory::Users:
        return QStringLiteral("USERS");
    case LogCategory::ThinClients:
        return QStringLiteral("THIN-CLIENTS");
    }
    return {};
}

QString CategoryCaption(LogCategory category, bool french)
{
    switch (category) {
    case LogCategory::Computers:
        return french ? QStringLiteral("Ordinateurs") : QStringLiteral("Computers");
    case LogCategory::Users:
        return french ? QStringLiteral("Utilisateurs") : QStringLiteral("Users");
    case LogCategory::ThinClients:
        return french ? QStringLiteral("Clients légers") : QStringLiteral("Thin client");
    }
    return {};
}

bool HasLogExtension(const char* name, std::size_t length)
{
    constexpr std::size_t extLength = sizeof(kLogExtension) - 1;
    // The length check comes first, so a name shorter than the extension never reads before its
    // start; strncasecmp then accepts any ASCII letter case of the extension.
    return length >= extLength && strncasecmp(name + length - extLength, kLogExtension, extLength) == 0;
}

FolderListing ListFolder(const QString& folderPath)
{
    FolderListing listing;
    // A link to a folder counts as the folder.
    if (!QFileInfo(folderPath).isDir())
        return listing;
    // folderExists stays true even if opendir fails next, which leaves names empty.
    listing.folderExists = true;

    // readdir rather than QDirIterator: a store holds up to some 100,000 logs
    // and the listing is most of a refresh's cost.
    DIR* dir = opendir(QFile::encodeName(folderPath).constData());
    if (!dir)
        return listing;
    constexpr std::size_t extLength = sizeof(kLogExtension) - 1;
    while (const dirent* entry = readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        // Names come back in readdir's order, unsorted; the extension's bytes are cut off before
        // the name is decoded.
        if (HasLogExtension(entry->d_name, length))
            listing.names.append(QFile::decodeName(QByteArray(entry->d_name, qsizetype(length - extLength))));
    }
    closedir(dir);
    return listing;
}

QString LogFilePath(const QString& logRoot, LogCategory category, const QString& name)
{
    return logRoot + FolderName(category) + QLatin1Char('/') + name + QLatin1String(kLogExtension);
}

QString ResolveLogFile(const QString& logRoot, LogCategory category, const QString& name)
{
    const QString shown = LogFilePath(logRoot, category, name);
    if (QFileInfo::exists(shown))
        return shown;
    // The eight spellings of the extension; the first one is the one above.
    const QString stem = shown.left(shown.size() - 3);
    // The last three characters are replaced by each case variant of LOG: bit i of mask lowers
    // letter i. Example: mask 5 (bits 0 and 2) gives "lOg"; mask 7 gives "log".
    for (int mask = 1; mask < 8; ++mask) {
        QString ext = QStringLiteral("LOG");
        for (int i = 0; i < 3; ++i) {
            if (mask & (1 << i))
                ext[i] = ext[i].toLower();
        }
        const QString candidate = stem + ext;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // When no spelling exists, the path as first built is returned.
    return shown;
}

QString NotAFileReason(const QString& path, bool french)
{
    struct stat st {};
    // Followed through links, as the open is.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return french ? QStringLiteral("C'est un dossier, pas un fichier.") : QStringLiteral("It is a folder, not a file.");
    if (S_ISFIFO(st.st_mode))
        return french ? QStringLiteral("C'est un tube nommé, pas un fichier.")
                      : QStringLiteral("It is a named pipe, not a file.");
    if (S_ISSOCK(st.st_mode))
        return french ? QStringLiteral("C'est une socket, pas un fichier.") : QStringLiteral("It is a socket, not a file.");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return french ? QStringLiteral("C'est un périphérique, pas un fichier.")
                      : QStringLiteral("It is a device, not a file.");
    return {};
}

} // namespace LogStore
