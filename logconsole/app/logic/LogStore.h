#pragma once

// The log store below LogRoot: one NAME.LOG file per user, computer and thin
// client in a folder per category. The console only lists and reads it.

#include <QString>
#include <QStringList>

#include <array>

namespace LogStore {

enum class LogCategory { Computers, Users, ThinClients };

constexpr std::array<LogCategory, 3> kRefreshOrder{LogCategory::Computers, LogCategory::Users,
                                                   LogCategory::ThinClients};

// "COMPUTERS", "USERS", "THIN-CLIENTS".
QString FolderName(LogCategory category);

// The category's name as the tree's branch shows it, in the user's language.
QString CategoryCaption(LogCategory category, bool french);

// The extension the store's files are named with; matched in any case.
inline constexpr char kLogExtension[] = ".LOG";

struct FolderListing {
    // False when the category folder is missing (or not a folder): the branch
    // then stays empty and nothing else happens, no hourglass included.
    bool folderExists = false;
    // Entry names without the extension, in the order the system lists them.
    QStringList names;
};

// Every entry of the folder whose name ends with ".LOG" in any case: files,
// folders, links and hidden entries alike; a folder that cannot be listed
// gives no names.
FolderListing ListFolder(const QString& folderPath);

// The name without its ".LOG" when it ends with it in any case.
bool HasLogExtension(const char* name, std::size_t length);

// LogRoot + folder + "/" + name + ".LOG": the path shown to the user.
QString LogFilePath(const QString& logRoot, LogCategory category, const QString& name);

// The file that holds an entry's log on a file system whose names are
// case-sensitive: NAME.LOG if it exists, otherwise NAME with ".log", ".Log" …
// in any case; LogFilePath when none exists.
QString ResolveLogFile(const QString& logRoot, LogCategory category, const QString& name);

// Why a log cannot be opened when its name is not that of a file (a folder, a named pipe, a
// socket, a device), in the user's language; empty for a file or a name that is not there.
QString NotAFileReason(const QString& path, bool french);

} // namespace LogStore
