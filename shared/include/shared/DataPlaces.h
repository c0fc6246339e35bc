#pragma once

// Where an installed program finds its data. The log store and VeskPasswords.cfg are
// beside the program when they are there; a program installed in /usr/bin has them
// elsewhere, so further places are looked at in a fixed order:
//   log store:          beside the program, --store DIR, VESK_LOG_ROOT, LogRoot= in
//                       $XDG_CONFIG_HOME/vesk/VeskJournal.conf, then /etc/vesk/VeskJournal.conf
//   VeskPasswords.cfg:  beside the program, $XDG_CONFIG_HOME/vesk/, then /etc/vesk/
// "Beside the program" is first the folder of the program as invoked (a link to it
// placed in a store finds that store), then the folder of the file it leads to (a link
// in /usr/local/bin to a build finds the store beside the build).
// The rules are plain functions of the Surroundings, so that tests set every place.

#include <QString>
#include <QStringList>

namespace DataPlaces {

// What the rules look at, gathered once at start.
struct Surroundings {
    QString invokedProgram;     // the program file as invoked, made absolute, links not followed
    QStringList programFolders; // each ends with '/'; the invoked one first, no repeats
    QString storeOption;        // --store DIR; empty when not given
    QString storeVariable;      // VESK_LOG_ROOT; empty when not set
    QString userConfigFolder;   // $XDG_CONFIG_HOME/vesk/ (~/.config/vesk/ by default)
    QString systemConfigFolder; // /etc/vesk/
    bool french = false;        // the language of the notes in Found::looked
};

struct Found {
    QString place;      // the store folder (ending with '/') or the file; empty: not found
    QStringList looked; // every place looked at, in order, with the rule that named it
    bool besideProgram = false; // found in one of the program folders
    bool found() const { return !place.isEmpty(); }
};

inline constexpr char kStoreVariable[] = "VESK_LOG_ROOT";
inline constexpr char kConsoleConfigName[] = "VeskJournal.conf";
inline constexpr char kPasswordConfigName[] = "VeskPasswords.cfg";

// argv[0] made absolute: looked up in searchPath (PATH) when it has no '/', as the shell
// did; links are not followed. Empty when it cannot be found.
QString InvokedProgram(const QString& argv0, const QString& searchPath, const QString& currentFolder);
// The folder of the invoked program, then that of realExecutable when it differs.
QStringList ProgramFolders(const QString& invokedProgram, const QString& realExecutable);
// A path of the file system made absolute against a folder. Unlike Qt's path functions, a
// leading ':' is part of a name here, never one of Qt's resources.
QString OnDisk(const QString& folder, const QString& path);
// The surroundings of this process; call after the application object exists.
Surroundings FromProcess(const QString& argv0, const QString& storeOption);

// A folder holds a log store when one of USERS, COMPUTERS, THIN-CLIENTS or BACKUP is in it.
bool HoldsLogStore(const QString& folder);
// The last LogRoot= line of a configuration file ("LogRoot = /srv/vesk" too), a
// relative path taken from the file's folder, read as ConfigText reads.
struct LogRootLine {
    QString root;   // the folder, ending with '/'; empty when the file gives none
    int line = 0;   // the line it came from, from 1
    QString note;   // why the file gave none, or that lines were left out
};
LogRootLine ReadLogRootSetting(const QString& configFile, bool french);
// The root alone.
QString LogRootSetting(const QString& configFile);

// Why --store cannot be used: the folder does not exist or holds no store. Empty
// when it can, or when no --store was given. The store is then never looked for
// elsewhere: the user named it.
QString StoreOptionProblem(const Surroundings& around);

Found FindLogStore(const Surroundings& around);
Found FindPasswordConfig(const Surroundings& around);

// The console's message when no store was found, naming every place looked at.
QString StoreNotFoundText(const QStringList& looked, bool french);

} // namespace DataPlaces
