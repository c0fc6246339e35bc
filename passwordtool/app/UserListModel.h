#pragma once

// The rows of the result list: four columns of text over UserRow and, as the
// fifth (shown first by the list), the state icon; in the order the directory
// returned them until a sort.
//
// Rows appended while a search reads its entries reach the view in batches,
// at most every kPublishInterval: each announcement makes the view lay out and
// repaint, and one per row cost more than reading the entries. The first row
// of a search is shown at once.

#include "passwordtool/SearchRows.h"
#include "passwordtool/UserRowStore.h"

#include "passwordtool/AccountState.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QElapsedTimer>
#include <QStringList>

#include <optional>

class UserListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetHeaders(const QStringList& headers);
    void Clear();
    // Adds a row; the view hears of it now or with the next batch.
    void Append(const PasswordTool::UserRow& row);
    // Announces every row appended so far to the view.
    void Publish();
    // Rows read, whether the view has heard of them yet or not.
    int AppendedRows() const { return static_cast<int>(rows_.size()); }
    // By a column (RowOrder); rows that compare equal keep their order.
    void Sort(int column, bool descending);
    // A copy of the row: rows are held packed.
    std::optional<PasswordTool::UserRow> Row(int row) const;
    // The row of the entry dn takes state; false when no row holds dn.
    bool UpdateState(const QString& dn, const PasswordTool::AccountState& state);

    static constexpr qint64 kPublishIntervalMs = 40;
    static constexpr int kColumns = 5; // the four texts, then the state

    static QIcon StateIcon(PasswordTool::StateMark mark);

private:
    PasswordTool::UserRowStore rows_;
    int published_ = 0; // rows the view knows of: the model's row count
    QElapsedTimer sincePublish_;
    QStringList headers_;
};
