#include "passwordtool/RowOrder.h"

#include "shared/Utils.h"

namespace PasswordTool {

int CompareFoldedAscii(const QString& first, const QString& second)
{
    const qsizetype common = std::min(first.size(), second.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = int(Utils::AsciiUpper(first.at(i).unicode())) - int(Utils::AsciiUpper(second.at(i).unicode()));
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(first.size() - second.size());
}

const QString& ColumnText(const UserRow& row, int column)
{
    if (column <= 0 || column > static_cast<int>(row.further.size()))
        return row.caption;
    return row.further[static_cast<std::size_t>(column - 1)];
}

int CompareUserRows(const UserRow& first, const UserRow& second, int column)
{
    if (column == kStateColumn) {
        // Disabled, locked out, to change, expired, never expires, active, unknown.
        auto rank = [](const UserRow& row) {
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
        };
        return rank(first) - rank(second);
    }
    return CompareFoldedAscii(ColumnText(first, column), ColumnText(second, column));
}

} // namespace PasswordTool
