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

int CompareUserRows(const UserRow& first, const UserRow& second, int column);

} // namespace PasswordTool
