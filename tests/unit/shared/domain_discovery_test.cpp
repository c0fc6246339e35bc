/*
 * Tests the conversion of a domain name to a DN, the error text raised for controller lookup
 * codes, and the console's controller lookup run through FakeLoader. The fake entry points share
 * the globals in namespace fake. Reset sets what the lookup returns and clears the record of what
 * it was given, and each test reads domainPassed, domainSeen and releases afterwards.
 * ConsoleLookup registers both entry points in SetUp, so each case starts with them present.
 */
#include "fake_loader.h"

#include "bound_entry_points.h"
#include "shared/LibPDC.h"
#include "shared/Utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using Utils::DomainDnFromDnsName;

TEST(DomainDn, OneComponentPerLabel)
{
    // Each dot-separated label becomes a DC= component, empty labels included, so an empty name
    // gives DC=.
    const std::pair<QString, QString> cases[] = {
        {"corp.example.com", "DC=corp,DC=example,DC=com"},
        {"corp", "DC=corp"},
        {"", "DC="},
        {"a..b", "DC=a,DC=,DC=b"},
        {"a.", "DC=a,DC="},
        {".a", "DC=,DC=a"},
    };
    for (const auto& [dns, dn] : cases)
        EXPECT_EQ(DomainDnFromDnsName(dns), dn) << dns.toStdString();
}

TEST(DomainDn, CutTo255Characters)
{
    // Five 60-character labels make 5 × 63 characters plus 4 commas, 319 in all; the result keeps
    // the first 255.
    const QString label(60, QLatin1Char('x'));
    const QString dns = label + "." + label + "." + label + "." + label + "." + label;
    const QString dn = DomainDnFromDnsName(dns);
    EXPECT_EQ(dn.size(), 255);
    EXPECT_TRUE(("DC=" + label + ",DC=" + label + ",DC=" + label + ",DC=" + label + ",DC=" + label)
                    .startsWith(dn));
}

namespace {

// Returns the message of the Vesk::Error that PdcErrorText raises, or (none) when it raises
// nothing.
QString ErrorOf(Utils::ResultCode code)
{
    try {
        LibPDC::PdcErrorText(code);
    } catch (const Vesk::Error& e) {
        return e.message();
    }
    return "(none)";
}

} // namespace

TEST(PdcErrorText, MessagesOfTheLookupCodes)
{
    EXPECT_NO_THROW(LibPDC::PdcErrorText(0));
    EXPECT_EQ(ErrorOf(5), "Access is denied.");
    EXPECT_EQ(ErrorOf(122), "Buffer passed was too small.");
    EXPECT_EQ(ErrorOf(1307), "Cannot assign the owner of this object.");
    // The system's text follows one carriage return, its trailing full stop and line break cut.
    EXPECT_EQ(ErrorOf(2453),
              QStringLiteral("Error code : 2453\rNo domain controller could be found for the domain"));
    EXPECT_EQ(ErrorOf(1355), QStringLiteral("Error code : 1355\rThe domain is not known or cannot be reached"));
    // A code the system has no text for.
    EXPECT_EQ(ErrorOf(4242), QStringLiteral("Error code : 4242\r"));
    // Every line of a longer text is kept; only the end is trimmed.
    const QString twoLines = ErrorOf(1325);
    EXPECT_TRUE(twoLines.startsWith("Error code : 1325\rThe domain refused the new password.\r\n"));
    EXPECT_FALSE(twoLines.endsWith('.'));
    // The code prints unsigned, as 4294967295, and only the prefix is compared.
    EXPECT_EQ(ErrorOf(0xFFFFFFFFu).left(24), QStringLiteral("Error code : 4294967295\r"));
}

