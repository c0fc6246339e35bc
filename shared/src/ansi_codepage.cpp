#include "shared/Utils.h"

#include "platform/windows_1252.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>

namespace Utils {
namespace {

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
        const int byte = platform::cp1252::FromUnicode(c);
        if (byte < 0) {
            allMapped = false;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one character, one '?'
        }
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    if (exact)
        *exact = allMapped;
    return out;
}

QString FromAnsi(const QByteArray& text)
{
    QString out;
    out.reserve(text.size());
    for (const char byte : text)
        out += QChar(platform::cp1252::ToUnicode(static_cast<unsigned char>(byte)));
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
