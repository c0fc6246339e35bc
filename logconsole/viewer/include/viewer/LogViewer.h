#pragma once
// The console's log viewer (MJournal): a whole log held as lines, only the visible lines are
// scanned and painted, so a million-line log shows at once. Not read-only: typed text stays in
// the viewer until the next load; the file is never written.

#include "viewer/LineNumber.h"
#include "viewer/LogDocument.h"
#include "viewer/LogScanner.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QUrl>
#include <functional>

class LogViewerGutter;

class LogViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogViewer(QWidget* parent = nullptr);
    ~LogViewer() override;

    // Replaces the rules (keywords are prepared case-insensitively) and repaints.
    void setStyler(const TAdvVeskLogMemoStyler& styler);
    const LogScanner& scanner() const { return scanner_; }

    // Loads the whole file; caret and view go to the top. On failure (missing, a directory,
    // unreadable) the viewer is left empty and false is returned; the caller shows the message.
    bool loadFile(const QString& path);
    void clearText();

    // Searches downwards from the caret (upwards from the selection start when `upwards`),
    // selects the hit and shows it. False when the text is not found; nothing moves then.
    bool findNext(const QString& text, bool matchCase, bool wholeWord, bool upwards = false);

    // The text as shown (edits included). Lines are 0-based here; the gutter shows line + 1.
    int lineCount() const;
    QString lineText(int line) const;
    QList<LogPiece> linePieces(int line) const;
    const LogDocument& document() const { return doc_; }

    TextPosition caret() const { return caret_; }
    void setCaret(TextPosition pos, bool keepAnchor = false);
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // How a clicked web or mail address is opened; QDesktopServices::openUrl unless replaced.
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    // Context menu: the widget uses Qt::CustomContextMenu; customContextMenuRequested carries a
    // position in viewport() coordinates (map with viewport()->mapToGlobal), as QPlainTextEdit.

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool event(QEvent* e) override;

private:
    friend class LogViewerGutter;
    void paintGutter(QPaintEvent* e, QWidget* gutter);
    void documentChanged();
    void updateScrollBars();
    void ensureCaretVisible();
    TextPosition positionAt(QPoint viewportPos) const;
    QUrl urlAt(TextPosition pos) const;
    void insertText(const QString& text);
    void deleteSelection();
    void moveCaret(TextPosition pos, bool select);
    TextPosition clampPosition(TextPosition pos) const;
    int lineHeight() const { return lineHeight_; }
    int gutterWidth() const;

    LogScanner scanner_;
    LogDocument doc_;
    QFont textFont_;
    QFont gutterFont_;
    int lineHeight_ = 0;
    qreal charWidth_ = 1;
    int ascent_ = 0;
    TextPosition caret_;
    TextPosition anchor_;
    qsizetype preferredColumn_ = -1;
    bool caretShown_ = true;
    int blinkTimer_ = 0;
    bool selecting_ = false;
    QPoint pressPos_;
    TextPosition pressTextPos_;
    std::function<void(const QUrl&)> urlOpener_;
    LogViewerGutter* gutter_ = nullptr;
};
