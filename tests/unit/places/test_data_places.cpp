// The order in which the programs look for the log store and VeskPasswords.cfg, over a
// folder tree that has every place: the invoked program's folder (a link), the real
// program's folder, --store, VESK_LOG_ROOT, the user's and the system's configuration.

#include "shared/ConfigText.h"
#include "shared/DataPlaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One folder tree per case, with every place the rules look at.
class Tree {
public:
    // Every place gets its folder, but none holds a store until makeStore. The option and the
    // variable point at empty folders, so each case finds only the stores it builds.
    Tree()
    {
        for (const char* folder : {"link", "real", "option", "variable", "home/vesk", "etc/vesk", "conf-store",
                                   "home/vesk/relative"})
            QDir(dir_.path()).mkpath(QLatin1String(folder));
        around.invokedProgram = at("link/VeskJournal");
        around.programFolders = {at("link/"), at("real/")};
        around.storeOption = at("option");
        around.storeVariable = at("variable");
        around.userConfigFolder = at("home/vesk/");
        around.systemConfigFolder = at("etc/vesk/");
    }

    // Joins with '/', so "link/" gives a folder path with its trailing slash, the form found
    // places are compared in. The invoked program's folder is listed before the real one's.
    QString at(const QString& relative) const { return dir_.path() + u'/' + relative; }
    // A store is a folder holding a category folder, USERS unless another is named.
    void makeStore(const QString& folder, const char* category = "USERS") const
    {
        ASSERT_TRUE(QDir(at(folder)).mkpath(QLatin1String(category)));
    }
    void write(const QString& relative, const QByteArray& content) const
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    DataPlaces::Surroundings around;

private:
    QTemporaryDir dir_;
};

