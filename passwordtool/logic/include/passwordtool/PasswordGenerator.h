#pragma once

// Random passwords that meet the domain's rules, to be read to a user once.

#include "passwordtool/PasswordPolicy.h"

#include <QString>
#include <QStringList>

namespace PasswordTool {

// Shortest password generated, whatever the domain allows.
inline constexpr int kGeneratedMinLength = 12;

// A password of max(policy.minLength, kGeneratedMinLength) characters with a
// capital, a small letter, a digit and a sign, from letters that cannot be
// mistaken for one another when read aloud, drawn from the system's
// cryptographic random source. It never contains one of names (the logon
// name, the parts of the display name) of three characters or more, which
// the domain's complexity rule refuses.
QString GeneratePassword(const PasswordPolicy& policy, const QStringList& names);

// The parts of a display name the complexity rule looks for: split at blanks,
// commas, full stops, hyphens, underscores and '#', three characters or more.
QStringList NameParts(const QString& displayName);

} // namespace PasswordTool
