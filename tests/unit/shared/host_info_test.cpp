/*
 * Tests the naming of a system version from a version record in two formats, plus the host's own
 * name and the size check of GetVersionEx. It also covers the mapping of POSIX locales to
 * three-letter language names and the French mode they select, and the local computer and user
 * names. The locale test changes LC_ALL, LC_MESSAGES and LANG in the process environment and
 * leaves all three unset at its end.
 */
#include "shared/Utils.h"

#include "platform/host_services.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Utils;

namespace {

// A record for the NT platform with no name of its own.
OsVersionRecord Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                   std::uint8_t productType)
{
    return OsVersionRecord {kPlatformWin32Nt, major, minor, build, productType, {}};
}

} // namespace

struct VersionCase {
    std::optional<OsVersionRecord> record;
    bool serverR2;
    const char* console;
    const char* passwordTool;
};

TEST(WindowsVersionName, NamesTable)
{
    // Product type 1 gives the workstation name and other types the server name; serverR2 changes
    // only 5.2, to 2003R2, even for type 1. The console form is name / Vmajor.minor, and the
    // password tool's form adds Build and the build number. NT versions past 6.3 read Windows NT
    // ?.
    const VersionCase cases[] = {
        {Nt(6, 1, 7601, 1), false, "Windows 7 / V6.1", "Windows 7 V6.1 Build 7601"},
        {Nt(6, 1, 7601, 3), false, "Windows Server 2008R2 / V6.1",
         "Windows Server 2008R2 V6.1 Build 7601"},
        {Nt(4, 0, 1381, 1), false, "Windows NT4 / V4.0", "Windows NT4 V4.0 Build 1381"},
        {Nt(5, 0, 2195, 2), false, "Windows 2000 / V5.0", "Windows 2000 V5.0 Build 2195"},
        {Nt(5, 1, 2600, 1), false, "Windows XP / V5.1", "Windows XP V5.1 Build 2600"},
        {Nt(5, 2, 3790, 3), true, "Windows Server 2003R2 / V5.2", "Windows Server 2003R2 V5.2 Build 3790"},
        {Nt(5, 2, 3790, 1), true, "Windows Server 2003R2 / V5.2", "Windows Server 2003R2 V5.2 Build 3790"},
        {Nt(5, 2, 3790, 3), false, "Windows Server 2003 / V5.2", "Windows Server 2003 V5.2 Build 3790"},
        {Nt(6, 0, 6002, 1), false, "Windows Vista / V6.0", "Windows Vista V6.0 Build 6002"},
        {Nt(6, 0, 6002, 2), false, "Windows Server 2008 / V6.0", "Windows Server 2008 V6.0 Build 6002"},
        {Nt(6, 2, 9200, 1), false, "Windows 8 / V6.2", "Windows 8 V6.2 Build 9200"},
        {Nt(6, 2, 9200, 3), false, "Windows Server 2012 / V6.2", "Windows Server 2012 V6.2 Build 9200"},
        {Nt(6, 3, 9600, 1), false, "Windows 8.1 / V6.3", "Windows 8.1 V6.3 Build 9600"},
        {Nt(6, 3, 9600, 3), false, "Windows Server 2012R2 / V6.3", "Windows Server 2012R2 V6.3 Build 9600"},
        {Nt(6, 4, 9841, 1), false, "Windows NT ? / V6.4", "Windows NT ? V6.4 Build 9841"},
        {Nt(10, 0, 19045, 1), false, "Windows NT ? / V10.0", "Windows NT ? V10.0 Build 19045"},
        // The key is 16 bits wide: 262.1 reads as 6.1.
        {Nt(262, 1, 1, 1), false, "Windows 7 / V262.1", "Windows 7 V262.1 Build 1"},
        // Both queries failed.
        {std::nullopt, false, "Windows ? / V0.0", "Windows ? V0.0 Build 0"},
        // Another platform without a name of its own.
        {OsVersionRecord {1, 4, 10, 2222, 0, {}}, false, "Windows ? / V4.10",
         "Windows ? V4.10 Build 2222"},
        // This host: it names itself.
        {OsVersionRecord {platform::kVerPlatformPosix, 6, 1, 0, 1, "Linux"}, false,
         "Linux / V6.1", "Linux V6.1 Build 0"},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(WindowsVersionNameOf(c.record, c.serverR2, VersionNameFormat::Console),
                  QString(c.console));
        EXPECT_EQ(WindowsVersionNameOf(c.record, c.serverR2, VersionNameFormat::PasswordTool),
                  QString(c.passwordTool));
    }
}

