// The desktop folder and the launcher that starts a program from it. Here the desktop
// is the XDG desktop directory and the link file a freedesktop desktop entry carrying
// what a shell link carries: target, working folder, description, icon, start state.

#include "shared/Error.h"
#include "shared/Utils.h"

#include "platform/result_codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Utils {
namespace {

constexpr std::uint16_t kAttributeReadOnly = 0x01;
constexpr ResultCode kWin32PathNotFound = 3;
constexpr ResultCode kWin32DiskFull = 112;

// Launchers must be executable before desktops agree to start them.
constexpr mode_t kWritableLauncher = 0755;
constexpr mode_t kReadOnlyLauncher = 0555;
constexpr mode_t kWritableFile = 0644;

ResultCode SaveFailure(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return platform::HResultFromWin32(platform::win32::kAccessDenied);
    case ENOENT:
    case ENOTDIR:
        return platform::HResultFromWin32(kWin32PathNotFound);
    case ENOSPC:
    case EDQUOT:
        return platform::HResultFromWin32(kWin32DiskFull);
    default:
        return platform::hresult::kFail;
    }
}

// A value of type string: backslash, line breaks and tabs escaped, and a leading blank.
QString EscapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == u'\n')
            out += QStringLiteral("\\n");
        else if (ch == u'\r')
            out += QStringLiteral("\\r");
        else if (ch == u'\t')
            out += QStringLiteral("\\t");
        else if (ch == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += ch;
    }
    return out;
}

// The program as the one argument of Exec: quoted when it holds a reserved character,
// with '"', '`', '$' and '\' escaped inside the quotes and '%' doubled (field codes);
// the string escapes come on top.
QString ExecValue(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = program.isEmpty();
    for (const QChar ch : program)
        quote = quote || reserved.contains(ch);
    QString argument;
    if (quote) {
        argument += u'"';
        for (const QChar ch : program) {
            if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
                argument += u'\\';
            argument += ch;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    argument.replace(u'%', QStringLiteral("%%"));
    return EscapeValue(argument);
}

QByteArray DesktopEntry(const QString& target, const QStringList& arguments, const QString& workingFolder,
                        const QString& description, const QString& iconFile, int iconIndex,
                        std::uint16_t showCommand)
{
    const QString name = description.isEmpty() ? QFileInfo(target).fileName() : description;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(name) + u'\n';
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + EscapeValue(description) + u'\n';
    text += QStringLiteral("Exec=") + ExecValue(target);
    for (const QString& argument : arguments)
        text += u' ' + ExecValue(argument);
    text += u'\n';
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + EscapeValue(workingFolder) + u'\n';
    if (!iconFile.isEmpty()) {
        text += QStringLiteral("Icon=") + EscapeValue(iconFile) + u'\n';
        text += QStringLiteral("X-Vesk-IconIndex=") + QString::number(iconIndex) + u'\n';
    }
    // The window state the program starts in: 1 normal, 2 minimized, 3 maximized.
    text += QStringLiteral("X-Vesk-ShowCommand=") + QString::number(showCommand) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

// Written beside the link file and renamed over it, so that a failed save leaves any
// previous launcher whole. Returns 0 or an errno.
int SaveReplacing(const QByteArray& path, const QByteArray& content)
{
    QByteArray pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    qsizetype done = 0;
    while (!err && done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, std::size_t(content.size() - done));
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += n;
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(pattern.constData(), path.constData()) != 0)
        err = errno;
    if (err)
        ::unlink(pattern.constData());
    return err;
}

} // namespace

QString DesktopFolder()
{
    // Qt reads XDG_DESKTOP_DIR from user-dirs.dirs under $XDG_CONFIG_HOME (else
    // ~/.config), resolving $HOME, and falls back to ~/Desktop.
    // Without a home there is no desktop to trust (Qt would answer /Desktop).
    if (qEnvironmentVariableIsEmpty("HOME"))
        throw Vesk::Error(QStringLiteral("SHGetPathFromIDList failed : invalid pidl"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || folder == QStringLiteral("/"))
        throw Vesk::Error(QStringLiteral("SHGetPathFromIDList failed : invalid pidl"));
    return folder;
}

ResultCode CreateShortcut(const QString& linkFile, const QString& target,
                          const QString& workingFolder, const QString& description,
                          const QString& iconFile, int iconIndex, std::uint16_t showCommand,
                          std::uint16_t attributes, const QStringList& arguments)
{
    const QByteArray path = QFile::encodeName(linkFile);
    struct stat st {};
    // A read-only launcher is made writable first so that it can be replaced.
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(path.constData(), kWritableFile);

    const int err = SaveReplacing(path, DesktopEntry(target, arguments, workingFolder, description, iconFile,
                                                     iconIndex, showCommand));

    // The attributes are applied whatever the save gave, as the shell does.
    ::chmod(path.constData(), (attributes & kAttributeReadOnly) ? kReadOnlyLauncher : kWritableLauncher);
    return err ? SaveFailure(err) : 0;
}

} // namespace Utils
