#pragma once

// What a search makes of the directory's answer: the filter it sends and one
// result row per entry read.

#include "passwordtool/AccountState.h"

#include <QString>
#include <QStringList>

#include <array>

namespace PasswordTool {

inline constexpr char kUserAttributes[] = "sAMAccountName;sn;givenName;title;displayName;mail";
// What every row is read for, in one read per entry: the six facts, then the
// account state's attributes (kStateAttributes).
inline constexpr char kRowAttributes[] = "sAMAccountName;sn;givenName;title;displayName;mail;"
                                         "userAccountControl;lockoutTime;pwdLastSet;adminCount;"
                                         "isCriticalSystemObject";

// One row of the result list: the identifier as caption, then seven further
// texts, of which the first three are shown as columns.
struct UserRow {
    enum Further {
        LastName = 0,
        FirstName = 1,
        Container = 2,
        Title = 3,
        FullName = 4,
        Mail = 5,
        DistinguishedName = 6,
    };

    QString caption;
    std::array<QString, 7> further;
    // Not a column: the state icon, its tip line and the password dialog.
    AccountState state;

    const QString& text(Further which) const { return further[static_cast<std::size_t>(which)]; }
};

// The filter template with every "%s" replaced by the search text. The text is
// escaped first (keeping "*" as the wildcard) so that nothing typed changes the
// filter's structure.
QString BuildSearchFilter(const QString& filterTemplate, const QString& searchText);

// The name of the container that holds the entry at path: the value of the
// DN's second component. Escaped commas stay inside their component, and the
// value is shown unescaped (OU=Sales\, East gives "Sales, East").
QString ContainerName(const QString& path);

// A row from the values of kRowAttributes (or of kUserAttributes alone, which
// leaves the state unknown), read for the entry at path. The state is judged
// against policy at the time now.
UserRow UserRowFromValues(const QStringList& values, const QString& path,
                          const PasswordPolicy& policy = {}, std::int64_t now = DirectoryTimeNow());

} // namespace PasswordTool
