#pragma once

// What the directory says about an account's state: disabled, locked out,
// password to change or expired, password that never expires, and whether it
// is one of the domain's built-in or protected accounts.

#include "passwordtool/PasswordPolicy.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace PasswordTool {

// Read with the other facts of every row, in this order.
inline constexpr char kStateAttributes[] =
    "userAccountControl;lockoutTime;pwdLastSet;adminCount;isCriticalSystemObject";

// The attributes' texts as read; empty when absent or not readable.
struct AccountFacts {
    QString userAccountControl;
    QString lockoutTime;
    QString pwdLastSet;
    QString adminCount;
    QString isCriticalSystemObject;
};

struct AccountState {
    bool known = false; // userAccountControl was read
    bool disabled = false;
    bool lockedOut = false;
    bool mustChange = false; // pwdLastSet 0: change at the next logon
    bool expired = false;    // older than the domain's maximum age
    bool neverExpires = false;
    bool protectedAccount = false; // krbtgt, adminCount=1, critical system object
};

// The one mark a row shows, the most pressing state first.
enum class StateMark { Unknown, Active, Disabled, LockedOut, MustChange, Expired, NeverExpires };

// The current time as the directory counts it: 100 ns since 1601-01-01 UTC.
std::int64_t DirectoryTimeNow();

// logonName is the sAMAccountName (krbtgt is protected whatever its flags).
AccountState ClassifyAccount(const AccountFacts& facts, const QString& logonName,
                             const PasswordPolicy& policy, std::int64_t now);

StateMark MarkOf(const AccountState& state);

// True when the account's groups (its tokenGroups, as SIDs) hold one of the
// domain's privileged groups: Domain, Enterprise and Schema Admins (of the
// domain domainSid), Administrators, Account, Server, Print and Backup Operators.
bool HoldsPrivilegedGroup(const QStringList& groupSids, const QString& domainSid);

// "État : désactivé, verrouillé" or "State : disabled, locked out".
QString StateTipLine(const AccountState& state, bool french);

} // namespace PasswordTool
