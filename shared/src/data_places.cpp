#include "shared/DataPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataPlaces {
namespace {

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

QString InvokedProgram(const QString& argv0, const QString& searchPath, const QString& currentFolder)
{
    if (argv0.contains(u'/'))
        return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argv0));
    if (argv0.isEmpty())
        return {};
    const QString folder = FoundInSearchPath(argv0, searchPath, currentFolder);
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder + u'/' + argv0);
}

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

Surroundings FromProcess(const QString& argv0, const QString& storeOption)
{
    Surroundings around;
    around.invokedProgram = InvokedProgram(argv0, qEnvironmentVariable("PATH"), QDir::currentPath());
    around.programFolders = ProgramFolders(around.invokedProgram, QCoreApplication::applicationFilePath());
    if (!storeOption.isEmpty())
        around.storeOption = QDir::current().absoluteFilePath(storeOption);
    around.storeVariable = qEnvironmentVariable(kStoreVariable);
    // $XDG_CONFIG_HOME, else ~/.config
    around.userConfigFolder =
        AsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vesk"));
    around.systemConfigFolder = QStringLiteral("/etc/vesk/");
    return around;
}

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

QString LogRootSetting(const QString& configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QByteArray key = "LogRoot=";
    QString value;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(key))
            value = QString::fromUtf8(line.mid(key.size()));
    }
    if (value.isEmpty())
        return {};
    return AsFolder(QFileInfo(configFile).absoluteDir().absoluteFilePath(value));
}

Found FindLogStore(const Surroundings& around)
{
    Found result;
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
    if (!around.storeOption.isEmpty()
        && tryFolder(around.storeOption, QStringLiteral("--store ") + around.storeOption))
        return result;
    if (!around.storeVariable.isEmpty()
        && tryFolder(around.storeVariable, QLatin1String(kStoreVariable) + u'=' + around.storeVariable))
        return result;
    for (const QString& configFolder : {around.userConfigFolder, around.systemConfigFolder}) {
        if (configFolder.isEmpty())
            continue;
        const QString configFile = configFolder + QLatin1String(kConsoleConfigName);
        const QString root = LogRootSetting(configFile);
        if (root.isEmpty()) {
            result.looked << configFile;
        } else if (tryFolder(root, root + QStringLiteral(" (") + configFile + u')')) {
            return result;
        }
    }
    return result;
}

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
    for (const QString& place : looked)
        text += QStringLiteral("\n  ") + place;
    text += french ? QStringLiteral("\nIndiquez-le avec --store DOSSIER, VESK_LOG_ROOT ou LogRoot= dans "
                                    "VeskJournal.conf.")
                   : QStringLiteral("\nName it with --store FOLDER, VESK_LOG_ROOT or LogRoot= in VeskJournal.conf.");
    return text;
}

} // namespace DataPlaces
