/*
 * Finds the console's log store and the password tool's configuration file. FromProcess gathers
 * the surroundings once: program folders, the --store value, the environment variable, and the
 * user and system configuration folders. FindLogStore then tries those places in a fixed order,
 * stopping at the first folder holding a store, and FindPasswordConfig does the same for a file.
 * Each place tried is recorded in looked, so StoreNotFoundText can list them. Folders are kept
 * with exactly one trailing '/'.
 */
#include "shared/DataPlaces.h"

#include "shared/ConfigText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace DataPlaces {
namespace {

// cleanPath drops trailing and doubled slashes, so one '/' is added back: "/a//b/" gives "/a/b/".
// An empty path becomes "/".
QString AsFolder(const QString& path)
{
    QString folder = QDir::cleanPath(path);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Where the shell found a bare program name.
QString FoundInSearchPath(const QString& name, const QString& searchPath, const QString& currentFolder)
{
    // Entries are tried in PATH order, and the first folder holding an executable regular file of
    // that name wins, as the shell would choose.
    for (const QString& entry : searchPath.split(u':')) {
        // An empty entry of PATH stands for the current folder.
        const QString folder = entry.isEmpty() ? currentFolder : entry;
        const QFileInfo candidate(QDir(folder).absoluteFilePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absolutePath();
    }
    return {};
}

} // namespace

// A name with a slash is a path, resolved against currentFolder: "bin/vesk" run from /home/u gives
// /home/u/bin/vesk. A bare name is looked up in PATH. An empty or unfound name gives an empty
// string.
QString InvokedProgram(const QString& argv0, const QString& searchPath, const QString& currentFolder)
{
    if (argv0.contains(u'/'))
        return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argv0));
    if (argv0.isEmpty())
        return {};
    const QString folder = FoundInSearchPath(argv0, searchPath, currentFolder);
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder + u'/' + argv0);
}

// The folder of the path as typed comes first, then that of the executable as Qt reports it,
// skipped when it is the same, so a store beside either is found.
QStringList ProgramFolders(const QString& invokedProgram, const QString& realExecutable)
{
    QStringList folders;
    if (!invokedProgram.isEmpty())
        folders << AsFolder(QFileInfo(invokedProgram).absolutePath());
    if (!realExecutable.isEmpty()) {
        const QString real = AsFolder(QFileInfo(realExecutable).absolutePath());
        if (!folders.contains(real))
            folders << real;
    }
    return folders;
}

// No cleaning here: OnDisk("/etc/vesk", "logs") gives "/etc/vesk/logs", and an absolute path is
// kept as it is.
QString OnDisk(const QString& folder, const QString& path)
{
    return path.startsWith(u'/') ? path : folder + u'/' + path;
}

Surroundings FromProcess(const QString& argv0, const QString& storeOption)
{
    Surroundings around;
    around.invokedProgram = InvokedProgram(argv0, qEnvironmentVariable("PATH"), QDir::currentPath());
    around.programFolders = ProgramFolders(around.invokedProgram, QCoreApplication::applicationFilePath());
    // Made absolute against the working folder at start, so a relative --store keeps meaning the
    // same folder later.
    if (!storeOption.isEmpty())
        around.storeOption = OnDisk(QDir::currentPath(), storeOption);
    around.storeVariable = qEnvironmentVariable(kStoreVariable);
    // $XDG_CONFIG_HOME, else ~/.config
    around.userConfigFolder =
        AsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vesk"));
    around.systemConfigFolder = QStringLiteral("/etc/vesk/");
    return around;
}

// Any one of the four subfolders is enough, BACKUP included.
bool HoldsLogStore(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    for (const char* name : {"USERS", "COMPUTERS", "THIN-CLIENTS", "BACKUP"}) {
        if (QFileInfo(dir.filePath(QLatin1String(name))).isDir())
            return true;
    }
    return false;
}

LogRootLine ReadLogRootSetting(const QString& configFile, bool french)
{
    LogRootLine result;
    const ConfigText::Lines read = ConfigText::Read(configFile);
    // An existing file that cannot be opened gets the reader's error; a missing one gets "absent"
    // in either language.
    if (!read.opened) {
        result.note = QFileInfo::exists(configFile)
                          ? (french ? QStringLiteral("illisible : ") : QStringLiteral("unreadable : ")) + read.error
                          : QStringLiteral("absent");
        return result;
    }
    // The key as written, blanks allowed around the equals sign.
    static const QRegularExpression setting(QStringLiteral("^LogRoot\\s*=\\s*(.*)$"));
    QString value;
    for (int i = 0; i < read.lines.size(); ++i) {
        const QRegularExpressionMatch match = setting.match(read.lines[i].trimmed());
        if (match.hasMatch()) {
            value = match.captured(1);
            result.line = i + 1;
        }
    }
    // The truncation note survives with a found root and is joined to the no-line note, but an
    // empty value replaces it.
    if (read.truncated)
        result.note = ConfigText::TruncatedText(french);
    if (result.line == 0) {
        const QString none = french ? QStringLiteral("aucune ligne LogRoot=") : QStringLiteral("no LogRoot= line");
        result.note = result.note.isEmpty() ? none : none + QStringLiteral(", ") + result.note;
        return result;
    }
    if (value.isEmpty()) {
        result.note = (french ? QStringLiteral("LogRoot= vide à la ligne %1") : QStringLiteral("empty LogRoot= on line %1"))
                          .arg(result.line);
        // Line is reset so that an empty value reads like no setting; root stays empty.
        result.line = 0;
        return result;
    }
    result.root = AsFolder(OnDisk(QFileInfo(configFile).absolutePath(), value));
    return result;
}

