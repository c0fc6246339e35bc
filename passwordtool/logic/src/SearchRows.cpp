#include "passwordtool/SearchRows.h"

#include "passwordtool/ConfigFile.h"
#include "shared/Utils.h"

#include <optional>

namespace PasswordTool {

namespace {

// Position just past the end of the DN component starting at from: the next
// comma not escaped by a backslash, or the end of the text.
qsizetype ComponentEnd(const QString& dn, qsizetype from)
{
    for (qsizetype i = from; i < dn.size(); ++i) {
        if (dn.at(i) == QLatin1Char('\\'))
            ++i; // the escaped character (or the first of a hex pair) is never a separator
        else if (dn.at(i) == QLatin1Char(','))
            return i;
    }
    return dn.size();
}

std::optional<int> HexDigit(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return std::nullopt;
}

// RFC 4514 value unescaping: "\," and the like give the character, "\C3\A9"
// gives the UTF-8 bytes they spell.
QString UnescapeDnValue(const QString& value)
{
    QString result;
    QByteArray pendingBytes;
    auto flushBytes = [&] {
        result += QString::fromUtf8(pendingBytes);
        pendingBytes.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < value.size()) {
            const auto high = HexDigit(value.at(i + 1));
            const auto low = i + 2 < value.size() ? HexDigit(value.at(i + 2)) : std::nullopt;
            if (high && low) {
                pendingBytes.append(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
            flushBytes();
            result += value.at(i + 1);
            ++i;
            continue;
        }
        flushBytes();
        result += ch;
    }
    flushBytes();
    return result;
}

} // namespace

QString BuildSearchFilter(const QString& filterTemplate, const QString& searchText)
{
    QString filter = filterTemplate;
    return filter.replace(QLatin1String("%s"), Utils::LdapFilterEscapeKeepWildcard(searchText),
                          Qt::CaseSensitive);
}

QString ContainerName(const QString& path)
{
    const QString dn = Utils::LdapPathToDn(path);
    const qsizetype firstEnd = ComponentEnd(dn, 0);
    if (firstEnd >= dn.size())
        return {};
    const qsizetype parentStart = firstEnd + 1;
    const QString parentComponent = dn.mid(parentStart, ComponentEnd(dn, parentStart) - parentStart);
    return UnescapeDnValue(ConfigValue(parentComponent));
}

UserRow UserRowFromValues(const QStringList& values, const QString& path)
{
    auto value = [&](qsizetype i) { return i < values.size() ? values.at(i) : QString(); };
    UserRow row;
    row.caption = value(0);
    row.further = {value(1), value(2), ContainerName(path), value(3),
                   value(4), value(5), Utils::LdapPathToDn(path)};
    return row;
}

} // namespace PasswordTool
