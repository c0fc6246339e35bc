#pragma once
// What a screen reader sees of the log viewer: its text, line by line, and the caret,
// through Qt's text interface. Built on the viewer's public accessors only (line count,
// line text, caret, anchor, scroll position), so it follows whatever stores the lines.
//
// A log may hold billions of characters: more than the interface's int offsets count, and more
// than the window thread may go through in one call. So the text shown is a window of the log:
// at most MostLines whole lines (and about MostCharacters characters) around the caret's line,
// taking in the lines on screen while the caret is among them. Offsets count from the window's
// first line; the window moves when the caret leaves it. Within it the caret, the text and the
// selection are exact; a selection reaching beyond it is cut at its edges.

#include <QAccessibleWidget>

#include <vector>

class LogViewer;

class LogViewerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewerAccessible(LogViewer* viewer);

    // The factory to install once (QAccessible::installFactory) before windows are shown.
    static QAccessibleInterface* Factory(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // Offsets count UTF-16 code units over the window's lines joined with "\n".
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    static constexpr qsizetype MostLines = 2000;
    static constexpr qsizetype MostCharacters = 1 << 18;

private:
    struct Window {
        qsizetype first = 0;
        std::vector<qsizetype> lengths; // as shown: a line longer than MostCharacters is cut
        std::vector<int> starts;        // the lines' offsets, and the text's end last
        qsizetype documentLines = -1;   // the viewer's line count when it was made
    };

    LogViewer* viewer() const;
    // The window for the caret and the view now; made again when the caret has left it, the
    // lines on screen are out of it while the caret is among them, the log changed length where
    // the window ends, or the caret's line changed length (typing).
    const Window& textWindow() const;
    bool windowFits(const Window& w) const;
    Window makeWindow() const;
    int offsetOf(qsizetype line, qsizetype column) const;
    void positionOf(int offset, qsizetype* line, qsizetype* column) const;

    mutable Window window_;
};
