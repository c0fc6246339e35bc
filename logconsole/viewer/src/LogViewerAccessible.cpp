/*
 * Exposes a LogViewer to assistive tools through Qt's accessible text interface, but only over a
 * window of lines around the caret, capped at MostLines lines and about MostCharacters characters.
 * textWindow keeps a cached Window (first line, capped line lengths, start offsets and the
 * document's line count) and rebuilds it with makeWindow whenever windowFits rejects it. offsetOf
 * and positionOf translate between document positions and window offsets, and the cursor, text and
 * selection methods all go through them. Positions outside the window clamp to its start or end.
 */
#include "viewer/LogViewerAccessible.h"

#include "viewer/LogViewer.h"

#include <QScrollBar>

#include <algorithm>

LogViewerAccessible::LogViewerAccessible(LogViewer* viewer)
    : QAccessibleWidget(viewer, QAccessible::EditableText)
{
}

QAccessibleInterface* LogViewerAccessible::Factory(const QString& className, QObject* object)
{
    // Any other class gets nullptr, so Qt goes on to its other factories.
    if (className == QLatin1String("LogViewer") && object && object->isWidgetType())
        return new LogViewerAccessible(static_cast<LogViewer*>(object));
    return nullptr;
}

LogViewer* LogViewerAccessible::viewer() const { return static_cast<LogViewer*>(widget()); }

void* LogViewerAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the text interface is added here; every other interface comes from the base class.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewerAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Marked multi-line, editable and selectable so assistive tools treat the viewer as a text
    // area.
    s.multiLine = true;
    s.editable = true;
    s.selectableText = true;
    return s;
}

bool LogViewerAccessible::windowFits(const Window& w) const
{
    const LogViewer* v = viewer();
    const qsizetype lines = v->lineCount();
    const qsizetype count = qsizetype(w.lengths.size());
    // A negative documentLines never fits, which forces a rebuild.
    if (w.documentLines < 0) return false;
    // An empty document fits only the empty window makeWindow builds for it, and the reverse.
    if (lines == 0 || count == 0) return lines == 0 && count == 0;
    if (lines != w.documentLines) {
        // Lines appended beyond the window leave it as it is; an edit, or lines reaching it, not.
        if (lines < w.documentLines || v->document().hasEdits() || w.first + count >= w.documentLines) return false;
    }
    const qsizetype caret = v->caret().line.value;
    // The caret must lie inside the window, or its offset would clamp to one of the ends.
    if (caret < w.first || caret >= w.first + count) return false;
    const QScrollBar* bar = v->verticalScrollBar();
    const qsizetype top = bar->value();
    const qsizetype rows = std::max(1, bar->pageStep());
    const bool caretOnScreen = caret >= top && caret < top + rows;
    if (caretOnScreen && rows <= MostLines
        && (top < w.first || std::min(top + rows, lines) > w.first + count))
        return false;
    // Typing changes the caret's line.
    return w.lengths[std::size_t(caret - w.first)]
           == std::min<qsizetype>(v->lineText(int(caret)).size(), MostCharacters);
}

LogViewerAccessible::Window LogViewerAccessible::makeWindow() const
{
    const LogViewer* v = viewer();
    Window w;
    const qsizetype lines = v->lineCount();
    w.documentLines = lines;
    if (lines == 0) {
        w.starts = {0};
        return w;
    }
    const qsizetype caret = std::clamp<qsizetype>(v->caret().line.value, 0, lines - 1);
    const QScrollBar* bar = v->verticalScrollBar();
    const qsizetype top = bar->value();
    const qsizetype rows = std::max(1, bar->pageStep());

    // Lines [lo, hi): grown from the caret's line, first over the screen when the caret is on
    // it, then both ways, until the window is full.
    qsizetype lo = caret, hi = caret;
    qsizetype characters = 0;
    std::vector<qsizetype> above, below; // above: lo - 1, lo - 2, ...; below: caret, caret + 1, ...
    // Each line costs its capped length plus one for its line break, so characters can overshoot
    // MostCharacters by up to one line.
    auto length = [&](qsizetype line) {
        const qsizetype n = std::min<qsizetype>(v->lineText(int(line)).size(), MostCharacters);
        characters += n + 1;
        return n;
    };
    auto full = [&] { return qsizetype(above.size() + below.size()) >= MostLines || characters >= MostCharacters; };
    // The caret's line is always taken, even when it alone fills the budget.
    below.push_back(length(hi++));
    if (caret >= top && caret < top + rows) {
        while (hi < std::min(lines, top + rows) && !full()) below.push_back(length(hi++));
        while (lo > top && !full()) above.push_back(length(--lo));
    }
    while (!full() && (lo > 0 || hi < lines)) {
        if (hi < lines) below.push_back(length(hi++));
        if (lo > 0 && !full()) above.push_back(length(--lo));
    }
    w.first = lo;
    // above holds lines in descending order, so it is reversed before below is appended.
    w.lengths.assign(above.rbegin(), above.rend());
    w.lengths.insert(w.lengths.end(), below.begin(), below.end());
    w.starts.reserve(w.lengths.size() + 1);
    int at = 0;
    for (qsizetype n : w.lengths) {
        w.starts.push_back(at);
        at += int(n) + 1; // the line break
    }
    // For example, lengths {3, 0, 5} give starts {0, 4, 5} and a last entry of 10, which is the
    // character count.
    w.starts.push_back(at - 1); // none after the last line
    return w;
}

