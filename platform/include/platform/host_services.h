#pragma once

// Stand-ins for the Windows host queries: version, computer and user names,
// locale settings and the thread's last error. Texts are UTF-16.

#include "platform/result_codes.h"

#include <cstdint>
#include <string>

namespace platform {

// ---- Last error ------------------------------------------------------------

ResultCode GetLastError();
void SetLastError(ResultCode code);

// ---- Version -----------------------------------------------------------------

constexpr std::uint32_t kVerPlatformWin32Nt = 2;
// This host is not of the NT family: its records carry this platform id.
constexpr std::uint32_t kVerPlatformPosix = 0x100;

// The extended version record; its size field selects the basic (276 bytes)
// or the extended (284 bytes) form, as the Windows query expects.
struct OsVersionInfoEx {
    std::uint32_t osVersionInfoSize = 0;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    char16_t csdVersion[128] = {};
    std::uint16_t servicePackMajor = 0;
    std::uint16_t servicePackMinor = 0;
    std::uint16_t suiteMask = 0;
    std::uint8_t productType = 0;
    std::uint8_t reserved = 0;
};
constexpr std::uint32_t kOsVersionInfoSize = 276;
constexpr std::uint32_t kOsVersionInfoExSize = 284;
static_assert(sizeof(OsVersionInfoEx) == kOsVersionInfoExSize);

// Fills the record from the running kernel (major, minor, patch as build).
// Fails with kInvalidParameter for any other size field.
bool GetVersionEx(OsVersionInfoEx& info);

// The host system's own name ("Linux"), for titles that name it.
std::string HostSystemName();

constexpr int kSmServerR2 = 89;
int GetSystemMetrics(int index);

// ---- Names -------------------------------------------------------------------

constexpr std::uint32_t kMaxComputerNameLength = 15;

// size: buffer size in characters on entry; characters copied (without the
// terminator) on success, or characters needed on kBufferOverflow.
bool GetComputerName(char16_t* buffer, std::uint32_t& size);

constexpr int kNameSamCompatible = 2;   // DOMAIN\user
constexpr int kNameUserPrincipal = 8;   // user@REALM

// size as for GetComputerName; a short buffer fails with kMoreData.
bool GetUserNameEx(int nameFormat, char16_t* buffer, std::uint32_t& size);

// ---- Locale ------------------------------------------------------------------

constexpr std::uint32_t kLocaleUserDefault = 0x400;
constexpr std::uint32_t kLocaleSystemDefault = 0x800;
constexpr std::uint32_t kLocaleSAbbrevLangName = 3;
constexpr std::uint32_t kLocaleSIso639LangName = 0x59;
constexpr std::uint32_t kLocaleSIso3166CtryName = 0x5A;

// With chars 0 returns the characters needed, terminator included; otherwise
// copies and returns the characters written. 0 and kInvalidFlags for an
// unknown type.
int GetLocaleInfo(std::uint32_t locale, std::uint32_t type, char16_t* data, int chars);

// The three-letter abbreviated language name for a POSIX locale name such as
// "fr_BE.UTF-8@euro"; C and POSIX give ENU.
std::string AbbreviatedLanguageName(const std::string& posixLocale);

// The user's POSIX locale: LC_ALL, else LC_MESSAGES, else LANG.
std::string UserPosixLocale();

} // namespace platform
