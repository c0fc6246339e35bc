#pragma once

#include "passwordtool/SearchRows.h"

#include <QString>

namespace PasswordTool {

// The seven lines shown when the pointer rests on a row; empty without a row.
QString InfoTipText(const UserRow* row, bool french);

} // namespace PasswordTool
