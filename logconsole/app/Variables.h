#pragma once

// The console's globals, set once during start-up and read everywhere after.

#include <QString>

namespace Variables {

// True when the user's abbreviated language name begins with "FR".
inline bool FrenchMode = false;
// The log store's folder, ending with "/": the program's folder when the store is beside
// it, else where the command line, the environment or the configuration named it.
inline QString LogRoot;
// The program as invoked (a link is not followed); empty: the running executable.
inline QString ProgramFile;
// False when the store was found elsewhere than beside the program: a launcher then
// names it with --store.
inline bool LogRootBesideProgram = true;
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
