#pragma once

// The console's globals, set once during start-up and read everywhere after.

#include <QString>

namespace Variables {

// True when the user's abbreviated language name begins with "FR".
inline bool FrenchMode = false;
// The program's folder (or the folder the window was given), ending with "/".
inline QString LogRoot;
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
