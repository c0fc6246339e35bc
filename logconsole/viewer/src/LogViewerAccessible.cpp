#include "viewer/LogViewerAccessible.h"

#include "viewer/LogViewer.h"

#include <algorithm>

LogViewerAccessible::LogViewerAccessible(LogViewer* viewer)
    : QAccessibleWidget(viewer, QAccessible::EditableText)
{
}

QAccessibleInterface* LogViewerAccessible::Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogViewer") && object && object->isWidgetType())
        return new LogViewerAccessible(static_cast<LogViewer*>(object));
    return nullptr;
}

LogViewer* LogViewerAccessible::viewer() const { return static_cast<LogViewer*>(widget()); }

void* LogViewerAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewerAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.editable = true;
    s.selectableText = true;
    return s;
}

const std::vector<qint64>& LogViewerAccessible::lineStarts() const
{
    const LogViewer* v = viewer();
    const qsizetype lines = v->lineCount();
    bool stale = qsizetype(starts_.size()) != lines + 1;
    if (!stale && lines > 0) {
        // Typing changes the caret's line: a different length there means the text moved.
        const std::size_t caretLine = std::size_t(std::clamp<qsizetype>(v->caret().line.value, 0, lines - 1));
        const qint64 end = caretLine + 1 < std::size_t(lines) ? starts_[caretLine + 1] - 1 : starts_.back();
        stale = end - starts_[caretLine] != v->lineText(int(caretLine)).size();
    }
    if (stale) {
        starts_.assign(std::size_t(lines + 1), 0);
        qint64 at = 0;
        for (qsizetype i = 0; i < lines; ++i) {
            starts_[std::size_t(i)] = at;
            at += v->lineText(int(i)).size() + 1; // the line break
        }
        starts_[std::size_t(lines)] = lines > 0 ? at - 1 : 0; // no break after the last line
    }
    return starts_;
}

int LogViewerAccessible::offsetOf(qsizetype line, qsizetype column) const
{
    const auto& starts = lineStarts();
    if (starts.size() <= 1)
        return 0;
    line = std::clamp<qsizetype>(line, 0, qsizetype(starts.size()) - 2);
    return int(std::min<qint64>(starts[std::size_t(line)] + column, starts.back()));
}

void LogViewerAccessible::positionOf(int offset, qsizetype* line, qsizetype* column) const
{
    const auto& starts = lineStarts();
    if (starts.size() <= 1) {
        *line = 0;
        *column = 0;
        return;
    }
    const qint64 clamped = std::clamp<qint64>(offset, 0, starts.back());
    // The last line start at or before the offset.
    auto it = std::upper_bound(starts.begin(), starts.end() - 1, clamped);
    *line = qsizetype(std::distance(starts.begin(), it)) - 1;
    *column = qsizetype(clamped - starts[std::size_t(*line)]);
}

int LogViewerAccessible::characterCount() const { return int(lineStarts().back()); }

int LogViewerAccessible::cursorPosition() const
{
    const TextPosition caret = viewer()->caret();
    return offsetOf(caret.line.value, caret.column);
}

void LogViewerAccessible::setCursorPosition(int position)
{
    qsizetype line = 0, column = 0;
    positionOf(position, &line, &column);
    viewer()->setCaret(TextPosition{LineIndex(line), column});
}

QString LogViewerAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(t);
}

QString LogViewerAccessible::text(int startOffset, int endOffset) const
{
    if (endOffset <= startOffset)
        return {};
    qsizetype firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
    positionOf(startOffset, &firstLine, &firstColumn);
    positionOf(endOffset, &lastLine, &lastColumn);
    QString out;
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const QString whole = viewer()->lineText(int(line));
        const qsizetype from = line == firstLine ? firstColumn : 0;
        const qsizetype to = line == lastLine ? lastColumn : whole.size();
        out += whole.mid(from, std::max<qsizetype>(0, to - from));
        if (line != lastLine)
            out += u'\n';
    }
    return out;
}

// The selection is the caret and the text selected before or after it.
int LogViewerAccessible::selectionCount() const { return viewer()->hasSelection() ? 1 : 0; }

void LogViewerAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !viewer()->hasSelection())
        return;
    const int caret = cursorPosition();
    const QString selected = viewer()->selectedText();
    const int length = int(selected.size());
    if (caret >= length && text(caret - length, caret) == selected) {
        *startOffset = caret - length;
        *endOffset = caret;
    } else {
        *startOffset = caret;
        *endOffset = std::min(caret + length, characterCount());
    }
}

void LogViewerAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    qsizetype line = 0, column = 0;
    positionOf(startOffset, &line, &column);
    viewer()->setCaret(TextPosition{LineIndex(line), column});
    positionOf(endOffset, &line, &column);
    viewer()->setCaret(TextPosition{LineIndex(line), column}, true);
}

void LogViewerAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LogViewerAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        viewer()->setCaret(viewer()->caret());
}

// Geometry is the view's own business; an assistive tool that asks gets nothing rather
// than a guess.
QRect LogViewerAccessible::characterRect(int) const { return {}; }
int LogViewerAccessible::offsetAtPoint(const QPoint&) const { return -1; }

void LogViewerAccessible::scrollToSubstring(int startIndex, int)
{
    // Moving the caret there brings it on screen.
    setCursorPosition(startIndex);
}

QString LogViewerAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
