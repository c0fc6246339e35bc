/*
 * Keeps the matching line numbers in an ascending vector and serves them to a Qt view as rows. The
 * text column is fetched through the lineText callback only when data() asks for it, and is cut to
 * ShownChars. append, dropFrom and clear keep the vector sorted and tell the view through the
 * model's insert, remove and reset calls, but only for the rows an int can count; sizeChanged
 * always carries the full count.
 */
#include "matches/MatchedLines.h"

#include <algorithm>
#include <limits>

namespace {
// A view row shows this much of a line; the viewer has the rest.
constexpr qsizetype ShownChars = 2000;
}  // namespace

MatchedLines::MatchedLines(std::function<QString(qsizetype)> lineText, QObject* parent)
    : QAbstractTableModel(parent), lineText_(std::move(lineText))
{
}

void MatchedLines::setFrench(bool french)
{
    french_ = french;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void MatchedLines::append(std::span<const qsizetype> lines)
{
    if (lines.empty()) return;
    // A view counts rows in int: rows past that are held but not shown.
    const qsizetype shownBefore = rowCount();
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    const qsizetype shownAfter = rowCount();
    // When the view's int count is already full, shownAfter equals shownBefore, so no insert is
    // announced, yet sizeChanged still reports the larger size.
    if (shownAfter > shownBefore) {
        beginInsertRows({}, int(shownBefore), int(shownAfter - 1));
        endInsertRows();
    }
    emit sizeChanged(size());
}

void MatchedLines::clear()
{
    if (lines_.empty()) return;
    beginResetModel();
    lines_.clear();
    // Gives back the room of what may have been millions of rows.
    lines_.shrink_to_fit();
    endResetModel();
    emit sizeChanged(0);
}

void MatchedLines::dropFrom(qsizetype line)
{
    // With lines {3, 8, 12}, dropFrom(8) finds 8 at row 1 and erases rows 1 and 2. When every held
    // line is before line, nothing changes and no signal goes out.
    const auto from = std::lower_bound(lines_.begin(), lines_.end(), line);
    if (from == lines_.end()) return;
    const qsizetype shownBefore = rowCount();
    const qsizetype first = qsizetype(from - lines_.begin());
    // Only rows the view was told of are announced as removed; rows past the int range are erased
    // without notice.
    if (first < shownBefore) beginRemoveRows({}, int(first), int(shownBefore - 1));
    lines_.erase(from, lines_.end());
    if (first < shownBefore) endRemoveRows();
    emit sizeChanged(size());
}

qsizetype MatchedLines::rowAfter(qsizetype line) const
{
    // upper_bound skips lines equal to line. With {3, 8, 12}, rowAfter(8) is 2, and rowBefore(8)
    // below is 0.
    const auto it = std::upper_bound(lines_.begin(), lines_.end(), line);
    return it == lines_.end() ? -1 : qsizetype(it - lines_.begin());
}

qsizetype MatchedLines::rowBefore(qsizetype line) const
{
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
    return it == lines_.begin() ? -1 : qsizetype(it - lines_.begin()) - 1;
}

int MatchedLines::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return int(std::min<qsizetype>(size(), std::numeric_limits<int>::max()));
}

int MatchedLines::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MatchedLines::data(const QModelIndex& index, int role) const
{
    // Rows past the int range never reach a view, so this bound check covers every row asked for.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const qsizetype line = lines_[size_t(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // Shown 1-based; this column has no tooltip.
    if (index.column() == LineColumn) return role == Qt::DisplayRole ? QVariant(QString::number(line + 1)) : QVariant();
    // Read and decoded here, for the rows on screen only.
    QString text = lineText_ ? lineText_(line) : QString();
    if (text.size() > ShownChars) text.truncate(ShownChars);
    return text;
}

QVariant MatchedLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == LineColumn) return french_ ? QStringLiteral("Ligne") : QStringLiteral("Line");
    if (section == TextColumn) return french_ ? QStringLiteral("Texte") : QStringLiteral("Text");
    return {};
}