TEST(Places, LogStoreIsTakenFromTheFirstRuleThatFindsOne)
{
    struct Case {
        const char* name;
        QStringList stores;   // folders that hold a store
        QByteArray userConf;  // content of home/vesk/VeskJournal.conf, none when empty
        QByteArray systemConf;
        const char* expected; // folder found, relative; nullptr: none
        bool besideProgram;
    };
    // The rules in order are the invoked program's folder, the real program's, --store,
    // VESK_LOG_ROOT, then LogRoot= in the user's and the system's configuration. The first folder
    // holding a store wins, and besideProgram tells whether it was a program folder.
    const Case cases[] = {
        {"beside the program as invoked (a link placed in the store)", {"link", "real", "option"}, {}, {},
         "link/", true},
        {"beside the file the link leads to (a link in /usr/local/bin to a build)", {"real", "option"}, {}, {},
         "real/", true},
        {"beside the program comes before --store", {"real", "option", "variable"}, {}, {}, "real/", true},
        {"--store", {"option", "variable"}, "LogRoot=../../conf-store\n", {}, "option/", false},
        // The folder the user named is the answer, store or not: no other place is taken.
        {"--store without a store ends the search", {"variable"}, {}, {}, nullptr, false},
        {"user's configuration, relative to its folder", {"conf-store"}, "# store\nLogRoot=../../conf-store\n",
         "LogRoot=" + QByteArray("/nowhere") + "\n", "conf-store/", false},
        {"the last LogRoot= counts", {"conf-store"}, "LogRoot=/nowhere\nLogRoot=relative\n", {}, nullptr, false},
        {"user's configuration without the key: the system's", {"conf-store"}, "Other=1\n",
         "  LogRoot=CONF\n", "conf-store/", false},
        {"a store made of BACKUP alone counts", {}, {}, {}, "link/", true},
        {"nowhere", {}, "LogRoot=/nowhere\n", {}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        for (const QString& store : c.stores)
            tree.makeStore(store);
        // --store is given only where the case is about it: a named folder without a
        // store ends the search.
        if (!c.stores.contains(QStringLiteral("option")) && !QByteArray(c.name).startsWith("--store"))
            tree.around.storeOption.clear();
        // No USERS folder is made here, only link/BACKUP, so link/ must count as a store by that
        // category alone.
        if (QByteArray(c.name).startsWith("a store made of BACKUP"))
            tree.makeStore(QStringLiteral("link"), "BACKUP");
        if (!c.userConf.isEmpty())
            tree.write(QStringLiteral("home/vesk/VeskJournal.conf"), c.userConf);
        QByteArray system = c.systemConf;
        // The system file needs an absolute path, known only once the temporary tree exists, so
        // CONF is swapped for it. The user file's "../../conf-store" is taken relative to
        // home/vesk/ and reaches the same folder.
        system.replace("CONF", tree.at(QStringLiteral("conf-store")).toUtf8());
        if (!system.isEmpty())
            tree.write(QStringLiteral("etc/vesk/VeskJournal.conf"), system);

        const DataPlaces::Found found = DataPlaces::FindLogStore(tree.around);
        if (c.expected) {
            EXPECT_EQ(found.place, tree.at(QLatin1String(c.expected)));
        } else {
            // A failure prints the place that was found anyway.
            EXPECT_FALSE(found.found()) << qPrintable(found.place);
        }
        EXPECT_EQ(found.besideProgram, c.besideProgram);
    }
}

TEST(Places, NotFoundNamesEveryPlaceInOrder)
{
    Tree tree;
    // With no --store and no store anywhere, every rule is tried and each leaves an entry in
    // looked.
    tree.around.storeOption.clear();
    tree.write(QStringLiteral("etc/vesk/VeskJournal.conf"), "# the store\nLogRoot=/srv/logs\n");
    const DataPlaces::Found found = DataPlaces::FindLogStore(tree.around);
    const auto at = [&tree](const QString& relative) { return tree.at(relative); };
    ASSERT_FALSE(found.found());
    // Each configuration file says which line named a folder, or why it named none.
    const QStringList expected = {
        at("link/"),
        at("real/"),
        "VESK_LOG_ROOT=" + at("variable"),
        at("home/vesk/VeskJournal.conf") + " (absent)",
        "/srv/logs/ (line 2 of " + at("etc/vesk/VeskJournal.conf") + ")",
    };
    EXPECT_EQ(found.looked, expected);
    for (const bool french : {false, true}) {
        // The message in either language must list every place tried, word for word.
        const QString text = DataPlaces::StoreNotFoundText(found.looked, french);
        for (const QString& place : expected)
            EXPECT_TRUE(text.contains(place)) << qPrintable(text);
    }
}

TEST(Places, PasswordConfigurationFollowsTheSameOrder)
{
    struct Case {
        const char* name;
        QStringList files; // folders holding a VeskPasswords.cfg
        const char* expected;
        bool besideProgram;
    };
    // The password configuration is looked for only in the two program folders and the two
    // configuration folders, not via --store or the variable. With no file the defaults apply and
    // all four places are listed.
    const Case cases[] = {
        {"beside the program as invoked", {"link/", "real/", "home/vesk/", "etc/vesk/"}, "link/", true},
        {"beside the real program", {"real/", "home/vesk/"}, "real/", true},
        {"the user's configuration folder", {"home/vesk/", "etc/vesk/"}, "home/vesk/", false},
        {"the system's", {"etc/vesk/"}, "etc/vesk/", false},
        {"none: the defaults", {}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree tree;
        for (const QString& folder : c.files)
            tree.write(folder + "VeskPasswords.cfg", "LDAPPath=OU=Staff\n");
        const DataPlaces::Found found = DataPlaces::FindPasswordConfig(tree.around);
        EXPECT_EQ(found.place,
                  c.expected ? tree.at(QLatin1String(c.expected) + QStringLiteral("VeskPasswords.cfg")) : QString());
        EXPECT_EQ(found.besideProgram, c.besideProgram);
        if (!c.expected) {
            EXPECT_EQ(found.looked.size(), 4);
        }
    }
    // A folder named like the file is not the file.
    const Tree tree;
    ASSERT_TRUE(QDir(tree.at("link")).mkpath("VeskPasswords.cfg"));
    EXPECT_FALSE(DataPlaces::FindPasswordConfig(tree.around).found());
}

TEST(ProgramFolders, AsInvokedThenTheRealOne)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin";
    const QString build = dir.path() + "/build";
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(build));
    QFile program(build + "/VeskJournal");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // The target gets owner execute permission, as a program found on PATH has.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(build + "/VeskJournal", bin + "/VeskJournal"));

    // A bare name is found on PATH as the shell found it, the link not followed.
    const QString searchPath = "/nonexistent:" + bin + ":" + build;
    // PATH entries are tried in order, and /nonexistent is skipped. The answer is the link in
    // bin/, not the build it leads to, and a name found nowhere gives an empty string.
    EXPECT_EQ(DataPlaces::InvokedProgram("VeskJournal", searchPath, "/"), bin + "/VeskJournal");
    EXPECT_EQ(DataPlaces::InvokedProgram("VeskJournal", "/nonexistent", "/"), QString());
    // A name with a slash is taken relative to the given working folder and cleaned, so
    // ../bin/VeskJournal from build/ gives bin/VeskJournal.
    EXPECT_EQ(DataPlaces::InvokedProgram("./VeskJournal", searchPath, build), build + "/VeskJournal");
    EXPECT_EQ(DataPlaces::InvokedProgram("../bin/VeskJournal", searchPath, build), bin + "/VeskJournal");

    // The invoked folder comes first, then the real one, each ending in '/'. A folder is listed
    // once, and an empty invoked path leaves only the real folder.
    EXPECT_EQ(DataPlaces::ProgramFolders(bin + "/VeskJournal", build + "/VeskJournal"),
              (QStringList{bin + "/", build + "/"}));
    EXPECT_EQ(DataPlaces::ProgramFolders(build + "/VeskJournal", build + "/VeskJournal"), QStringList{build + "/"});
    EXPECT_EQ(DataPlaces::ProgramFolders(QString(), build + "/VeskJournal"), QStringList{build + "/"});
}

