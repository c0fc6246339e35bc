#include "passwordtool/RowOrder.h"

#include <algorithm>
#include <numeric>

namespace PasswordTool {

namespace {

// Disabled, locked out, to change, expired, never expires, active, unknown.
int StateRank(const UserRow& row)
{
    switch (MarkOf(row.state)) {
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

} // namespace

QCollator RowCollator()
{
    QCollator collator {QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

const QString& ColumnText(const UserRow& row, int column)
{
    if (column <= 0 || column > static_cast<int>(row.further.size()))
        return row.caption;
    return row.further[static_cast<std::size_t>(column - 1)];
}

int CompareUserRows(const UserRow& first, const UserRow& second, int column,
                    const QCollator& collator)
{
    if (column == kStateColumn)
        return StateRank(first) - StateRank(second);
    return collator.compare(ColumnText(first, column), ColumnText(second, column));
}

std::vector<int> RowOrder(const std::vector<UserRow>& rows, int column, bool descending)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    auto sortBy = [&](auto less) {
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    };
    if (column == kStateColumn) {
        std::vector<int> ranks(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            ranks[i] = StateRank(rows[i]);
        sortBy([&](int a, int b) { return ranks[std::size_t(a)] < ranks[std::size_t(b)]; });
        return order;
    }
    const QCollator collator = RowCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const UserRow& row : rows)
        keys.push_back(collator.sortKey(ColumnText(row, column)));
    sortBy([&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
    return order;
}

} // namespace PasswordTool
