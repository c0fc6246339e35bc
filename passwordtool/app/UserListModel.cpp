/*
 * Holds the result list's rows in a packed store and shows them to a view as a table. Rows reach
 * the store through Append at once, but the view only sees the first published_ of them. Publish
 * widens that count with one insert announcement. rowCount, data and Row all stop at published_,
 * so a row that is stored but not yet published stays hidden from the view. Sort and UpdateState
 * change rows in place and keep the view's persistent indexes and cells in step.
 */
#include "UserListModel.h"

#include "passwordtool/RowOrder.h"

#include <algorithm>
#include <map>

using PasswordTool::UserRow;

int UserListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children. The count is published_, not the
    // number of rows stored.
    return parent.isValid() ? 0 : published_;
}

int UserListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QIcon UserListModel::StateIcon(PasswordTool::StateMark mark)
{
    using PasswordTool::StateMark;
    // Loaded once: a list of thousands of rows asks for them at every paint.
    static const std::map<StateMark, QIcon> icons = [] {
        const std::pair<StateMark, const char*> names[] = {
            {StateMark::Active, "active"},         {StateMark::Disabled, "disabled"},
            {StateMark::LockedOut, "locked"},      {StateMark::MustChange, "mustchange"},
            {StateMark::Expired, "expired"},       {StateMark::NeverExpires, "neverexpires"},
            {StateMark::Unknown, "unknown"},
        };
        std::map<StateMark, QIcon> loaded;
        for (const auto& [mark, name] : names)
            loaded.emplace(mark, QIcon(QStringLiteral(":/pictures/state-%1.png").arg(QLatin1String(name))));
        return loaded;
    }();
    return icons.at(mark);
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    // Bounded by rowCount(), so rows that are stored but not yet published give an empty value.
    if (index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto at = static_cast<std::size_t>(index.row());
    // The state column carries only an icon, and the text columns carry only display text.
    if (index.column() == PasswordTool::kStateColumn)
        return role == Qt::DecorationRole ? QVariant(StateIcon(PasswordTool::MarkOf(rows_.state(at)))) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    return rows_.columnText(at, index.column());
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= headers_.size())
        return {};
    return headers_.at(section);
}

void UserListModel::SetHeaders(const QStringList& headers)
{
    headers_ = headers;
    // Every column is named in the signal, whether or not headers_ has an entry for it; headerData
    // gives nothing for the missing ones.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void UserListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    published_ = 0;
    // With the timer invalid, the next Append publishes straight away, so a new search shows its
    // first row at once.
    sincePublish_.invalidate();
    endResetModel();
}

void UserListModel::Append(const UserRow& row)
{
    rows_.append(row);
    // For example, rows appended at 0, 10 and 30 ms publish only the first one. A row at 45 ms
    // publishes all three that waited. Rows appended after that wait for a later Append past the
    // interval or for a call to Publish.
    if (!sincePublish_.isValid() || sincePublish_.elapsed() >= kPublishIntervalMs)
        Publish();
}

void UserListModel::Publish()
{
    // The timer restarts even when there is nothing new, so the interval counts from the last
    // call.
    sincePublish_.start();
    const int total = AppendedRows();
    if (published_ == total)
        return;
    // For example, with published_ 3 and 7 rows stored, rows 3 to 6 are announced. The count
    // changes between begin and end, as Qt requires.
    beginInsertRows({}, published_, total - 1);
    published_ = total;
    endInsertRows();
}

void UserListModel::Sort(int column, bool descending)
{
    // Every stored row becomes visible first, so the sort and the remapping below cover the same
    // rows.
    Publish();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = PasswordTool::RowOrder(rows_, column, descending);
    std::vector<int> newPosition(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    rows_.reorder(order);

    // The selected row stays selected where it moved to.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
    // Persistent indexes, such as the selection, must be remapped between the two layout signals.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool UserListModel::UpdateState(const QString& dn, const PasswordTool::AccountState& state)
{
    // columnText numbers the text fields one past their UserRow index.
    const int dnColumn = 1 + UserRow::DistinguishedName;
    for (int i = 0; i < published_; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The DN is matched without regard to case, among published rows only; the first match
        // wins.
        if (rows_.columnText(at, dnColumn).compare(dn, Qt::CaseInsensitive) != 0)
            continue;
        rows_.setState(at, state);
        // Every column is refreshed, so the state icon repaints along with the text.
        emit dataChanged(index(i, 0), index(i, kColumns - 1));
        return true;
    }
    return false;
}

std::optional<UserRow> UserListModel::Row(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    // The row is rebuilt as a copy from the packed store.
    return rows_.row(static_cast<std::size_t>(row));
}
