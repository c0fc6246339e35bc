// The launcher file: what it carries, its file mode, and how it replaces an old one.

#include "shared/Utils.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// File attribute bits handed to CreateShortcut; of the two, only the read-only bit changes the
// resulting file mode in these cases.
constexpr std::uint16_t kArchive = 0x20;
constexpr std::uint16_t kReadOnly = 0x01;

// Reads the launcher as UTF-8 into pairs split at the first '='. Lines without '=', or starting
// with one, such as the group header, are skipped, and a file that cannot be opened gives an empty
// map.
QMap<QString, QString> Keys(const QString& path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

mode_t Mode(const QString& path)
{
    struct stat st {};
    // Masks to the permission, setuid, setgid and sticky bits so the file type stays out of the
    // comparison; a failed stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void ExpectValidDesktopEntry(const QString& path)
{
    // scripts/setup installs the validator: without it the case fails rather than passes unchecked.
    ASSERT_FALSE(QStringLiteral(DESKTOP_FILE_VALIDATE).isEmpty()) << "desktop-file-validate not found";
    QProcess validate;
    validate.start(QStringLiteral(DESKTOP_FILE_VALIDATE), { path });
    // Both waits use QProcess's default 30-second limit; a validator that does not start or finish
    // in time fails the case here.
    ASSERT_TRUE(validate.waitForStarted() && validate.waitForFinished()) << qPrintable(validate.errorString());
    // The validator's standard output is attached so a failure shows what it complained about.
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
}

} // namespace

TEST(CreateShortcut, TheConsolesLauncher)
{
    QTemporaryDir dir;
    const QString link = dir.path() + "/Vesk Log Sessions.desktop";
    // Arguments in order: link path, target, working folder, name, icon file, icon index, show
    // command and attributes. An empty icon file writes no Icon key, and the name is also written
    // as the Comment.
    const auto rc = Utils::CreateShortcut(link, "/opt/vesk/VeskJournal", "/opt/vesk/",
                                          "Vesk Log Sessions", QString(), 0, 2, kArchive);
    EXPECT_EQ(rc, 0u);
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is compared byte for byte, so key order, LF line ends and the final newline are all
    // fixed. The show command is carried in a vendor X- key.
    EXPECT_EQ(file.readAll(), "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=Vesk Log Sessions\n"
                              "Comment=Vesk Log Sessions\n"
                              "Exec=/opt/vesk/VeskJournal\n"
                              "Path=/opt/vesk/\n"
                              "X-Vesk-ShowCommand=2\n"
                              "Terminal=false\n");
    EXPECT_EQ(Mode(link), mode_t(0755)); // executable: desktops start only trusted launchers
    ExpectValidDesktopEntry(link);
}

// An installed console whose store is not beside it: the launcher names the store, each
// argument quoted on its own when it needs it.
TEST(CreateShortcut, ArgumentsFollowTheProgram)
{
    QTemporaryDir dir;
    const QString link = dir.path() + "/Vesk Log Sessions.desktop";
    // Each argument follows the program after a blank. Only the one holding a blank is quoted in
    // Exec, and Path is written unquoted.
    EXPECT_EQ(Utils::CreateShortcut(link, "/usr/bin/VeskJournal", "/srv/session logs/", "Vesk Log Sessions",
                                    QString(), 0, 2, kArchive, {"--store", "/srv/session logs/"}),
              0u);
    const auto keys = Keys(link);
    EXPECT_EQ(keys.value("Exec"), "/usr/bin/VeskJournal --store \"/srv/session logs/\"");
    EXPECT_EQ(keys.value("Path"), "/srv/session logs/");
    ExpectValidDesktopEntry(link);
}

TEST(CreateShortcut, CarriesEachSetting)
{
    struct Case {
        const char* name;
        QString target;
        QString iconFile;
        int iconIndex;
        std::uint16_t show;
        std::uint16_t attributes;
        QString exec;            // expected Exec value as written in the file
        QString icon;            // expected Icon, empty: no Icon key
        mode_t mode;
    };
    // Inside quotes Exec takes two levels of escaping. The launcher quoting puts a backslash
    // before each quote, dollar, backquote and backslash, and the file's value escaping then
    // doubles that backslash. So a quote is written as backslash, backslash, quote, and a
    // backslash as four backslashes. Outside quotes a '%' is only doubled.
    const Case cases[] = {
        { "empty icon file sets no icon whatever the index", "/opt/v/prog", "", 7, 1, kArchive,
          "/opt/v/prog", "", 0755 },
        { "icon file and index", "/opt/v/prog", "/opt/v/vesk.png", 3, 3, kArchive,
          "/opt/v/prog", "/opt/v/vesk.png", 0755 },
        { "read-only attribute leaves no write bit", "/opt/v/prog", "", 0, 2, kArchive | kReadOnly,
          "/opt/v/prog", "", 0555 },
        { "blank in the path is quoted", "/opt/Vesk Tools/prog", "", 0, 2, kArchive,
          "\"/opt/Vesk Tools/prog\"", "", 0755 },
        { "quote, dollar, backquote, backslash escaped in quotes", "/opt/a\"b$c`d\\e", "", 0, 2,
          kArchive, "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"", "", 0755 },
        { "percent doubled", "/opt/100%/prog", "", 0, 2, kArchive, "/opt/100%%/prog", "", 0755 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString link = dir.path() + "/launcher.desktop";
        // Each row writes into its own temporary folder, so no row replaces another's launcher.
        EXPECT_EQ(Utils::CreateShortcut(link, c.target, "/work/", "Vesk", c.iconFile, c.iconIndex,
                                        c.show, c.attributes),
                  0u);
        const auto keys = Keys(link);
        EXPECT_EQ(keys.value("Exec"), c.exec);
        // Icon and X-Vesk-IconIndex come together or not at all: an empty icon file drops both, as
        // the first row with index 7 shows.
        EXPECT_EQ(keys.contains("Icon"), !c.icon.isEmpty());
        EXPECT_EQ(keys.value("Icon"), c.icon);
        EXPECT_EQ(keys.contains("X-Vesk-IconIndex"), !c.icon.isEmpty());
        if (!c.icon.isEmpty()) {
            EXPECT_EQ(keys.value("X-Vesk-IconIndex"), QString::number(c.iconIndex));
        }
        EXPECT_EQ(keys.value("X-Vesk-ShowCommand"), QString::number(c.show));
        EXPECT_EQ(keys.value("Path"), "/work/");
        EXPECT_EQ(Mode(link), c.mode);
        ExpectValidDesktopEntry(link);
    }
}

TEST(CreateShortcut, ReplacesAnExistingReadOnlyLauncher)
{
    QTemporaryDir dir;
    const QString link = dir.path() + "/Vesk Log Sessions.desktop";
    // The first launcher is left at 0555, so the second call must replace a file it cannot open
    // for writing in place.
    ASSERT_EQ(Utils::CreateShortcut(link, "/old/prog", "/old/", "Old", QString(), 0, 1,
                                    kArchive | kReadOnly),
              0u);
    ASSERT_EQ(Mode(link), mode_t(0555));

    EXPECT_EQ(Utils::CreateShortcut(link, "/new/prog", "/new/", "New", QString(), 0, 2, kArchive), 0u);
    const auto keys = Keys(link);
    EXPECT_EQ(keys.value("Exec"), "/new/prog");
    EXPECT_EQ(keys.value("Name"), "New");
    EXPECT_EQ(keys.value("X-Vesk-ShowCommand"), "2");
    EXPECT_EQ(Mode(link), mode_t(0755));
    // Exactly one file may remain, hidden ones counted, so no temporary written during the
    // replacement is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

TEST(CreateShortcut, FolderMissingReturnsPathNotFound)
{
    QTemporaryDir dir;
    const QString link = dir.path() + "/no such folder/launcher.desktop";
    // The missing folder is not created. The code returned is the one the message table reads as
    // the path-not-found text, and no file is written.
    EXPECT_EQ(Utils::CreateShortcut(link, "/opt/v/prog", "/opt/v/", "Vesk", QString(), 0, 2, kArchive),
              0x80070003u);
    EXPECT_FALSE(QFile::exists(link));
}
