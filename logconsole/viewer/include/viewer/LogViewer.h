#pragma once
// The console's log viewer (MJournal). The log stays on disk: it is indexed in the background
// and only the lines on screen are read, decoded, scanned and painted, so a log of any size
// shows at once and the window stays live. Not read-only: typed text stays in the viewer until
// the next load; the file is never written. A log that grows while shown gets its new lines.

#include "viewer/LineMatching.h"
#include "viewer/LineNumber.h"
#include "viewer/LogDocument.h"
#include "viewer/LogFind.h"
#include "viewer/LogScanner.h"
#include "viewer/RtfWriter.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BackgroundJob;
class LogViewerGutter;
class QPainter;

class LogViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogViewer(QWidget* parent = nullptr);
    ~LogViewer() override;

    // Replaces the rules (keywords are prepared case-insensitively) and repaints.
    void setStyler(const TAdvVeskLogMemoStyler& styler);
    const LogScanner& scanner() const { return scanner_; }

    // Opens the file and starts indexing it; its first lines show as soon as they are read.
    // Caret and view go to the top, or with keepPlace stay where they were (the same log read
    // again). On failure (missing, not a regular file, unreadable) the viewer is left empty
    // and false is returned; the caller shows the message. The sinks get every line of the
    // indexing pass.
    bool loadFile(const QString& path, std::vector<std::shared_ptr<LineSink>> sinks = {},
                  bool keepPlace = false, QString* error = nullptr);
    void clearText();
    bool isIndexing() const;
    // Selects the whole line and shows it as soon as the indexing pass has reached it (at once
    // when it has); nothing when the log turns out shorter.
    void selectLineWhenIndexed(qsizetype line);
    // Bytes read at a time by the indexing pass; tests use tiny blocks.
    void setBlockSize(qint64 bytes);

    // Searches downwards from the caret (upwards from the selection start when `upwards`),
    // selects the hit and shows it; nothing moves when the text is not found. The lines near
    // the caret are searched at once; when the answer lies further, a worker searches the rest
    // (Searching) and findFinished tells the end; downwards, lines still being read are searched
    // as they come. A new find, Escape, an edit or another log cancels it.
    enum class FindOutcome { Found, NotFound, Searching, Cancelled, Failed };
    Q_ENUM(FindOutcome)
    FindOutcome findNext(const QString& text, bool matchCase, bool wholeWord, bool upwards = false);
    bool isSearching() const { return find_.has_value(); }
    void cancelFind();
    // How many lines a find looks through at once before it hands the rest to a worker; tests
    // use small numbers.
    void setSearchedAtOnce(qsizetype lines) { searchedAtOnce_ = lines; }

    // Writes the text as shown to path as RTF on a worker; exportFinished tells the end. A log
    // still being read is written once it is read to its end (another log cancels the export).
    // False when an export runs already. Escape cancels it; the file at path is then left as it
    // was.
    bool exportRtf(const QString& path);
    bool isExporting() const { return exportJob_ != nullptr || exportWaiting_.has_value(); }
    void cancelExport();

    // The text as shown (edits included). Lines are 0-based here; the gutter shows line + 1.
    int lineCount() const;
    QString lineText(int line) const;
    QList<LogPiece> linePieces(int line) const;
    const LogDocument& document() const { return doc_; }

    TextPosition caret() const { return caret_; }
    // Where the selection began; the caret when nothing is selected.
    TextPosition anchor() const { return anchor_; }
    void setCaret(TextPosition pos, bool keepAnchor = false);
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // Every hit of matcher on the lines on screen is marked; null marks nothing.
    void setMarks(std::shared_ptr<const LineMatcher> matcher);
    const std::shared_ptr<const LineMatcher>& marks() const { return marks_; }

    // How a clicked web or mail address is opened; QDesktopServices::openUrl unless replaced.
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    // Context menu: the widget uses Qt::CustomContextMenu; customContextMenuRequested carries a
    // position in viewport() coordinates (map with viewport()->mapToGlobal), as QPlainTextEdit.

signals:
    void indexingProgress(qint64 done, qint64 total);
    void indexingFinished();
    // The indexing pass failed (read error, out of memory); the viewer is empty again.
    void loadFailed(const QString& reason);
    // The file shrank or was replaced and is read again from its start.
    void reloaded();
    // The file grew while shown and lines were added.
    void grew();
    // The file was deleted while shown; its lines stay.
    void fileDeleted();
    // The lines shown were replaced (another log, the same one read again, an edit): a line
    // number taken before may now name another line.
    void linesReplaced();
    // A find handed to a worker: how far it is, and its end (Found, NotFound, Cancelled or
    // Failed with a reason).
    void findProgress(qint64 done, qint64 total);
    void findFinished(LogViewer::FindOutcome outcome, const QString& reason);
    // A find or an export began (true) or all of them ended (false).
    void busyChanged(bool busy);
    void exportProgress(qint64 done, qint64 total);
    // Written, Cancelled, or Failed with a reason.
    void exportFinished(RtfOutcome outcome, const QString& reason);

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
    struct Place {
        TextPosition caret, anchor;
        int top = 0, left = 0;
        bool reveal = false;  // scroll to the caret rather than to top/left
    };
    void linesAdded(qsizetype first, qsizetype count, bool grown);
    void applyPendingPlace(bool finished);
    // Moves a caret kept at the end (Ctrl+End) to the new end; caretShown: whether it was on
    // screen before the lines came.
    void followEnd(bool caretShown);
    void resetView();
    void paintGutter(QPaintEvent* e, QWidget* gutter);
    void paintMarks(QPainter& p, QStringView text, int y, qsizetype firstCol, qsizetype lastCol, int xOff,
                    qsizetype selFrom, qsizetype selTo);
    void documentChanged();
    void updateScrollBars();
    void ensureCaretVisible();
    TextPosition positionAt(QPoint viewportPos) const;
    QUrl urlAt(TextPosition pos) const;
    void insertText(const QString& text);
    void deleteSelection();
    void moveCaret(TextPosition pos, bool select);
    void searchFurther();
    void selectHit(TextPosition at, qsizetype length);
    void findDone(FindOutcome outcome, std::optional<TextPosition> hit, qsizetype length, const QString& reason);
    void startExport(const QString& path);
    void exportDone(RtfOutcome outcome, const QString& reason);
    void updateBusyCursor();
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
    // Ctrl+End was the last move: the caret follows the end as lines come.
    bool keepAtEnd_ = false;
    bool caretShown_ = true;
    int blinkTimer_ = 0;
    bool selecting_ = false;
    QPoint pressPos_;
    TextPosition pressTextPos_;
    std::function<void(const QUrl&)> urlOpener_;
    LogViewerGutter* gutter_ = nullptr;
    std::optional<Place> pendingPlace_;
    // A find handed on: what it looks for, the first line it has not looked at (downwards),
    // and its worker while one runs.
    struct PendingFind {
        FindQuery query;
        qsizetype nextLine = 0;
        std::shared_ptr<BackgroundJob> job;
    };
    std::optional<PendingFind> find_;
    std::shared_ptr<BackgroundJob> exportJob_;
    std::optional<QString> exportWaiting_;
    bool busy_ = false;  // the path of an export that waits for the log's end
    qsizetype searchedAtOnce_ = 10000;
    std::shared_ptr<const LineMatcher> marks_;
};