// The console's lookup through a loader whose entry points the test provides.
namespace fake {

Utils::ResultCode lookupResult = 0;
Utils::ResultCode releaseResult = 0;
std::u16string returned;
std::u16string domainSeen;
bool domainPassed = false;
int releases = 0;

// Records whether a domain was passed. It copies returned into a calloc'd, terminated buffer when
// there is a name or the lookup succeeds, so a failure with no name leaves the buffer null;
// NetApiBufferFree releases that buffer with free.
Utils::ResultCode NetGetDCName(const char16_t*, const char16_t* domain, char16_t** buffer)
{
    domainPassed = domain != nullptr;
    domainSeen = domain ? std::u16string(domain) : std::u16string();
    *buffer = nullptr;
    if (!returned.empty() || lookupResult == 0) {
        auto* b = static_cast<char16_t*>(std::calloc(returned.size() + 1, sizeof(char16_t)));
        std::memcpy(b, returned.data(), returned.size() * sizeof(char16_t));
        *buffer = b;
    }
    return lookupResult;
}

// Counts each release and returns releaseResult, so a test can make the release fail.
Utils::ResultCode NetApiBufferFree(void* buffer)
{
    ++releases;
    std::free(buffer);
    return releaseResult;
}

void Reset(Utils::ResultCode lookup, std::u16string name, Utils::ResultCode release = 0)
{
    lookupResult = lookup;
    returned = std::move(name);
    releaseResult = release;
    releases = 0;
    domainSeen.clear();
    domainPassed = false;
}

} // namespace fake

class ConsoleLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader.exports["NetGetDCName"] = reinterpret_cast<platform::ProcAddress>(&fake::NetGetDCName);
        loader.exports["NetApiBufferFree"] =
            reinterpret_cast<platform::ProcAddress>(&fake::NetApiBufferFree);
    }
    // Gives the raised message, or an empty string when the lookup raised nothing.
    QString Run(const QString& domain, QString& name)
    {
        try {
            LibPDC::detail::PrimaryDomainController(loader, domain, name);
        } catch (const Vesk::Error& e) {
            return e.message();
        }
        return {};
    }
    FakeLoader loader;
};

TEST_F(ConsoleLookup, FoundControllerKeepsItsBackslashes)
{
    fake::Reset(0, u"\\\\DC1");
    QString name = "old";
    EXPECT_EQ(Run("", name), "");
    EXPECT_EQ(name, "\\\\DC1");
    // An empty domain reaches the lookup as a null pointer.
    EXPECT_FALSE(fake::domainPassed);
    EXPECT_EQ(fake::releases, 1);
    EXPECT_EQ(loader.freeCalls, 1); // unloaded on every call
}

TEST_F(ConsoleLookup, FailuresRaiseAndLeaveTheNameEmpty)
{
    fake::Reset(5, u"");
    QString name = "old";
    EXPECT_EQ(Run("", name), "Access is denied.");
    EXPECT_EQ(name, "");
    EXPECT_EQ(loader.freeCalls, 1);

    fake::Reset(2453, u"");
    EXPECT_TRUE(Run("", name).startsWith("Error code : 2453\r"));

    // The release fails after the name was copied: the name stays, the error is raised.
    fake::Reset(0, u"\\\\DC1", 122);
    EXPECT_EQ(Run("", name), "Buffer passed was too small.");
    EXPECT_EQ(name, "\\\\DC1");
}

TEST_F(ConsoleLookup, LibraryOrEntryPointMissing)
{
    // An empty library name makes the loader match nothing.
    loader.library.clear();
    QString name = "old";
    EXPECT_EQ(Run("", name), "Unable to map library :NETAPI32.DLL");
    EXPECT_EQ(name, "");
    loader.library = "netapi32.dll";
    loader.exports.erase("NetGetDCName");
    EXPECT_EQ(Run("", name), "Function not found: NETAPI32.DLL.NetGetDCName");
    // Only the second run mapped the library, so one free covers both runs.
    EXPECT_EQ(loader.freeCalls, 1);
}

TEST_F(ConsoleLookup, LongDomainNameIsCutTo79Characters)
{
    fake::Reset(0, u"\\\\DC1");
    QString name;
    // A domain of 100 characters reaches the lookup as its first 79.
    const QString domain(100, QLatin1Char('d'));
    Run(domain, name);
    EXPECT_TRUE(fake::domainPassed);
    EXPECT_EQ(fake::domainSeen.size(), 79u);
    Run("corp", name);
    EXPECT_EQ(fake::domainSeen, u"corp");
}