QString LogRootSetting(const QString& configFile)
{
    return ReadLogRootSetting(configFile, false).root;
}

QString StoreOptionProblem(const Surroundings& around)
{
    if (around.storeOption.isEmpty() || HoldsLogStore(around.storeOption))
        return {};
    const bool french = around.french;
    // isDir is false for a missing path and also for a plain file.
    if (!QFileInfo(around.storeOption).isDir())
        return (french ? QStringLiteral("Le dossier donné par --store n'existe pas : %1")
                       : QStringLiteral("The folder given with --store does not exist : %1"))
            .arg(around.storeOption);
    return (french ? QStringLiteral("Le dossier donné par --store ne contient pas de journaux (USERS, COMPUTERS, "
                                    "THIN-CLIENTS) : %1")
                   : QStringLiteral("The folder given with --store holds no log store (USERS, COMPUTERS, "
                                    "THIN-CLIENTS) : %1"))
        .arg(around.storeOption);
}

// Order: program folders, then --store, the environment variable, the user configuration and the
// system configuration. A store beside the program wins even over --store. place stays empty when
// nothing holds a store.
Found FindLogStore(const Surroundings& around)
{
    Found result;
    // The label is recorded before the test, so looked holds failed places and the found one
    // alike.
    const auto tryFolder = [&result](const QString& folder, const QString& looked) {
        result.looked << looked;
        if (HoldsLogStore(folder)) {
            result.place = AsFolder(folder);
            return true;
        }
        return false;
    };
    for (const QString& folder : around.programFolders) {
        if (tryFolder(folder, folder)) {
            result.besideProgram = true;
            return result;
        }
    }
    // Whether its folder holds a store or not, the search ends here.
    if (!around.storeOption.isEmpty()) {
        // A folder the user named and that holds no store ends the search (StoreOptionProblem).
        tryFolder(around.storeOption, QStringLiteral("--store ") + around.storeOption);
        return result;
    }
    // An empty variable is skipped without entering looked.
    if (!around.storeVariable.isEmpty()
        && tryFolder(around.storeVariable, QLatin1String(kStoreVariable) + u'=' + around.storeVariable))
        return result;
    for (const QString& configFolder : {around.userConfigFolder, around.systemConfigFolder}) {
        if (configFolder.isEmpty())
            continue;
        const QString configFile = configFolder + QLatin1String(kConsoleConfigName);
        const LogRootLine setting = ReadLogRootSetting(configFile, around.french);
        // A file with no usable root is listed with its note, such as "absent".
        if (setting.root.isEmpty()) {
            result.looked << configFile + QStringLiteral(" (") + setting.note + u')';
            continue;
        }
        const QString how = (around.french ? QStringLiteral("%1 (ligne %2 de %3%4)") : QStringLiteral("%1 (line %2 of %3%4)"))
                                .arg(setting.root, QString::number(setting.line), configFile,
                                     setting.note.isEmpty() ? QString() : QStringLiteral(", ") + setting.note);
        if (tryFolder(setting.root, how))
            return result;
    }
    return result;
}

// The first existing file wins, searching program folders, then the user folder, then the system
// folder. besideProgram is true when its index falls among the program folders.
Found FindPasswordConfig(const Surroundings& around)
{
    Found result;
    QStringList folders = around.programFolders;
    folders << around.userConfigFolder << around.systemConfigFolder;
    for (int i = 0; i < folders.size(); ++i) {
        if (folders[i].isEmpty())
            continue;
        const QString file = AsFolder(folders[i]) + QLatin1String(kPasswordConfigName);
        result.looked << file;
        if (QFileInfo(file).isFile()) {
            result.place = file;
            result.besideProgram = i < around.programFolders.size();
            break;
        }
    }
    return result;
}

QString StoreNotFoundText(const QStringList& looked, bool french)
{
    QString text = french ? QStringLiteral("Aucun dossier de journaux (USERS, COMPUTERS, THIN-CLIENTS) trouvé. "
                                           "Recherché dans :")
                          : QStringLiteral("No log store (USERS, COMPUTERS, THIN-CLIENTS) found. Looked in :");
    // One indented line per place, in the order tried.
    for (const QString& place : looked)
        text += QStringLiteral("\n  ") + place;
    text += french ? QStringLiteral("\nIndiquez-le avec --store DOSSIER, VESK_LOG_ROOT ou LogRoot= dans "
                                    "VeskJournal.conf.")
                   : QStringLiteral("\nName it with --store FOLDER, VESK_LOG_ROOT or LogRoot= in VeskJournal.conf.");
    return text;
}

} // namespace DataPlaces