TEST(WindowsVersionName, ThisHostNamesItsSystem)
{
    const QString console = WindowsVersionName(VersionNameFormat::Console);
    EXPECT_TRUE(console.startsWith(QString::fromStdString(platform::HostSystemName()) + " / V"))
        << console.toStdString();
    EXPECT_TRUE(WindowsVersionName(VersionNameFormat::PasswordTool).contains(" Build "));
}

TEST(VersionQuery, OnlyTheTwoRecordSizesAreAccepted)
{
    // A size other than the accepted ones fails with kInvalidParameter. kOsVersionInfoSize
    // succeeds, and this host reports a platform other than NT.
    platform::OsVersionInfoEx info {};
    info.osVersionInfoSize = 100;
    EXPECT_FALSE(platform::GetVersionEx(info));
    EXPECT_EQ(platform::GetLastError(), platform::win32::kInvalidParameter);
    info.osVersionInfoSize = platform::kOsVersionInfoSize;
    EXPECT_TRUE(platform::GetVersionEx(info));
    EXPECT_NE(info.platformId, platform::kVerPlatformWin32Nt);
}

struct LocaleCase {
    const char* posix;
    const char* abbreviation;
};

TEST(Locale, PosixLocaleToAbbreviatedLanguageName)
{
    // fr alone gives FRA and en alone gives ENU. An unlisted pair like xx_YY gives the upper-cased
    // language followed by the country's first letter, and C, POSIX or an empty locale give ENU.
    const LocaleCase cases[] = {
        {"fr_FR.UTF-8", "FRA"}, {"fr_BE.UTF-8", "FRB"}, {"fr_CA", "FRC"},
        {"fr_CH.UTF-8", "FRS"}, {"fr_LU", "FRL"},       {"fr_FR@euro", "FRA"},
        {"fr", "FRA"},          {"fr_SN.UTF-8", "FRS"}, {"en_US.UTF-8", "ENU"},
        {"en_GB.UTF-8", "ENG"}, {"en", "ENU"},          {"de_DE.UTF-8", "DEU"},
        {"de_AT", "DEA"},       {"C", "ENU"},           {"POSIX", "ENU"},
        {"C.UTF-8", "ENU"},     {"", "ENU"},            {"xx_YY", "XXY"},
        {"br_FR", "BRE"},
    };
    for (const LocaleCase& c : cases)
        EXPECT_EQ(platform::AbbreviatedLanguageName(c.posix), c.abbreviation) << c.posix;
}

TEST(Locale, FrenchModeFromTheUsersLocale)
{
    // Sets each variable, or unsets it when the value is null; the change is process-wide, so it
    // lasts past this lambda.
    const auto set = [](const char* all, const char* messages, const char* lang) {
        for (auto [name, value] : {std::pair {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}})
            value ? setenv(name, value, 1) : unsetenv(name);
    };
    set(nullptr, nullptr, "fr_BE.UTF-8");
    EXPECT_EQ(LocaleText(kLocaleAbbreviatedLanguageName), "FRB");
    EXPECT_TRUE(IsFrenchLocale(LocaleText(kLocaleAbbreviatedLanguageName)));
    set(nullptr, "en_GB.UTF-8", "fr_FR.UTF-8"); // LC_MESSAGES before LANG
    EXPECT_EQ(LocaleText(kLocaleAbbreviatedLanguageName), "ENG");
    set("fr_CA.UTF-8", "en_GB.UTF-8", "en_US.UTF-8"); // LC_ALL first
    EXPECT_EQ(LocaleText(kLocaleAbbreviatedLanguageName), "FRC");
    set(nullptr, nullptr, nullptr);
    // With none of the three set, the name falls back to ENU.
    EXPECT_EQ(LocaleText(kLocaleAbbreviatedLanguageName), "ENU");
    EXPECT_FALSE(IsFrenchLocale("ENU"));
    EXPECT_FALSE(IsFrenchLocale("fra")); // case-sensitive
    // A kind of setting the system does not know: empty.
    EXPECT_EQ(LocaleText(0x7777), "");
}

TEST(HostNames, ComputerNameIsTheNetbiosForm)
{
    // The name must be non-empty, at most 15 characters, upper case, and without a domain part.
    const QString name = LocalComputerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, name.toUpper());
    EXPECT_FALSE(name.contains('.'));
}

TEST(HostNames, FailedUserNameLeavesTheCallersText)
{
    QString name = "unchanged";
    // An unknown name format fails with kNoneMapped and leaves name as it was.
    EXPECT_EQ(CurrentUserName(99, name), platform::win32::kNoneMapped);
    EXPECT_EQ(name, "unchanged");
    // The down-level form always names a domain or this computer.
    EXPECT_EQ(CurrentUserName(kNameSamCompatible, name), 0u);
    // name now holds a backslash between the domain or computer part and the user.
    EXPECT_TRUE(name.contains('\\')) << name.toStdString();
}
