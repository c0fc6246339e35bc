#include "shared/Utils.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace Utils {
namespace {

// windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

// Characters the code page lacks become '?', as the system's conversion does.
QByteArray ToAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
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
        out += byte;
    }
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

QByteArray ToOem(const QString& text)
{
    QStringEncoder encoder("IBM850");
    QStringDecoder decoder("IBM850");
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QStringView character = QStringView(text).mid(i, length);
        const QByteArray encoded = encoder.encode(character);
        // The converter marks a missing character with a byte of its own; the
        // system writes '?'.
        const QString back = decoder.decode(encoded);
        out += back == character ? encoded : QByteArray("?");
        i += length - 1;
    }
    return out;
}

} // namespace Utils
