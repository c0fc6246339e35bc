#include "shared/Utils.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>

namespace Utils {
namespace {

// windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// UTF-16 unit -> byte of the OEM code page; 0 for "not in the code page" (only
// U+0000 maps to byte 0). Built once from Qt's decoder for the upper half; the lower
// half is ASCII (Qt's table moves a few control codes around in 850).
class OemTable {
public:
    OemTable()
    {
        bytes_.fill(0);
        for (int b = 1; b < 0x80; ++b)
            bytes_[b] = static_cast<std::uint8_t>(b);
        QStringDecoder decoder("IBM 850");
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter && decoded[0].unicode() >= 0x80)
                bytes_[decoded[0].unicode()] = static_cast<std::uint8_t>(b);
        }
    }

    std::uint8_t byteOf(char16_t c) const { return bytes_[c]; }

private:
    std::array<std::uint8_t, 0x10000> bytes_;
};

} // namespace

QByteArray ToAnsi(const QString& text, bool* exact)
{
    QByteArray out;
    out.reserve(text.size());
    bool allMapped = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char byte = '?';
        for (std::size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] != 0 && kHigh[k] == c)
                byte = static_cast<char>(0x80 + k);
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character, one '?'
        if (byte == '?')
            allMapped = false;
        out += byte;
    }
    if (exact)
        *exact = allMapped;
    return out;
}

QString FromAnsi(const QByteArray& text)
{
    QString out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : 0;
        out += QChar(high != 0 ? high : char16_t(b)); // unused bytes map to themselves
    }
    return out;
}

QByteArray ToOem(const QString& text, bool* exact)
{
    static const OemTable table;
    QByteArray out;
    out.reserve(text.size());
    bool allMapped = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() == 0) {
            out.append('\0');
            continue;
        }
        // A pair of surrogates is one character, so one '?'.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const std::uint8_t b = ch.isSurrogate() ? 0 : table.byteOf(ch.unicode());
        if (b == 0) {
            allMapped = false;
            out.append('?');
        } else {
            out.append(static_cast<char>(b));
        }
    }
    if (exact)
        *exact = allMapped;
    return out;
}

} // namespace Utils
