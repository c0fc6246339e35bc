// The order in which the programs look for the log store and VeskPasswords.cfg, over a
// folder tree that has every place: the invoked program's folder (a link), the real
// program's folder, --store, VESK_LOG_ROOT, the user's and the system's configuration.

#include "shared/DataPlaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One folder tree per case, with every place the rules look at.
class Tree {
public:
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

    QString at(const QString& relative) const { return dir_.path() + u'/' + relative; }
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
    const Case cases[] = {
        {"beside the program as invoked (a link placed in the store)", {"link", "real", "option"}, {}, {},
         "link/", true},
        {"beside the file the link leads to (a link in /usr/local/bin to a build)", {"real", "option"}, {}, {},
         "real/", true},
        {"beside the program comes before --store", {"real", "option", "variable"}, {}, {}, "real/", true},
        {"--store", {"option", "variable"}, "LogRoot=../../conf-store\n", {}, "option/", false},
        {"--store without a store goes on to VESK_LOG_ROOT", {"variable"}, {}, {}, "variable/", false},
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
        const Tree tree;
        for (const QString& store : c.stores)
            tree.makeStore(store);
        if (QByteArray(c.name).startsWith("a store made of BACKUP"))
            tree.makeStore(QStringLiteral("link"), "BACKUP");
        if (!c.userConf.isEmpty())
            tree.write(QStringLiteral("home/vesk/VeskJournal.conf"), c.userConf);
        QByteArray system = c.systemConf;
        system.replace("CONF", tree.at(QStringLiteral("conf-store")).toUtf8());
        if (!system.isEmpty())
            tree.write(QStringLiteral("etc/vesk/VeskJournal.conf"), system);

        const DataPlaces::Found found = DataPlaces::FindLogStore(tree.around);
        if (c.expected) {
            EXPECT_EQ(found.place, tree.at(QLatin1String(c.expected)));
        } else {
            EXPECT_FALSE(found.found()) << qPrintable(found.place);
        }
        EXPECT_EQ(found.besideProgram, c.besideProgram);
    }
}

TEST(Places, NotFoundNamesEveryPlaceInOrder)
{
    const Tree tree;
    tree.write(QStringLiteral("etc/vesk/VeskJournal.conf"), "LogRoot=/srv/logs\n");
    const DataPlaces::Found found = DataPlaces::FindLogStore(tree.around);
    const auto at = [&tree](const QString& relative) { return tree.at(relative); };
    ASSERT_FALSE(found.found());
    const QStringList expected = {
        at("link/"),
        at("real/"),
        "--store " + at("option"),
        "VESK_LOG_ROOT=" + at("variable"),
        at("home/vesk/VeskJournal.conf"),
        "/srv/logs/ (" + at("etc/vesk/VeskJournal.conf") + ")",
    };
    EXPECT_EQ(found.looked, expected);
    for (const bool french : {false, true}) {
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
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(build + "/VeskJournal", bin + "/VeskJournal"));

    // A bare name is found on PATH as the shell found it, the link not followed.
    const QString searchPath = "/nonexistent:" + bin + ":" + build;
    EXPECT_EQ(DataPlaces::InvokedProgram("VeskJournal", searchPath, "/"), bin + "/VeskJournal");
    EXPECT_EQ(DataPlaces::InvokedProgram("VeskJournal", "/nonexistent", "/"), QString());
    EXPECT_EQ(DataPlaces::InvokedProgram("./VeskJournal", searchPath, build), build + "/VeskJournal");
    EXPECT_EQ(DataPlaces::InvokedProgram("../bin/VeskJournal", searchPath, build), bin + "/VeskJournal");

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
        {"logroot=/srv/logs\nLogRoot =/srv/logs\n# LogRoot=/x\n", ""},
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
    EXPECT_EQ(DataPlaces::LogRootSetting(dir.path() + "/absent.conf"), QString());
}

} // namespace
