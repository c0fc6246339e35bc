/*
 * Converts between Windows-1252 bytes and UTF-16 units. Only bytes 0x80 to 0x9F differ from their
 * Latin-1 values and are looked up in kHigh; the unused bytes there map to themselves both ways.
 */
#include "platform/windows_1252.h"

#include <array>

namespace platform::cp1252 {
namespace {

// Bytes 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

char16_t ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return byte;
}

int FromUnicode(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    // The reverse lookup scans all 32 entries; a unit above 0xFF that matches no entry gives -1.
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == unit || (kHigh[k] == 0 && unit == 0x80 + k))
            return int(0x80 + k);
    return -1;
}

} // namespace platform::cp1252
