#pragma once

// The rows of the result list: four shown columns over UserRow, in the order
// the directory returned them until a sort.

#include "passwordtool/SearchRows.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

class UserListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Compare = std::function<int(const PasswordTool::UserRow&, const PasswordTool::UserRow&)>;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetHeaders(const QStringList& headers);
    void Clear();
    void Append(PasswordTool::UserRow row);
    // Ascending by compare; rows that compare equal keep their order.
    void Sort(const Compare& compare);
    const PasswordTool::UserRow* Row(int row) const;

private:
    std::vector<PasswordTool::UserRow> rows_;
    QStringList headers_;
};
