// Where the desktop is: XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop; never with a
// trailing separator; the shell's error text when there is no usable path.

#include "shared/Error.h"
#include "shared/Utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets HOME and XDG_CONFIG_HOME for one test and puts them back afterwards.
class Environment {
public:
    // Captures HOME and XDG_CONFIG_HOME at construction. Whether XDG_CONFIG_HOME was set is kept
    // apart, because an unset variable and an empty one both read as an empty QByteArray.
    Environment() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")),
        hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {}
    ~Environment()
    {
        qputenv("HOME", home_);
        // Puts back the unset state as well, so a case that sets or unsets XDG_CONFIG_HOME does
        // not leak into the next one.
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", config_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QByteArray home_;
    QByteArray config_;
    bool hadConfig_;
};

void WriteUserDirs(const QString& configFolder, const QByteArray& lines)
{
    // The configuration folder is created first, since the file goes inside it; the leading
    // comment line must be skipped by the reader.
    QDir().mkpath(configFolder);
    QFile file(configFolder + "/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# written by xdg-user-dirs-update\n" + lines);
}

} // namespace

TEST(DesktopFolder, FollowsTheUserDirsFileWithoutTrailingSeparator)
{
    struct Case {
        const char* name;
        bool configHomeSet;             // XDG_CONFIG_HOME points to <tmp>/cfg
        QByteArray userDirs;            // empty: no user-dirs.dirs at all
        QString expected;               // %H stands for HOME
    };
    // $HOME in an entry expands to the test's home, and a trailing slash is dropped even when the
    // result is the home itself. A missing file, or one without XDG_DESKTOP_DIR, falls back to
    // HOME/Desktop.
    const Case cases[] = {
        { "home-relative entry", true,
          "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "%H/Bureau" },
        { "absolute entry with trailing slash", true, "XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk" },
        { "desktop is the home itself", true, "XDG_DESKTOP_DIR=\"$HOME/\"\n", "%H" },
        { "~/.config when XDG_CONFIG_HOME is unset", false, "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n",
          "%H/Escritorio" },
        { "no user-dirs.dirs", true, {}, "%H/Desktop" },
        { "user-dirs.dirs without the desktop", true, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "%H/Desktop" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment;
        QTemporaryDir dir;
        const QString home = dir.path() + "/home";
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        // With XDG_CONFIG_HOME unset, user-dirs.dirs is looked for under HOME/.config, so the file
        // is written there instead.
        const QString config = c.configHomeSet ? dir.path() + "/cfg" : home + "/.config";
        if (c.configHomeSet)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (!c.userDirs.isEmpty())
            WriteUserDirs(config, c.userDirs);

        QString expected = c.expected;
        // %H is filled in only here because every row gets a fresh temporary home.
        expected.replace("%H", home);
        const QString folder = Utils::DesktopFolder();
        EXPECT_EQ(folder, expected);
        EXPECT_FALSE(folder.endsWith(u'/'));
    }
}

TEST(DesktopFolder, NoHomeRaisesTheShellsError)
{
    Environment environment;
    // HOME is set but empty rather than unset, and with XDG_CONFIG_HOME gone there is no path to
    // build from, so DesktopFolder must throw.
    qputenv("HOME", "");
    qunsetenv("XDG_CONFIG_HOME");
    try {
        Utils::DesktopFolder();
        FAIL() << "no error raised";
    } catch (const Vesk::Error& error) {
        EXPECT_EQ(error.message(), "SHGetPathFromIDList failed : invalid pidl");
    }
}
