/*
 * Reads the tool's settings file and turns its lines into ConfigSettings. ReadConfigFile trims
 * control characters and blanks from both ends of each line, then hands it to ApplyConfigLine,
 * which matches four exact key prefixes and ignores every other line. The two boolean keys take
 * True or False in any case, or a plain decimal number where nonzero means true; any other value
 * leaves the setting as it was. ReplaceDomainPlaceholder later puts the domain's DN into the
 * configured path.
 */
#include "passwordtool/ConfigFile.h"

#include "shared/Utils.h"

#include <QRegularExpression>

#include <utility>

namespace PasswordTool {

namespace {

bool IsControlOrBlank(QChar ch)
{
    // Any code unit up to and including the space counts; the no-break space and other Unicode
    // blanks are kept.
    return ch.unicode() <= 32;
}

} // namespace

QString TrimControlChars(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // An empty or all-blank line ends with begin equal to end and yields an empty string.
    while (begin < end && IsControlOrBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsControlOrBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString ConfigValue(const QString& line)
{
    // A line of fewer than two characters gives an empty value, even "=" alone.
    if (line.size() < 2)
        return {};
    // Only the first '=' splits key from value, so "LDAPFilter=(cn=x)" gives "(cn=x)".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    return line.mid(equals + 1);
}

bool ParseConfigBoolean(const QString& value, bool& flag)
{
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        flag = true;
        return true;
    }
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        flag = false;
        return true;
    }
    // Plain decimal numbers only: no hexadecimal, no "inf" or "nan".
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // A value such as "yes" or "0x1" returns false and leaves flag untouched.
    if (!number.match(value).hasMatch())
        return false;
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    if (!ok)
        return false;
    // "1e3" gives 1000, so true; "0.0" and "-0" both give zero, so false.
    flag = parsed != 0.0;
    return true;
}

void ApplyConfigLine(const QString& line, ConfigSettings& settings)
{
    // Keys match exactly, letter case and equals sign included.
    if (line.startsWith(QLatin1String("LDAPPath=")))
        settings.LdapPath = ConfigValue(line);
    if (line.startsWith(QLatin1String("LDAPFilter=")))
        settings.LdapFilter = ConfigValue(line);
    if (line.startsWith(QLatin1String("UserMustChangePassword=")))
        ParseConfigBoolean(ConfigValue(line), settings.MustChangePassword);
    if (line.startsWith(QLatin1String("HideChangePassword=")))
        ParseConfigBoolean(ConfigValue(line), settings.HideMustChange);
}

QString DecodeConfigText(QByteArray bytes)
{
    return ConfigText::Decode(std::move(bytes));
}

bool ReadConfigFile(const QString& path, ConfigSettings& settings)
{
    const ConfigText::Lines read = ConfigText::Read(path);
    // Lines apply in file order, so a repeated key keeps its last value.
    for (const QString& line : read.lines)
        ApplyConfigLine(TrimControlChars(line), settings);
    // The result reports truncation, not success.
    return read.truncated;
}

QString ReplaceDomainPlaceholder(const QString& ldapPath, const QString& domainDn)
{
    const QString placeholder = QString::fromLatin1(kDomainPlaceholder);
    // Only the first occurrence is replaced, matched in any case; a path without the placeholder
    // comes back unchanged.
    const qsizetype at = ldapPath.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return ldapPath;
    QString result = ldapPath;
    return result.replace(at, placeholder.size(), domainDn);
}

} // namespace PasswordTool
