#pragma once

// The order of the result list after a click on a column header.

#include "passwordtool/SearchRows.h"

#include <QString>

namespace PasswordTool {

// UTF-16 units compared one by one after folding a-z to A-Z only (É and é
// stay apart); the first differing pair decides by its difference, else the
// difference of the lengths.
int CompareFoldedAscii(const QString& first, const QString& second);

// The text of a row in a column: the caption for 0, further text c for c >= 1.
const QString& ColumnText(const UserRow& row, int column);

// The state column: the list shows it first, the model holds it after the
// four columns so that their numbers stay 0 to 3.
inline constexpr int kStateColumn = 4;

// By the column's text; by the state mark (most pressing first) for kStateColumn.
int CompareUserRows(const UserRow& first, const UserRow& second, int column);

} // namespace PasswordTool
