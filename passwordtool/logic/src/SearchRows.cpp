/*
 * Builds the search filter from the configured template and turns one directory entry's values
 * into a UserRow with its classified account state.
 */
#include "passwordtool/SearchRows.h"

#include "shared/Utils.h"

namespace PasswordTool {

QString BuildSearchFilter(const QString& filterTemplate, const QString& searchText)
{
    QString filter = filterTemplate;
    // Every "%s" is replaced, case-sensitively, by the escaped search text; wildcards typed by the
    // user stay wildcards.
    return filter.replace(QLatin1String("%s"), Utils::LdapFilterEscapeKeepWildcard(searchText),
                          Qt::CaseSensitive);
}

QString ContainerName(const QString& path)
{
    return Utils::RdnValue(Utils::LdapPathToDn(path), 2);
}

UserRow UserRowFromValues(const QStringList& values, const QString& path,
                          const PasswordPolicy& policy, std::int64_t now)
{
    // Values missing at the end read as empty.
    auto value = [&](qsizetype i) { return i < values.size() ? values.at(i) : QString(); };
    UserRow row;
    row.caption = value(0);
    // Value 0 is the caption; the container and DN come from the path, not from the values.
    row.further = {value(1), value(2), ContainerName(path), value(3),
                   value(4), value(5), Utils::LdapPathToDn(path)};
    const AccountFacts facts {value(6), value(7), value(8), value(9), value(10)};
    // The caption serves as the logon name for the protected-account check.
    row.state = ClassifyAccount(facts, row.caption, policy, now);
    return row;
}

} // namespace PasswordTool
