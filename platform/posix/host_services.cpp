/*
 * Answers Windows-style host and user queries from POSIX sources: the host name, uname, the
 * password database, environment variables and the Kerberos credential cache. Failures return
 * false or 0 and leave a code in a per-thread last-error slot that GetLastError reads afterwards.
 * Text results are converted from UTF-8 to UTF-16 and written into caller buffers with a
 * size-query protocol, so a caller can learn the needed size and call again. The user name prefers
 * the Kerberos principal, using a NetBIOS domain name learnt earlier when one is known.
 */
#include "platform/host_services.h"
#include "platform/ascii_case.h"

#include "kerberos_identity.h"
#include "known_domains.h"
#include "text_codecs.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Per thread, so one thread's failure does not overwrite another thread's code.
thread_local ResultCode lastError = 0;

// Copies text into a caller's buffer the Windows way: size in characters in,
// characters copied (no terminator) out; too small: size needed and overflow.
bool CopyOut(const std::u16string& text, char16_t* buffer, std::uint32_t& size,
             ResultCode overflowCode)
{
    // Example: "HOST" with size 4 fails and sets size to 5; with size 5 it copies and sets size to
    // 4. A null buffer always fails with the needed size.
    if (!buffer || size < text.size() + 1) {
        size = static_cast<std::uint32_t>(text.size() + 1);
        SetLastError(overflowCode);
        return false;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    size = static_cast<std::uint32_t>(text.size());
    return true;
}

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// Short name, cut to kMaxComputerNameLength and upper-cased: "build7.corp.example" gives "BUILD7".
std::string ComputerNameUtf8()
{
    std::string host = HostName();
    host = host.substr(0, host.find('.'));
    return AsciiUpper(host.substr(0, kMaxComputerNameLength));
}

std::string LoginName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    // Containers often run under a number without an account entry.
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    // Last resort: the effective user id as digits, such as "1000".
    return std::to_string(geteuid());
}

} // namespace

ResultCode GetLastError() { return lastError; }
void SetLastError(ResultCode code) { lastError = code; }

bool GetVersionEx(OsVersionInfoEx& info)
{
    // Only the two known record sizes are accepted; the size field tells which layout the caller
    // passed.
    if (info.osVersionInfoSize != kOsVersionInfoSize
        && info.osVersionInfoSize != kOsVersionInfoExSize) {
        SetLastError(win32::kInvalidParameter);
        return false;
    }
    utsname u {};
    if (uname(&u) != 0) {
        SetLastError(win32::kNotSupported);
        return false;
    }
    unsigned major = 0, minor = 0, patch = 0;
    // Release "5.15.0-91-generic" gives 5, 15 and 0; any field sscanf cannot read stays 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    const std::uint32_t size = info.osVersionInfoSize;
    if (size == kOsVersionInfoExSize) {
        // Clearing the whole record also clears the size field, which is restored after the
        // branch.
        info = OsVersionInfoEx {};
        info.productType = 1;
    } else {
        // The basic record ends before the service pack fields.
        std::memset(reinterpret_cast<char*>(&info) + sizeof(std::uint32_t), 0,
                    kOsVersionInfoSize - sizeof(std::uint32_t));
    }
    info.osVersionInfoSize = size;
    info.majorVersion = major;
    info.minorVersion = minor;
    info.buildNumber = patch;
    info.platformId = kVerPlatformPosix;
    return true;
}

std::string HostSystemName()
{
    utsname u {};
    return uname(&u) == 0 ? std::string(u.sysname) : std::string();
}

// Every metric reads as 0, whatever the index.
int GetSystemMetrics(int /*index*/)
{
    return 0;
}

bool GetComputerName(char16_t* buffer, std::uint32_t& size)
{
    return CopyOut(codecs::Utf8ToUtf16(ComputerNameUtf8()), buffer, size, win32::kBufferOverflow);
}

bool GetUserNameEx(int nameFormat, char16_t* buffer, std::uint32_t& size)
{
    std::string name, realm;
    const bool domainUser = kerberos::DefaultPrincipal(name, realm);
    std::string text;
    if (nameFormat == kNameSamCompatible) {
        if (domainUser) {
            std::string domain = known_domains::NetbiosNameOf(realm);
            // Without a learnt NetBIOS name, the realm's first label upper-cased: realm
            // "CORP.EXAMPLE" and name "alice" give "CORP\alice".
            if (domain.empty())
                domain = AsciiUpper(realm.substr(0, realm.find('.')));
            text = domain + "\\" + name;
        } else {
            // No domain credentials: a local account of this computer.
            const std::string login = LoginName();
            if (login.empty()) {
                SetLastError(win32::kNoneMapped);
                return false;
            }
            text = ComputerNameUtf8() + "\\" + login;
        }
    } else if (nameFormat == kNameUserPrincipal && domainUser) {
        text = name + "@" + realm;
    } else {
        SetLastError(win32::kNoneMapped);
        return false;
    }
    // Overflow is reported as kMoreData here, unlike kBufferOverflow for the computer name.
    return CopyOut(codecs::Utf8ToUtf16(text), buffer, size, win32::kMoreData);
}

std::string UserPosixLocale()
{
    // First non-empty of LC_ALL, LC_MESSAGES and LANG, else "C".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

// The locale argument is ignored; answers come from the user's POSIX locale. Unlike CopyOut, the
// returned count includes the terminator, and chars of 0 only asks for that count.
int GetLocaleInfo(std::uint32_t /*locale*/, std::uint32_t type, char16_t* data, int chars)
{
    const std::string posix = UserPosixLocale();
    std::string value;
    switch (type) {
    case kLocaleSAbbrevLangName:
        value = AbbreviatedLanguageName(posix);
        break;
    case kLocaleSIso639LangName: {
        // "de_DE.UTF-8" gives "de"; "C", "POSIX" or an empty language give "en".
        std::string lang = posix.substr(0, posix.find_first_of("_.@"));
        value = lang == "C" || lang == "POSIX" || lang.empty() ? "en" : lang;
        break;
    }
    case kLocaleSIso3166CtryName: {
        const auto underscore = posix.find('_');
        // "en_GB.UTF-8" and "en_GB@euro" both give "GB"; without a territory, "C" and "POSIX" give
        // "US" and anything else gives empty.
        value = underscore == std::string::npos
                    ? (posix == "C" || posix == "POSIX" ? "US" : "")
                    : AsciiUpper(posix.substr(underscore + 1, posix.find_first_of(".@", underscore)
                                                             - underscore - 1));
        break;
    }
    default:
        SetLastError(win32::kInvalidFlags);
        return 0;
    }
    const std::u16string text = codecs::Utf8ToUtf16(value);
    const int needed = static_cast<int>(text.size()) + 1;
    if (chars == 0)
        return needed;
    if (!data || chars < needed) {
        SetLastError(win32::kInsufficientBuffer);
        return 0;
    }
    std::copy(text.begin(), text.end(), data);
    data[text.size()] = u'\0';
    return needed;
}

} // namespace platform
