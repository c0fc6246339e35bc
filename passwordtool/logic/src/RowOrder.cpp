/*
 * Sorts the result list by giving a permutation of row indexes for one column, for plain UserRow
 * vectors and for the packed UserRowStore alike through OrderBy. The state column sorts by the
 * rank of each row's state mark. Other columns sort by locale collation keys, ignoring case.
 * CompareUserRows applies the same two rules to a single pair of rows.
 */
#include "passwordtool/RowOrder.h"

#include <algorithm>
#include <numeric>

namespace PasswordTool {

namespace {

// Disabled, locked out, to change, expired, never expires, active, unknown.
int StateRank(const AccountState& state)
{
    // MarkOf picks one mark by precedence, so an account that is both disabled and locked out
    // ranks as disabled.
    switch (MarkOf(state)) {
    case StateMark::Disabled: return 0;
    case StateMark::LockedOut: return 1;
    case StateMark::MustChange: return 2;
    case StateMark::Expired: return 3;
    case StateMark::NeverExpires: return 4;
    case StateMark::Active: return 5;
    case StateMark::Unknown: break;
    }
    return 6;
}

// The order of count rows by column, reading a row's text or state through
// the accessors given: the list's packed rows and plain rows sort alike.
template <typename TextOf, typename StateOf>
std::vector<int> OrderBy(std::size_t count, int column, bool descending, TextOf textOf, StateOf stateOf)
{
    std::vector<int> order(count);
    // order[i] ends as the index of the row placed at i, the form UserRowStore::reorder takes.
    std::iota(order.begin(), order.end(), 0);
    auto sortBy = [&](auto less) {
        // Descending swaps the arguments instead of reversing, so equal rows keep their first
        // order in both directions.
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    };
    if (column == kStateColumn) {
        // Ranks are computed once per row, not once per comparison.
        std::vector<int> ranks(count);
        for (std::size_t i = 0; i < count; ++i)
            ranks[i] = StateRank(stateOf(i));
        sortBy([&](int a, int b) { return ranks[std::size_t(a)] < ranks[std::size_t(b)]; });
        return order;
    }
    const QCollator collator = RowCollator();
    // Keys are built once per row, so a packed row's text is unpacked once rather than at every
    // comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(textOf(i)));
    sortBy([&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
    return order;
}

} // namespace

QCollator RowCollator()
{
    QCollator collator {QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode off, "user10" sorts before "user9".
    collator.setNumericMode(false);
    return collator;
}

const QString& ColumnText(const UserRow& row, int column)
{
    // Column 0 and any column out of range both give the caption.
    if (column <= 0 || column > static_cast<int>(row.further.size()))
        return row.caption;
    return row.further[static_cast<std::size_t>(column - 1)];
}

int CompareUserRows(const UserRow& first, const UserRow& second, int column,
                    const QCollator& collator)
{
    // Ranks run from 0 to 6, so the difference cannot overflow; only its sign matters.
    if (column == kStateColumn)
        return StateRank(first.state) - StateRank(second.state);
    return collator.compare(ColumnText(first, column), ColumnText(second, column));
}

std::vector<int> RowOrder(const std::vector<UserRow>& rows, int column, bool descending)
{
    return OrderBy(
        rows.size(), column, descending, [&](std::size_t i) { return ColumnText(rows[i], column); },
        [&](std::size_t i) -> const AccountState& { return rows[i].state; });
}

std::vector<int> RowOrder(const UserRowStore& rows, int column, bool descending)
{
    return OrderBy(
        rows.size(), column, descending, [&](std::size_t i) { return rows.columnText(i, column); },
        [&](std::size_t i) -> const AccountState& { return rows.state(i); });
}

} // namespace PasswordTool
