#pragma once
// What a screen reader sees of the log viewer: its text, line by line, and the caret,
// through Qt's text interface. Built on the viewer's public accessors only (line count,
// line text, caret, selection), so it follows whatever stores the lines.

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

    // Offsets count UTF-16 code units over the lines joined with "\n".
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

private:
    LogViewer* viewer() const;
    // Where each line starts, and the text's end last; rebuilt when the line count or the
    // caret's line changed length.
    const std::vector<qint64>& lineStarts() const;
    int offsetOf(qsizetype line, qsizetype column) const;
    void positionOf(int offset, qsizetype* line, qsizetype* column) const;

    mutable std::vector<qint64> starts_;
};
