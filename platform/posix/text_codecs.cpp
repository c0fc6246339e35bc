#include "text_codecs.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

namespace platform::codecs {
namespace {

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

std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// One descriptor per direction and thread, opened once: names are converted
// one by one, thousands at a time.
iconv_t Converter(const char* to, const char* from)
{
    struct Descriptors {
        std::map<std::pair<std::string, std::string>, iconv_t> open;
        ~Descriptors()
        {
            for (auto& [names, cd] : open)
                if (cd != reinterpret_cast<iconv_t>(-1))
                    iconv_close(cd);
        }
    };
    thread_local Descriptors descriptors;
    const auto key = std::make_pair(std::string(to), std::string(from));
    auto it = descriptors.open.find(key);
    if (it == descriptors.open.end())
        it = descriptors.open.emplace(key, iconv_open(to, from)).first;
    return it->second;
}

// iconv from one encoding to another; an input character the target lacks
// (or an invalid one) becomes '?'.
std::string Convert(const char* to, const char* from, std::string_view in, bool inputIsUtf8)
{
    iconv_t cd = Converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    std::string out;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace one input character.
        std::size_t skip = inputIsUtf8 ? Utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
        if (skip > srcLeft)
            skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        out += '?';
    }
    return out;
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
            c = n == 1 ? lead : lead & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) {
                    good = false;
                    break;
                }
                c = (c << 6) | (b & 0x3F);
            }
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (good && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                good = false;
        }
        if (!good) {
            ok = false;
            out += u'\uFFFD';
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
    return Convert("UTF-8", "WINDOWS-1252", text, false);
}

std::string Utf8ToAnsi(std::string_view text)
{
    return Convert("WINDOWS-1252", "UTF-8", text, true);
}

std::u16string Copy16(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace platform::codecs