const LogViewerAccessible::Window& LogViewerAccessible::textWindow() const
{
    // A const read may rebuild the cache, so window_ can change between calls.
    if (!windowFits(window_)) window_ = makeWindow();
    return window_;
}

int LogViewerAccessible::offsetOf(qsizetype line, qsizetype column) const
{
    const Window& w = textWindow();
    const qsizetype count = qsizetype(w.lengths.size());
    // Lines before the window map to 0 and lines after it to the window's end, so callers never
    // get an out-of-range offset.
    if (count == 0 || line < w.first) return 0;
    if (line >= w.first + count) return w.starts.back();
    const std::size_t i = std::size_t(line - w.first);
    // Columns past the capped length clamp to it.
    return w.starts[i] + int(std::clamp<qsizetype>(column, 0, w.lengths[i]));
}

void LogViewerAccessible::positionOf(int offset, qsizetype* line, qsizetype* column) const
{
    const Window& w = textWindow();
    if (w.lengths.empty()) {
        *line = 0;
        *column = 0;
        return;
    }
    const int clamped = std::clamp(offset, 0, w.starts.back());
    // The last line start at or before the offset.
    auto it = std::upper_bound(w.starts.begin(), w.starts.end() - 1, clamped);
    // The last entry is left out of the search so the end offset lands on the last line. With
    // starts {0, 4, 5, 10}, offset 3 (the first line break) gives column 3 of the first line, and
    // offset 4 gives column 0 of the next.
    const std::size_t i = std::size_t(std::distance(w.starts.begin(), it)) - 1;
    *line = w.first + qsizetype(i);
    *column = std::min<qsizetype>(clamped - w.starts[i], w.lengths[i]);
}

int LogViewerAccessible::characterCount() const { return textWindow().starts.back(); }

int LogViewerAccessible::cursorPosition() const
{
    const TextPosition caret = viewer()->caret();
    return offsetOf(caret.line.value, caret.column);
}

void LogViewerAccessible::setCursorPosition(int position)
{
    qsizetype line = 0, column = 0;
    positionOf(position, &line, &column);
    // An offset outside the window clamps, so the caret lands at the window's start or end.
    viewer()->setCaret(TextPosition{LineIndex(line), column});
}

QString LogViewerAccessible::text(QAccessible::Text t) const
{
    // The value is the window's text, not the whole log.
    if (t == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(t);
}

QString LogViewerAccessible::text(int startOffset, int endOffset) const
{
    const Window& w = textWindow();
    if (endOffset <= startOffset || w.lengths.empty())
        return {};
    qsizetype firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
    positionOf(startOffset, &firstLine, &firstColumn);
    positionOf(endOffset, &lastLine, &lastColumn);
    QString out;
    // Lines are joined by single line breaks, matching the one character starts reserves for each.
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const QString whole = viewer()->lineText(int(line));
        const qsizetype shown = w.lengths[std::size_t(line - w.first)];
        const qsizetype from = line == firstLine ? firstColumn : 0;
        const qsizetype to = line == lastLine ? lastColumn : shown;
        // The columns are bounded by the capped length, so a line longer than MostCharacters is
        // cut at the cap.
        out += whole.mid(from, std::max<qsizetype>(0, to - from));
        if (line != lastLine)
            out += u'\n';
    }
    return out;
}

// One selection at most: from the anchor to the caret.
int LogViewerAccessible::selectionCount() const { return viewer()->hasSelection() ? 1 : 0; }

void LogViewerAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Only index 0 exists, and without a selection both ends stay 0.
    if (selectionIndex != 0 || !viewer()->hasSelection())
        return;
    // From the two ends, not the selected text: a selection may span the whole log.
    const TextPosition caret = viewer()->caret();
    const TextPosition anchor = viewer()->anchor();
    // An end outside the window clamps to its edge, so the reported range covers only the part the
    // window shows.
    const int a = offsetOf(anchor.line.value, anchor.column);
    const int c = offsetOf(caret.line.value, caret.column);
    *startOffset = std::min(a, c);
    *endOffset = std::max(a, c);
}

void LogViewerAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Both ends read before the caret moves: moving it may move the window.
    qsizetype startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    positionOf(startOffset, &startLine, &startColumn);
    positionOf(endOffset, &endLine, &endColumn);
    // The first call places the caret at the start, and the second, with its flag set, moves it to
    // the end.
    viewer()->setCaret(TextPosition{LineIndex(startLine), startColumn});
    viewer()->setCaret(TextPosition{LineIndex(endLine), endColumn}, true);
}

void LogViewerAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LogViewerAccessible::removeSelection(int selectionIndex)
{
    // Sets the caret where it already is, without the flag that setSelection passes for the end.
    if (selectionIndex == 0)
        viewer()->setCaret(viewer()->caret());
}

// Geometry is the view's own business; an assistive tool that asks gets nothing rather
// than a guess.
QRect LogViewerAccessible::characterRect(int) const { return {}; }
int LogViewerAccessible::offsetAtPoint(const QPoint&) const { return -1; }

// The length argument is ignored; only the start position is used.
void LogViewerAccessible::scrollToSubstring(int startIndex, int)
{
    // Moving the caret there brings it on screen.
    setCursorPosition(startIndex);
}

// No attributes are reported, so the run is empty at the given offset.
QString LogViewerAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
