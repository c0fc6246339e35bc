#pragma once

// The order of the result list after a click on a column header.

#include "passwordtool/SearchRows.h"
#include "passwordtool/UserRowStore.h"

#include <QCollator>
#include <QString>

#include <vector>

namespace PasswordTool {

// Names compare as the user's language sorts them ("Émile" before "Zoé"),
// letter case aside ("anne" and "Anne" are equal).
QCollator RowCollator();

// The text of a row in a column: the caption for 0, further text c for c >= 1.
const QString& ColumnText(const UserRow& row, int column);

// The state column: the list shows it first, the model holds it after the
// four columns so that their numbers stay 0 to 3.
inline constexpr int kStateColumn = 4;

// By the column's text through collator; by the state mark (most pressing
// first) for kStateColumn.
int CompareUserRows(const UserRow& first, const UserRow& second, int column,
                    const QCollator& collator);

// The positions of rows in the column's order, ascending or descending; rows
// that compare equal keep their order either way. Each text's sort key is
// made once, so that a list of tens of thousands sorts at once.
std::vector<int> RowOrder(const std::vector<UserRow>& rows, int column, bool descending);
std::vector<int> RowOrder(const UserRowStore& rows, int column, bool descending);

} // namespace PasswordTool
