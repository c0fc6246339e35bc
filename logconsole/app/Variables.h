#pragma once

// The console's globals, set once during start-up and read everywhere after: those both
// programs keep (shared/Variables.h) and the console's own.

#include "shared/Variables.h"

#include <QString>

namespace Variables {

// The log store's folder, ending with "/": the program's folder when the store is beside
// it, else where the command line, the environment or the configuration named it.
inline QString LogRoot;
// The program as invoked (a link is not followed); empty: the running executable.
inline QString ProgramFile;
// False when the store was found elsewhere than beside the program: a launcher then
// names it with --store.
inline bool LogRootBesideProgram = true;

} // namespace Variables
