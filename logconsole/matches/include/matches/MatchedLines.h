#pragma once
// The matching lines of a log as a two-column list (line number, text) over a vector of line
// indexes: a row costs eight bytes, and its text is read from the log only when a view asks
// for it, so millions of rows stay cheap.

#include <QAbstractTableModel>
#include <functional>
#include <span>
#include <vector>

class MatchedLines : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LineColumn, TextColumn, ColumnCount };

    // lineText gives the text of a document line (0-based) as shown.
    explicit MatchedLines(std::function<QString(qsizetype)> lineText, QObject* parent = nullptr);

    void setFrench(bool french);

    // Lines come in ascending order, after every line already held.
    void append(std::span<const qsizetype> lines);
    void clear();
    // Drops the rows of line and the lines after it.
    void dropFrom(qsizetype line);

    qsizetype size() const { return qsizetype(lines_.size()); }
    qsizetype lineAt(qsizetype row) const { return lines_[size_t(row)]; }
    // The first row whose line is after line, or -1.
    qsizetype rowAfter(qsizetype line) const;
    // The last row whose line is before line, or -1.
    qsizetype rowBefore(qsizetype line) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sizeChanged(qsizetype size);

private:
    std::function<QString(qsizetype)> lineText_;
    std::vector<qsizetype> lines_;
    bool french_ = true;
};
