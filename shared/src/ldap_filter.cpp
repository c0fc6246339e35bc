#include "shared/Utils.h"

namespace Utils {
namespace {

// RFC 4515: the characters that would change a filter's structure.
QString Escape(const QString& value, bool keepWildcard)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '*':
            out += keepWildcard ? QStringLiteral("*") : QStringLiteral("\\2a");
            break;
        case '(': out += QStringLiteral("\\28"); break;
        case ')': out += QStringLiteral("\\29"); break;
        case '\\': out += QStringLiteral("\\5c"); break;
        case 0: out += QStringLiteral("\\00"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString LdapFilterEscape(const QString& value)
{
    return Escape(value, false);
}

QString LdapFilterEscapeKeepWildcard(const QString& value)
{
    return Escape(value, true);
}

} // namespace Utils
