#pragma once

// Ordering of tree texts by the user's locale collation, case-sensitive, the
// way the tree is sorted after a main-menu refresh.

#include <QCollator>
#include <QStringList>

#include <vector>

namespace LogStore {

// A case-sensitive collator of the user's locale.
QCollator TreeCollator();

// The positions of texts in ascending collation order (stable for equal texts).
// Sort keys are computed once per text: comparing through the collator costs
// several times more on large folders.
std::vector<int> CollationOrder(const QStringList& texts, const QCollator& collator);

// The texts themselves in that order.
void SortByCollation(QStringList& texts, const QCollator& collator);

} // namespace LogStore
