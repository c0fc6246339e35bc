// The text codecs: windows-1252 both ways for every byte, UTF-8 and UTF-16 round trips, the
// platform's conversions against the shared ones, and OEM 850 names read back with a table
// of their own.
#include "FuzzCheck.h"
#include "Cp850.h"

#include "platform/windows_1252.h"
#include "shared/Utils.h"
#include "text_codecs.h"

#include <QStringDecoder>

namespace {

bool hasLoneSurrogate(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] >= 0xE000) return true;
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace codecs = platform::codecs;
    namespace cp1252 = platform::cp1252;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string raw = bytes.toStdString();

    // windows-1252: each byte to one unit and back.
    for (unsigned char b : raw)
        FUZZ_CHECK(cp1252::FromUnicode(cp1252::ToUnicode(b)) == b, "byte " << int(b) << " does not come back");
    const std::string ansiAsUtf8 = codecs::AnsiToUtf8(raw);
    FUZZ_CHECK(codecs::Utf8ToAnsi(ansiAsUtf8) == raw, "windows-1252 through UTF-8 does not come back: " << Fuzz::show(bytes));
    const QString fromAnsi = Utils::FromAnsi(bytes);
    FUZZ_CHECK(fromAnsi.toStdString() == ansiAsUtf8, "FromAnsi and AnsiToUtf8 differ on " << Fuzz::show(bytes));
    bool exact = false;
    FUZZ_CHECK(Utils::ToAnsi(fromAnsi, &exact) == bytes && exact, "ToAnsi(FromAnsi) differs on " << Fuzz::show(bytes));

    // UTF-8: the platform's verdict is Qt's; valid text comes back byte for byte.
    bool valid = false;
    const std::u16string utf16 = codecs::Utf8ToUtf16(raw, &valid);
    QStringDecoder qtUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString qtText = qtUtf8.decode(bytes);
    FUZZ_CHECK(valid == !qtUtf8.hasError(), "validity " << valid << " where Qt says " << !qtUtf8.hasError() << ": " << Fuzz::show(bytes));
    if (valid) {
        FUZZ_CHECK(codecs::Utf16ToUtf8(utf16) == raw, "valid UTF-8 does not come back: " << Fuzz::show(bytes));
        FUZZ_CHECK(std::u16string_view(reinterpret_cast<const char16_t*>(qtText.utf16()), size_t(qtText.size())) == utf16,
                   "the platform and Qt decode " << Fuzz::show(bytes) << " differently");
    }
    FUZZ_CHECK(!hasLoneSurrogate(utf16), "decoded UTF-8 holds a lone surrogate: " << Fuzz::show(bytes));

    // The bytes as UTF-16 units: any text without a lone surrogate comes back.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const std::string asUtf8 = codecs::Utf16ToUtf8(units);
    bool unitsValid = false;
    const std::u16string unitsBack = codecs::Utf8ToUtf16(asUtf8, &unitsValid);
    if (!hasLoneSurrogate(units))
        FUZZ_CHECK(unitsValid && unitsBack == units, "UTF-16 through UTF-8 does not come back");
    // Unit for unit: fromUtf16 would take a leading U+FEFF or U+FFFE as a byte-order mark.
    const QString unitsText(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));

    // ANSI from text: the shared conversion and the platform's agree ('?' per character).
    if (!hasLoneSurrogate(units))
        FUZZ_CHECK(Utils::ToAnsi(unitsText).toStdString() == codecs::Utf8ToAnsi(asUtf8),
                   "ToAnsi and Utf8ToAnsi differ on " << Fuzz::show(unitsText));

    // OEM 850: an exact conversion reads back as the text.
    bool oemExact = false;
    const QByteArray oem = Utils::ToOem(unitsText, &oemExact);
    if (oemExact) {
        QString back;
        for (char b : oem) back += QChar(Fuzz::fromCp850(static_cast<unsigned char>(b)));
        FUZZ_CHECK(back == unitsText, "OEM 850 " << Fuzz::show(oem) << " reads back as " << Fuzz::show(back)
                                                 << ", not " << Fuzz::show(unitsText));
    }
    return 0;
}
