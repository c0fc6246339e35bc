#include "code_pages.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>

namespace LogArchive {
namespace {

// UTF-16 unit -> byte of a single-byte code page; 0 for "not in the code page" (only
// U+0000 maps to byte 0). Built once from Qt's decoder for the upper half; the lower
// half is ASCII in both code pages (Qt's tables move a few control codes around in 850).
class SingleByteTable {
public:
    explicit SingleByteTable(const char* codec)
    {
        bytes_.fill(0);
        for (int b = 1; b < 0x80; ++b)
            bytes_[b] = static_cast<std::uint8_t>(b);
        QStringDecoder decoder(codec);
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter
                && decoded[0].unicode() >= 0x80)
                bytes_[decoded[0].unicode()] = static_cast<std::uint8_t>(b);
        }
    }

    QByteArray encode(const QString& text, bool* exact) const
    {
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
            const std::uint8_t b = ch.isSurrogate() ? 0 : bytes_[ch.unicode()];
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

private:
    std::array<std::uint8_t, 0x10000> bytes_;
};

} // namespace

QByteArray ToOemCodePage(const QString& text, bool* exact)
{
    static const SingleByteTable table("IBM 850");
    return table.encode(text, exact);
}

QByteArray ToAnsiCodePage(const QString& text, bool* exact)
{
    static const SingleByteTable table("windows-1252");
    return table.encode(text, exact);
}

} // namespace LogArchive
