#pragma once

// The password tool's globals: set during start-up, read by every window. Those both
// programs keep are in shared/Variables.h.

#include "passwordtool/PasswordPolicy.h"
#include "shared/Variables.h"

#include <QString>

#include <cstdint>

namespace Variables {

inline QString ProgramFolder;
inline QString ConfigFilePath;
inline QString LdapPath;
inline QString LdapFilter;
inline bool MustChangePassword = true;
inline bool HideMustChange = false;
inline std::int32_t SortColumn = 0;
inline bool StopRequested = false;
// The domain's password rules, read with the first search that needs them.
inline PasswordTool::PasswordPolicy DomainPolicy;

} // namespace Variables
