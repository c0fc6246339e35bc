#pragma once

// The globals both programs keep, set once during start-up and read everywhere after.
// Each program's own Variables.h adds its own to the same namespace.

#include <QString>

namespace Variables {

// True when the user's abbreviated language name begins with "FR".
inline bool FrenchMode = false;
// The primary domain controller without leading backslashes; empty when none was found.
inline QString PdcName;
inline QString NetbiosDomainName;
// Lower case; "local" when the domain lookup raised a failure; empty when nothing was found.
inline QString DnsDomainName;
inline QString DomainDn;
inline QString LocalComputer;
// DOMAIN\user; empty when the lookup failed.
inline QString CurrentUser;

} // namespace Variables
