#pragma once

// Letter case of ASCII letters only: protocol names, locale codes, realms and host names
// are compared and shown this way whatever the user's locale says about other letters.

#include <concepts>
#include <string>
#include <string_view>

namespace platform {

template <std::integral Char>
constexpr Char AsciiUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - (Char('a') - Char('A'))) : c;
}

template <std::integral Char>
constexpr Char AsciiLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c + (Char('a') - Char('A'))) : c;
}

inline std::string AsciiUpper(std::string_view view)
{
    std::string text(view);
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}

inline std::string AsciiLower(std::string_view view)
{
    std::string text(view);
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

} // namespace platform
