/*
 * Converts text between UTF-16, UTF-8 and windows-1252 by hand, one code point at a time. Both UTF
 * decoders put U+FFFD in place of a malformed unit or sequence and continue. Append8 is the single
 * UTF-8 encoder, and the ANSI conversions pass through it or through Utf8ToUtf16.
 */
#include "text_codecs.h"

#include "platform/windows_1252.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

namespace platform::codecs {
namespace {

// Expects a code point up to 0x10FFFF; callers pass decoded or replacement values only. For
// example, 0xE9 gives the two bytes 0xC3 0xA9.
void Append8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Continuation bytes and invalid leads give 1, which Utf8ToUtf16 then rejects because such a lead
// is not below 0x80.
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // A high and low surrogate join into one code point: D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        Append8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text, bool* valid)
{
    std::u16string out;
    out.reserve(text.size());
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8SequenceLength(lead);
        char32_t c = 0;
        bool good = (n > 1 || lead < 0x80) && i + n <= text.size();
        if (good) {
            // 0x7F >> n keeps the payload bits of the lead byte. For 0xC3 0xA9: 0xC3 & 0x1F = 3,
            // then (3 << 6) | 0x29 = 0xE9.
            c = n == 1 ? lead : lead & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) {
                    good = false;
                    break;
                }
                c = (c << 6) | (b & 0x3F);
            }
            // Indexed by sequence length. It rejects overlong forms (0xC0 0x80 decodes to 0, below
            // 0x80), values above U+10FFFF, and encoded surrogates.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (good && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                good = false;
        }
        if (!good) {
            ok = false;
            out += u'\uFFFD';
            // Only the lead byte is consumed on failure, so the bytes after it are examined again
            // as possible starts of new sequences.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += n;
    }
    if (valid)
        *valid = ok;
    return out;
}

std::string AnsiToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char byte : text)
        Append8(out, cp1252::ToUnicode(static_cast<unsigned char>(byte)));
    return out;
}

std::string Utf8ToAnsi(std::string_view text)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const int byte = cp1252::FromUnicode(units[i]);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        // A surrogate pair is a single character, so its low half is skipped after the '?' written
        // for the high half.
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF)
            ++i; // one character, one '?'
    }
    return out;
}

std::u16string Copy16(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace platform::codecs
