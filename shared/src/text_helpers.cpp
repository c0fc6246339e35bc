/*
 * Small text helpers: result codes as fixed-width hex, system and LDAP messages cut to their first
 * line in neutral, French or US English, ';'-separated field access, extension removal, ASCII-only
 * case mapping, and filling the first "%1" of a pattern. The message helpers share SystemText and
 * FirstLine, and the field helpers share ExtractField.
 */
#include "shared/Utils.h"

#include "platform/ascii_case.h"
#include "platform/message_table.h"

#include <array>

namespace Utils {

// Upper-case hex padded to eight digits: 1312 gives "0x00000520".
QString FormatResultCode(ResultCode code)
{
    return QStringLiteral("0x")
           + QString::number(code, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

namespace {

QString FirstLine(const QString& text)
{
    const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"));
    return lineEnd < 0 ? text : text.left(lineEnd);
}

QString SystemText(ResultCode code, std::uint32_t languageId)
{
    // Only the reported length is read, capped by the 255-unit buffer, and only up to the first
    // "\r\n".
    std::array<char16_t, 255> buffer {};
    const std::uint32_t length =
        platform::FormatMessage(platform::kFormatMessageFromSystem, code, languageId,
                                buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    return FirstLine(QString::fromUtf16(buffer.data(), static_cast<qsizetype>(length)));
}

std::uint32_t Language(bool french)
{
    return french ? platform::kLangFrench : platform::kLangEnglishUs;
}

} // namespace

QString SystemErrorText(ResultCode code)
{
    return SystemText(code, platform::kLangNeutral);
}

QString SystemErrorText(ResultCode code, bool french)
{
    return SystemText(code, Language(french));
}

QString LdapErrorText(ResultCode code, bool french)
{
    return FirstLine(QString::fromStdU16String(platform::LdapErr2String(code, Language(french))));
}

int CountChar(const QString& text, QChar ch)
{
    // Counts fields rather than separators: "a;b" gives 2, "abc" gives 1, and empty text gives 0.
    if (text.isEmpty())
        return 0;
    return static_cast<int>(text.count(ch)) + 1;
}

int FieldCount(const QString& text)
{
    return CountChar(text, QLatin1Char(';'));
}

// Fields count from 1. Without a separator, the whole text comes back for any n; an n below 1 or
// past the last field gives an empty string. Example: "a;b;c" with n 3: the second ';' raises
// field to 3, no ';' follows it, so the result is "c".
QString ExtractField(const QString& text, QChar sep, int n)
{
    if (!text.contains(sep))
        return text;
    if (n == 1)
        return text.left(text.indexOf(sep));
    int field = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != sep)
            continue;
        if (++field == n) {
            const qsizetype next = text.indexOf(sep, i + 1);
            return next < 0 ? text.mid(i + 1) : text.mid(i + 1, next - i - 1);
        }
    }
    return QString();
}

QString FieldAt(const QString& text, int n)
{
    return ExtractField(text, QLatin1Char(';'), n);
}

QString RemoveExtension(const QString& fileName)
{
    // A name shorter than two units, or one without a dot, gives an empty string; "a.b.c" gives
    // "a.b".
    if (fileName.size() < 2)
        return QString();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot);
}

char16_t AsciiUpper(char16_t unit) { return platform::AsciiUpper(unit); }

char16_t AsciiLower(char16_t unit) { return platform::AsciiLower(unit); }

QString AsciiUpper(QString text)
{
    for (QChar& c : text)
        c = QChar(platform::AsciiUpper(c.unicode()));
    return text;
}

QString AsciiLower(QString text)
{
    for (QChar& c : text)
        c = QChar(platform::AsciiLower(c.unicode()));
    return text;
}

QString FillFirst(QString pattern, const QString& value)
{
    // Only the first "%1" is replaced; any later one stays as written.
    const qsizetype at = pattern.indexOf(QLatin1String("%1"));
    if (at >= 0)
        pattern.replace(at, 2, value);
    return pattern;
}

} // namespace Utils
