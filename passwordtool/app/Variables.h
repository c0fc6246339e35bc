#pragma once

// The password tool's globals: set during start-up, read by every window.

#include "passwordtool/PasswordPolicy.h"

#include <QString>

#include <cstdint>

namespace Variables {

inline bool FrenchMode = false;
inline QString ProgramFolder;
inline QString ConfigFilePath;
inline QString LocalComputer;
inline QString CurrentUser;
inline QString PdcName;
inline QString NetbiosDomainName;
inline QString DnsDomainName;
inline QString DomainDn;
inline QString LdapPath;
inline QString LdapFilter;
inline bool MustChangePassword = true;
inline bool HideMustChange = false;
inline std::int32_t SortColumn = 0;
inline bool StopRequested = false;
// The domain's password rules, read with the first search that needs them.
inline PasswordTool::PasswordPolicy DomainPolicy;

} // namespace Variables
