/*
 * Escapes text for LDAP search filters through the platform helper; the second function escapes
 * around each '*', so the wildcards stay.
 */
#include "shared/Utils.h"

#include "platform/ldap_filter.h"

namespace Utils {

QString LdapFilterEscape(const QString& value)
{
    return QString::fromStdString(platform::EscapeFilterValue(value.toStdString()));
}

QString LdapFilterEscapeKeepWildcard(const QString& value)
{
    // For example, "a*(b" splits into "a" and "(b"; each part is escaped, then the parts are
    // rejoined with '*'.
    QStringList parts = value.split(QLatin1Char('*'));
    for (QString& part : parts)
        part = LdapFilterEscape(part);
    return parts.join(QLatin1Char('*'));
}

} // namespace Utils
