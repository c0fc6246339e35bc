#pragma once

// The message tables behind FormatMessage and the LDAP client's error texts:
// our own texts, in English and French, for every code this layer and the
// directory return. Each code space has its own table: a Windows error, an
// HRESULT and an LDAP result code of the same number read different texts.
// Lines end with "\r\n", as the system's do.

#include "platform/result_codes.h"

#include <cstdint>
#include <string>

namespace platform {

constexpr std::uint32_t kFormatMessageIgnoreInserts = 0x200;
constexpr std::uint32_t kFormatMessageFromSystem = 0x1000;

// Language identifiers: French (any sublanguage) reads the French texts,
// English and every other language the English ones; 0 is the user's own
// language, from the locale.
constexpr std::uint32_t kLangNeutral = 0;
constexpr std::uint32_t kLangEnglishUs = 0x0409;
constexpr std::uint32_t kLangFrench = 0x040C;

// The text of a Windows error code or an HRESULT (those of the Windows
// facility read their Windows code's text). Copies it into buffer (size in
// characters, terminator included) and returns its length; 0 when there is
// no text or no room.
std::uint32_t FormatMessage(std::uint32_t flags, ResultCode code, std::uint32_t languageId,
                            char16_t* buffer, std::uint32_t size);

// The text of an LDAP result code (the Windows client's numbering), as
// ldap_err2string gives it; empty for a code without one.
std::u16string LdapErr2String(ResultCode ldapCode, std::uint32_t languageId = kLangNeutral);

} // namespace platform
