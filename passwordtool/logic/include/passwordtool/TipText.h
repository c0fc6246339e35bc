#pragma once

#include "passwordtool/SearchRows.h"

#include <QString>

namespace PasswordTool {

// The lines shown when the pointer rests on a row: the seven facts, then the
// account's state; empty without a row.
QString InfoTipText(const UserRow* row, bool french);

// "2 000 utilisateur(s)" or "2,000 user(s)": the status bar's row count.
QString RowCountText(int rows, bool french);

} // namespace PasswordTool
