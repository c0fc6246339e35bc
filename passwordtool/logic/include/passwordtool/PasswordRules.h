#pragma once

// The domain's rules checked against a typed password before it is sent, so
// that a refusal names what this password breaks rather than every rule.

#include "passwordtool/PasswordPolicy.h"

#include <QString>
#include <QStringList>

namespace PasswordTool {

// The rules of policy that password breaks, as lines for the administrator:
// its length, the kinds of characters the complexity rule asks for (three of
// capitals, small letters, digits, signs, other letters), and the account's
// names that it must not contain (the logon name and the parts of the display
// name, of three characters or more, in any letter case). Empty when it meets
// them all, or when the policy is unknown. History and minimum age are not
// checked: an administrator's reset is not held to them.
QStringList BrokenRules(const QString& password, const PasswordPolicy& policy,
                        const QString& logonName, const QString& displayName, bool french);

} // namespace PasswordTool
