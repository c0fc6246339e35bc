#pragma once

// Text conversions of the platform layer: UTF-16 texts of the Windows-shaped
// interfaces, UTF-8 on the wire, windows-1252 for the ANSI ("A") entry points.

#include <string>
#include <string_view>

namespace platform::codecs {

std::string Utf16ToUtf8(std::u16string_view text);
// Invalid input gives false in *valid (when given) and U+FFFD in its place.
std::u16string Utf8ToUtf16(std::string_view text, bool* valid = nullptr);
std::string AnsiToUtf8(std::string_view text);
// Characters windows-1252 lacks become '?'.
std::string Utf8ToAnsi(std::string_view text);

std::u16string Copy16(const char16_t* text); // null reads as empty

} // namespace platform::codecs