TEST(LogRootSetting, ReadsTheLastKeyAndIgnoresTheRest)
{
    QTemporaryDir dir;
    const QString conf = dir.path() + "/VeskJournal.conf";
    const struct {
        QByteArray content;
        QString expected;
    } cases[] = {
        {"LogRoot=/srv/logs\n", "/srv/logs/"},
        {"  LogRoot=/srv/a  \r\nLogRoot=/srv/b\n", "/srv/b/"},
        {"LogRoot=logs\n", dir.path() + "/logs/"},
        // A leading colon is part of a folder's name, not Qt's resources.
        {"LogRoot=:logs\n", dir.path() + "/:logs/"},
        {"LogRoot=::::../logs\n", dir.path() + "/::::../logs/"},
        {"LogRoot=:/x/../logs\n", dir.path() + "/:/logs/"},
        // As Notepad writes it, and as people type it.
        {"\xEF\xBB\xBFLogRoot=/srv/vesk\r\n", "/srv/vesk/"},
        {"LogRoot = /srv/vesk\r\n", "/srv/vesk/"},
        {"LogRoot\t=\t/srv/caf\xC3\xA9\n", "/srv/caf\u00e9/"},
        {"LogRoot=/srv/caf\xE9\n", "/srv/caf\u00e9/"}, // the ANSI code page
        {"logroot=/srv/logs\n# LogRoot=/x\nLogRootX=/y\n", ""},
        {"LogRoot=\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.constData());
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EXPECT_EQ(DataPlaces::LogRootSetting(conf), c.expected);
    }
    // A missing file gives an empty folder, like a file without the key.
    EXPECT_EQ(DataPlaces::LogRootSetting(dir.path() + "/absent.conf"), QString());
}

TEST(LogRootSetting, SaysWhichLineCountedOrWhyNone)
{
    QTemporaryDir dir;
    const QString conf = dir.path() + "/VeskJournal.conf";
    const struct {
        QByteArray content; // null: no file
        int line;
        const char* english;
        const char* french;
    } cases[] = {
        {QByteArray(), 0, "absent", "absent"},
        {"# nothing\nOther=1\n", 0, "no LogRoot= line", "aucune ligne LogRoot="},
        {"LogRoot=\n", 0, "empty LogRoot= on line 1", "LogRoot= vide à la ligne 1"},
        {"\r\n# store\r\nLogRoot = /srv/a\r\n", 3, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        QFile::remove(conf);
        if (!c.content.isNull()) {
            QFile file(conf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        for (const bool french : {false, true}) {
            const DataPlaces::LogRootLine read = DataPlaces::ReadLogRootSetting(conf, french);
            EXPECT_EQ(read.line, c.line);
            EXPECT_EQ(read.note, QString::fromUtf8(french ? c.french : c.english));
        }
    }
}

TEST(StoreOption, ANamedFolderWithoutAStoreIsAnErrorNamingIt)
{
    Tree tree;
    // A store beside the program does not excuse a --store folder that fails, and an empty option
    // is no problem.
    tree.makeStore(QStringLiteral("link")); // a store beside the program does not excuse it
    tree.makeStore(QStringLiteral("variable"));
    struct Case {
        QString option;
        const char* problem; // nullptr: none
    };
    const Case cases[] = {
        {QString(), nullptr},
        {tree.at("variable"), nullptr},
        {tree.at("nonexistent"), "The folder given with --store does not exist : "},
        {tree.at("option"), "The folder given with --store holds no log store (USERS, COMPUTERS, THIN-CLIENTS) : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.option));
        tree.around.storeOption = c.option;
        const QString problem = DataPlaces::StoreOptionProblem(tree.around);
        if (!c.problem) {
            EXPECT_EQ(problem, QString());
            continue;
        }
        // The English message ends with the folder; the French one is only checked to end with " :
        // " and the folder.
        EXPECT_EQ(problem, QString::fromUtf8(c.problem) + c.option);
        tree.around.french = true;
        EXPECT_TRUE(DataPlaces::StoreOptionProblem(tree.around).endsWith(" : " + c.option));
        tree.around.french = false;
    }
}

TEST(ConfigText, ReadsMarkAndLineEndsAndStopsAtTheLimitOnAWholeLine)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/file.cfg";
    const auto write = [&path](const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // The mark is dropped, CRLF and LF both end a line, an empty line is kept, and a last line
    // without its break is still read.
    write("\xEF\xBB\xBF" "a=1\r\nb=2\n\nc=3");
    ConfigText::Lines read = ConfigText::Read(path);
    EXPECT_TRUE(read.opened);
    EXPECT_FALSE(read.truncated);
    EXPECT_EQ(read.lines, (QStringList{"a=1", "b=2", "", "c=3"}));

    // The limit falls inside "key=...": that line is left out whole, not cut.
    QByteArray big(ConfigText::kMaxBytes - 4, '#');
    big += "\nkey=value\n";
    write(big);
    read = ConfigText::Read(path);
    EXPECT_TRUE(read.truncated);
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_TRUE(read.lines.constFirst().startsWith('#'));

    // A missing file is not opened and gives no lines.
    read = ConfigText::Read(dir.path() + "/absent.cfg");
    EXPECT_FALSE(read.opened);
    EXPECT_TRUE(read.lines.isEmpty());
}

} // namespace
