/*
 * A scrollable, editable text view over a LogDocument, with a line-number gutter, styles from a
 * LogScanner, a caret and selection, clickable web links and marked hits. The document's signals
 * drive it. Added lines grow the scroll range and can keep the caret at the end as lines arrive.
 * The end of indexing starts a waiting export, lets a waiting find go on, and restores a saved
 * place; a reload or a failure resets the view. Find scans a bounded number of lines near the
 * caret at once and hands the rest to a BackgroundJob over a LineSnapshot, taking in lines as they
 * arrive. Columns map to pixels through charWidth_ alone.
 */
#include "viewer/LogViewer.h"

#include "viewer/BackgroundJob.h"
#include "viewer/LineSnapshot.h"
#include "viewer/LogFind.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QtMath>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <utility>

// The line-number strip left of the text; it only paints, the viewer owns everything.
class LogViewerGutter : public QWidget {
public:
    // The gutter is a child widget of the viewer and only calls back into it to paint.
    explicit LogViewerGutter(LogViewer* viewer) : QWidget(viewer), viewer_(viewer) {}

protected:
    void paintEvent(QPaintEvent* e) override { viewer_->paintGutter(e, this); }
    // The host's menu expects viewport coordinates wherever the click was.
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        // Maps the click's global position into viewport coordinates and emits the viewer's own
        // signal, so a host sees the same kind of point for a click on the gutter as for one on
        // the text.
        if (viewer_->contextMenuPolicy() != Qt::CustomContextMenu) return QWidget::contextMenuEvent(e);
        emit viewer_->customContextMenuRequested(viewer_->viewport()->mapFromGlobal(e->globalPos()));
    }

private:
    LogViewer* viewer_;
};

namespace {
constexpr int TextMargin = 2;   // pixels between the gutter and the first column
// Pixels kept free on each side of the numbers: gutterWidth adds it twice, and paintGutter leaves
// it free on the right.
constexpr int GutterPadding = 6;
// A find reads at most this much text on the window thread before a worker takes over.
constexpr qsizetype SearchedCharsAtOnce = 4 << 20;
// Marked hits: a yellow wash over the styled text, and its edge.
const QColor MarkBackground(255, 210, 0, 120);
const QColor MarkOutline(200, 140, 0);

// The style hint and the fixed-pitch flag ask any substitute font to be monospaced as well, which
// the column grid depends on.
QFont courier(int points)
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(points);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// Used for double-click word selection and for the stops of Ctrl+Left and Ctrl+Right.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Why a worker failed, from what it threw.
QString failureText(std::exception_ptr thrown)
{
    // Rethrowing the stored exception lets the catch clauses sort it by type.
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return LogViewer::tr("out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return LogViewer::tr("unknown error");
    }
}

// A word start is a word character that begins the line or follows a non-word character.
bool isWordStart(QStringView l, qsizetype col)
{
    return col < l.size() && isWordChar(l[col]) && (col == 0 || !isWordChar(l[col - 1]));
}

// Ctrl+Left and Ctrl+Right stop at word starts, and at the line's ends.
qsizetype wordStartBefore(QStringView l, qsizetype col)
{
    while (col > 0 && !isWordStart(l, col)) --col;
    return col;
}

// For example, on "ab  cd" from column 1 it stops at 4; past the last word it stops at the line's
// length.
qsizetype wordStartAfter(QStringView l, qsizetype col)
{
    while (col < l.size() && !isWordStart(l, col)) ++col;
    return col;
}

// Only web, ftp and mail addresses open on a click. The styler also marks file:// and
// nntp:// runs, but a log is written by ordinary users' logon scripts: a click on a planted
// file:// link must not open a local program or file.
QUrl urlFromRun(const QString& run)
{
    if (run.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + run);
    const QUrl url(run);
    static const QStringList opened = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                       QStringLiteral("mailto")};
    // Any other scheme gives an empty QUrl, which is invalid, and mouseReleaseEvent opens only
    // valid URLs.
    return opened.contains(url.scheme().toLower()) ? url : QUrl();
}
}  // namespace

// The default opener hands links to the desktop's handler; setUrlOpener can replace it.
LogViewer::LogViewer(QWidget* parent)
    : QAbstractScrollArea(parent),
      doc_(&scanner_),
      textFont_(courier(8)),
      gutterFont_(courier(10)),
      urlOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    // Columns sit on a grid of the font's exact advance: a rounded width drifts from where the
    // glyphs of a long piece really land.
    const QFontMetricsF fm(textFont_, viewport());
    // Rounded up so that rows never overlap, and at least 1 because positions are divided by it.
    lineHeight_ = std::max(1, qCeil(fm.lineSpacing()));
    // Averaged over 100 glyphs: an advance of 6.6 px stays 6.6, where a rounded 7 would put column
    // 100 40 px too far right.
    charWidth_ = std::max<qreal>(1, fm.horizontalAdvance(QString(100, QLatin1Char('M'))) / 100);
    // The baseline offset inside a row, used for every drawText.
    ascent_ = qRound(fm.ascent());
    gutter_ = new LogViewerGutter(this);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the exposed area itself.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // A horizontal arrow step is one column, rounded up in pixels. The vertical scroll bar counts
    // lines, so its step is one line.
    horizontalScrollBar()->setSingleStep(qCeil(charWidth_));
    verticalScrollBar()->setSingleStep(1);
    doc_.setFollowing(true);
    connect(&doc_, &LogDocument::linesAdded, this, &LogViewer::linesAdded);
    connect(&doc_, &LogDocument::linesChanged, this, [this] {
        // The last line got more of its text: a caret kept at its end goes to the new end (new
        // lines are linesAdded's, which comes next).
        if (keepAtEnd_ && caret_.line.value == doc_.lineCount() - 1) followEnd(true);
        viewport()->update();
    });
    connect(&doc_, &LogDocument::indexingProgress, this, &LogViewer::indexingProgress);
    connect(&doc_, &LogDocument::indexingFinished, this, [this] {
        // exchange takes the waiting path and empties exportWaiting_ in one step.
        if (exportWaiting_ && !exportJob_) startExport(*std::exchange(exportWaiting_, std::nullopt));
        // A find waiting at the end of the read lines searches the last ones or ends.
        searchFurther();
        // true restores a saved place even when its lines never came; clampPosition puts it on the
        // last line.
        applyPendingPlace(true);
        emit indexingFinished();
    });
    connect(&doc_, &LogDocument::indexingFailed, this, [this](const QString& reason) {
        // A failed load leaves nothing to search, export or restore, so all three are dropped
        // before the view is reset.
        cancelFind();
        if (exportWaiting_) exportDone(RtfOutcome::Failed, reason);
        pendingPlace_.reset();
        resetView();
        emit loadFailed(reason);
    });
    connect(&doc_, &LogDocument::reloaded, this, [this] {
        cancelFind();
        resetView();
        emit reloaded();
    });
    connect(&doc_, &LogDocument::fileDeleted, this, &LogViewer::fileDeleted);
    // Sets up the margins, the gutter and the scroll ranges for the empty document.
    documentChanged();
}

LogViewer::~LogViewer()
{
    // Workers still running report to nobody; an export ends its temporary file itself.
    if (find_ && find_->job) find_->job->detach();
    if (exportJob_) exportJob_->detach();
}

void LogViewer::setStyler(const TAdvVeskLogMemoStyler& styler)
{
    // Replacing the scanner makes doc_ recompute the start states of all lines with it.
    scanner_ = LogScanner(styler);
    doc_.setScanner(&scanner_);
    viewport()->update();
}

bool LogViewer::loadFile(const QString& path, std::vector<std::shared_ptr<LineSink>> sinks, bool keepPlace,
                         QString* error)
{
    // A place is saved only when asked for and when there is a log to keep it from.
    std::optional<Place> place;
    if (keepPlace && lineCount() > 0)
        place = Place{caret_, anchor_, verticalScrollBar()->value(), horizontalScrollBar()->value()};
    // Free the old log first: holding two large logs at once would double the peak.
    clearText();
    if (!doc_.open(path, std::move(sinks), error)) return false;
    // applyPendingPlace restores it once enough lines have been read.
    pendingPlace_ = place;
    return true;
}

void LogViewer::clearText()
{
    cancelFind();
    // An export waiting for the log's end: that log is gone.
    if (exportWaiting_) exportDone(RtfOutcome::Cancelled, {});
    pendingPlace_.reset();
    doc_.clear();
    resetView();
}

// Puts the caret, the selection and both scroll bars back to the start after the document was
// replaced or cleared.
void LogViewer::resetView()
{
    keepAtEnd_ = false;
    caret_ = anchor_ = TextPosition();
    preferredColumn_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    documentChanged();
    emit linesReplaced();
}

void LogViewer::linesAdded(qsizetype, qsizetype, bool grown)
{
    // Measured before the scroll range grows: a view that showed the last line keeps showing it.
    QScrollBar* v = verticalScrollBar();
    // Taken before documentChanged enlarges the range, so "at the end" means the old last line was
    // on screen.
    const bool atEnd = v->value() >= v->maximum();
    // Whether the caret's line lies in the rows on screen, judged by the scroll value from before
    // the growth.
    const bool caretShown = caret_.line.value >= v->value()
                            && caret_.line.value < v->value() + std::max(1, viewport()->height() / lineHeight_);
    documentChanged();
    if (grown && atEnd) v->setValue(v->maximum());
    // Ends follow mode if the caret was off screen; otherwise moves the caret to the new end.
    followEnd(caretShown);
    applyPendingPlace(false);
    searchFurther();  // a find waiting for these lines
    if (grown) emit grew();
}

void LogViewer::followEnd(bool caretShown)
{
    if (!keepAtEnd_) return;
    // Scrolled away from the caret, or the caret moved by other means: the user has left the end.
    if (!caretShown || hasSelection()) {
        keepAtEnd_ = false;
        return;
    }
    const qsizetype last = doc_.lineCount() - 1;
    if (last < 0) return;
    // The caret goes to the end of the last line, and any selection collapses there.
    caret_ = anchor_ = TextPosition{LineIndex(last), doc_.lineLength(LineIndex(last))};
    ensureCaretVisible();
    viewport()->update();
}

void LogViewer::applyPendingPlace(bool finished)
{
    // The place is restored once its line is there (or the log turned out shorter).
    if (!pendingPlace_) return;
    const Place p = *pendingPlace_;
    // While lines are still being read, it waits until both the caret's and the anchor's lines
    // exist; finished forces it.
    if (!finished && std::max(p.caret.line, p.anchor.line).value >= doc_.lineCount()) return;
    pendingPlace_.reset();
    // A reveal request whose line never arrived is dropped rather than moved to the last line.
    if (p.reveal && p.caret.line.value >= doc_.lineCount()) return;
    anchor_ = clampPosition(p.anchor);
    caret_ = clampPosition(p.caret);
    // The ranges are updated first, so the saved scroll values are not cut to stale maxima.
    updateScrollBars();
    if (p.reveal) {
        preferredColumn_ = -1;
        ensureCaretVisible();
    } else {
        verticalScrollBar()->setValue(p.top);
        horizontalScrollBar()->setValue(p.left);
    }
    viewport()->update();
}

void LogViewer::selectLineWhenIndexed(qsizetype line)
{
    if (line < 0) return;
    // The anchor at the line's start and the caret at its end, clamped later, select the whole
    // line.
    pendingPlace_ = Place{{LineIndex(line), std::numeric_limits<qsizetype>::max()}, {LineIndex(line), 0}, 0, 0, true};
    // While not indexing, the place applies at once.
    applyPendingPlace(!doc_.isIndexing());
}

void LogViewer::setBlockSize(qint64 bytes) { doc_.setBlockSize(bytes); }

bool LogViewer::isIndexing() const { return doc_.isIndexing(); }

int LogViewer::lineCount() const { return int(doc_.lineCount()); }

QString LogViewer::lineText(int line) const
{
    if (line < 0 || line >= doc_.lineCount()) return {};
    return doc_.line(LineIndex(line));
}

QList<LogPiece> LogViewer::linePieces(int line) const
{
    QList<LogPiece> pieces;
    if (line < 0 || line >= doc_.lineCount()) return pieces;
    scanner_.scanLine(doc_.line(LineIndex(line)), doc_.stateAtStart(LineIndex(line)), &pieces);
    return pieces;
}

void LogViewer::setMarks(std::shared_ptr<const LineMatcher> matcher)
{
    marks_ = std::move(matcher);
    viewport()->update();
}

void LogViewer::setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

int LogViewer::gutterWidth() const
{
    int digits = 1;
    // Digits of the line count, used as at least 2: 5 lines give 2 digits, 12345 lines give 5.
    for (qsizetype n = std::max<qsizetype>(doc_.lineCount(), 1); n >= 10; n /= 10) ++digits;
    // Every digit is counted as wide as '9'.
    return QFontMetrics(gutterFont_).horizontalAdvance(QLatin1Char('9')) * std::max(digits, 2)
           + 2 * GutterPadding;
}

void LogViewer::documentChanged()
{
    const int w = gutterWidth();
    // The margin is set only when the width changed.
    if (viewportMargins().left() != w) setViewportMargins(w, 0, 0, 0);
    const QRect cr = contentsRect();
    // The gutter fills the margin left of the viewport, over the full height of the contents.
    gutter_->setGeometry(cr.left(), cr.top(), w, cr.height());
    updateScrollBars();
    viewport()->update();
    gutter_->update();
}

void LogViewer::updateScrollBars()
{
    // Only fully visible rows count, and at least one.
    const int rows = std::max(1, viewport()->height() / lineHeight_);
    const qsizetype lines = doc_.lineCount();
    verticalScrollBar()->setPageStep(rows);
    // The vertical value is the first line shown, and the maximum keeps the last page full: 1000
    // lines and 40 rows give the range 0 to 960.
    verticalScrollBar()->setRange(0, int(std::clamp<qsizetype>(lines - rows, 0, std::numeric_limits<int>::max())));
    // The longest line's pixel width plus one column for a caret past its end, plus the margin.
    const qsizetype width = qsizetype((doc_.longestLine() + 1) * charWidth_) + TextMargin;
    const qsizetype maxX = std::clamp<qsizetype>(width - viewport()->width(), 0, std::numeric_limits<int>::max() / 2);
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setRange(0, int(maxX));
}

// paintEvent draws from the scroll values, so scrolling simply repaints the text and the gutter.
void LogViewer::scrollContentsBy(int, int)
{
    viewport()->update();
    gutter_->update();
}

void LogViewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    documentChanged();
}

// Printable keys without Ctrl or Alt, and the editing and navigation keys the viewer handles, are
// accepted here. They then arrive as key presses instead of firing window shortcuts.
bool LogViewer::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the viewer uses itself must not trigger window shortcuts; Ctrl+F and the like
        // still reach the window.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool printable = !k->text().isEmpty() && k->text().at(0).isPrint()
                               && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable || k == QKeySequence::Copy || k == QKeySequence::Cut || k == QKeySequence::Paste
            || k == QKeySequence::SelectAll || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete
            || k->key() == Qt::Key_Home || k->key() == Qt::Key_End) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// ---- painting ----

namespace {
// One font for each combination of the four style bits; a style's bits & 15 selects it.
struct FontSet {
    QFont fonts[16];
    explicit FontSet(const QFont& base)
    {
        for (int i = 0; i < 16; ++i) {
            fonts[i] = base;
            fonts[i].setBold(i & int(FontStyle::Bold));
            fonts[i].setItalic(i & int(FontStyle::Italic));
            fonts[i].setUnderline(i & int(FontStyle::Underline));
            fonts[i].setStrikeOut(i & int(FontStyle::StrikeOut));
        }
    }
};
}  // namespace

// Rows outside the exposed rectangle are skipped, and each row is scanned only over its visible
// columns.
void LogViewer::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.fillRect(e->rect(), ViewerLook::Background);
    const FontSet fonts(textFont_);
    const qsizetype first = verticalScrollBar()->value();
    const int xOff = horizontalScrollBar()->value();
    const int rows = viewport()->height() / lineHeight_ + 1;
    // The visible column range: with xOff 100, charWidth_ 7 and a width of 700, firstCol is 98/7 =
    // 14 and lastCol is 800/7 + 1 = 115.
    const qsizetype firstCol = std::max<qsizetype>(0, qsizetype((xOff - TextMargin) / charWidth_));
    const qsizetype lastCol = qsizetype((xOff + viewport()->width()) / charWidth_) + 1;
    TextPosition selA = std::min(anchor_, caret_), selB = std::max(anchor_, caret_);
    std::vector<PieceFormat> formats;
    // Formats are looked up once per paint and indexed by piece style.
    for (int s = 0; s < scanner_.styleCount(); ++s) formats.push_back(scanner_.format(quint8(s)));

    QList<LogPiece> pieces;
    for (int row = 0; row < rows; ++row) {
        const LineIndex li(first + row);
        if (li.value >= doc_.lineCount()) break;
        const int y = row * lineHeight_;
        if (y > e->rect().bottom() || y + lineHeight_ < e->rect().top()) continue;
        const QString text = doc_.line(li);
        pieces.clear();
        // Scanning starts from the line's stored start state, so constructs that span lines carry
        // over.
        scanner_.scanLine(text, doc_.stateAtStart(li), &pieces, lastCol, firstCol);
        qsizetype selFrom = -1, selTo = -1;
        if (selA != selB && li >= selA.line && li <= selB.line) {
            selFrom = li == selA.line ? selA.column : 0;
            selTo = li == selB.line ? selB.column : text.size() + 1;  // the line break shows selected
        }
        // The background is filled over the whole span, including columns past the text's end, but
        // only existing characters are drawn.
        auto drawSpan = [&](qsizetype from, qsizetype to, const PieceFormat& f, bool selected) {
            if (to <= from) return;
            const qreal x = TextMargin + from * charWidth_ - xOff;
            const QRectF box(x, y, (to - from) * charWidth_, lineHeight_);
            p.fillRect(box, selected ? ViewerLook::SelectionBackground : f.background);
            const qsizetype end = std::min(to, text.size());
            if (end <= from) return;
            p.setFont(fonts.fonts[f.style.bits & 15]);
            p.setPen(selected ? ViewerLook::SelectionText : f.text);
            p.drawText(QPointF(x, y + ascent_), text.sliced(from, end - from));
        };
        for (const LogPiece& piece : pieces) {
            const qsizetype a = std::max(piece.offset, firstCol);
            const qsizetype b = std::min(piece.offset + piece.length, lastCol);
            if (b <= a) continue;
            // A style number outside the table falls back to format 0.
            const PieceFormat& f = formats[piece.style < formats.size() ? piece.style : 0];
            if (selFrom < 0 || b <= selFrom || a >= selTo) {
                drawSpan(a, b, f, false);
                continue;
            }
            // A partly selected piece is drawn as up to three spans: before, inside and after the
            // selection.
            const qsizetype s0 = std::max(a, selFrom), s1 = std::min(b, selTo);
            drawSpan(a, s0, f, false);
            drawSpan(s0, s1, f, true);
            drawSpan(s1, b, f, false);
        }
        // A selection that goes past the line's end paints the line-break cell in selection
        // colour.
        if (selFrom >= 0 && selTo > text.size()) {
            const qsizetype from = std::max(text.size(), firstCol);
            drawSpan(from, std::max(from, selTo), formats[0], true);
        }
        // Marks are painted last, over both the text and the selection.
        if (marks_) paintMarks(p, text, y, firstCol, lastCol, xOff, selFrom, selTo);
    }
    // The caret is a 1-pixel bar, painted only with focus and during the blink's visible phase.
    if (hasFocus() && caretShown_) {
        const qsizetype row = caret_.line.value - first;
        if (row >= 0 && row < rows) {
            const int x = TextMargin + int(caret_.column * charWidth_) - xOff;
            p.fillRect(QRect(x, int(row) * lineHeight_, 1, lineHeight_), ViewerLook::Text);
        }
    }
}

// selFrom and selTo bound the row's selected columns, or are -1 when none of the row is selected.
void LogViewer::paintMarks(QPainter& p, QStringView text, int y, qsizetype firstCol, qsizetype lastCol, int xOff,
                           qsizetype selFrom, qsizetype selTo)
{
    // Over the styled text, translucent, so that the styles still show through; the selected
    // part keeps its own colours and gets the edge only. Only the hits that reach the columns
    // on screen, and a bounded number of them on a very long line.
    constexpr int MostMarks = 4096;
    auto box = [&](qsizetype from, qsizetype to) {
        return QRectF(TextMargin + from * charWidth_ - xOff, y, (to - from) * charWidth_, lineHeight_);
    };
    qsizetype from = 0;
    for (int n = 0; n < MostMarks; ++n) {
        const std::optional<LineHit> hit = marks_->firstHit(text, from);
        if (!hit || hit->column >= lastCol) break;
        // The next search starts after the hit, or one column on for an empty hit, so the loop
        // always advances.
        from = hit->column + std::max<qsizetype>(hit->length, 1);
        const qsizetype a = hit->column, b = hit->column + hit->length;
        // Empty hits, and hits that end left of the visible columns, are not drawn but still
        // advance the search.
        if (hit->length <= 0 || b <= firstCol) continue;
        if (selFrom < 0 || b <= selFrom || a >= selTo) {
            p.fillRect(box(a, b), MarkBackground);
        } else {
            if (a < selFrom) p.fillRect(box(a, selFrom), MarkBackground);
            if (b > selTo) p.fillRect(box(selTo, b), MarkBackground);
        }
        p.setPen(MarkOutline);
        p.drawRect(box(a, b).adjusted(0, 0, -1, -1));
        // Stops once the search has passed the line's end, which an empty hit at the end can
        // cause.
        if (from > text.size()) break;
    }
}

void LogViewer::paintGutter(QPaintEvent* e, QWidget* gutter)
{
    QPainter p(gutter);
    // The gutter takes the palette's button colours.
    p.fillRect(e->rect(), palette().color(QPalette::Button));
    p.setFont(gutterFont_);
    p.setPen(palette().color(QPalette::ButtonText));
    const qsizetype first = verticalScrollBar()->value();
    const int rows = viewport()->height() / lineHeight_ + 1;
    const int w = gutter->width() - GutterPadding;
    for (int row = 0; row < rows && first + row < doc_.lineCount(); ++row) {
        const QRect box(0, row * lineHeight_, w, lineHeight_);
        if (!box.intersects(e->rect())) continue;
        // Line numbers are shown one-based.
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(first + row + 1));
    }
}

// ---- caret, selection, editing ----

TextPosition LogViewer::clampPosition(TextPosition pos) const
{
    // An empty document has only the origin; otherwise the line and then the column are clamped to
    // what exists.
    if (doc_.lineCount() == 0) return {};
    pos.line.value = std::clamp<qsizetype>(pos.line.value, 0, doc_.lineCount() - 1);
    pos.column = std::clamp<qsizetype>(pos.column, 0, doc_.lineLength(pos.line));
    return pos;
}

// The public entry: setting the caret explicitly ends follow mode, whereas internal moves through
// moveCaret keep it.
void LogViewer::setCaret(TextPosition pos, bool keepAnchor)
{
    keepAtEnd_ = false;
    moveCaret(pos, keepAnchor);
}

// Without select, the anchor follows and any selection collapses. caretShown_ restarts the blink
// in its visible phase.
void LogViewer::moveCaret(TextPosition pos, bool select)
{
    caret_ = clampPosition(pos);
    if (!select) anchor_ = caret_;
    caretShown_ = true;
    ensureCaretVisible();
    viewport()->update();
}

void LogViewer::ensureCaretVisible()
{
    const int rows = std::max(1, viewport()->height() / lineHeight_);
    QScrollBar* v = verticalScrollBar();
    // Scrolls vertically only as far as it must, putting the caret on the top or the bottom row.
    if (caret_.line.value < v->value()) v->setValue(int(caret_.line.value));
    else if (caret_.line.value >= v->value() + rows) v->setValue(int(caret_.line.value - rows + 1));
    QScrollBar* h = horizontalScrollBar();
    const qsizetype x = qsizetype(caret_.column * charWidth_) + TextMargin;
    const int width = viewport()->width();
    // Scrolls horizontally in jumps: leaving on the left puts the caret a quarter width from the
    // left edge. Leaving on the right puts it at three quarters, e.g. width 800 and x 1000 give
    // the value 400.
    if (x < h->value()) h->setValue(int(std::max<qsizetype>(0, x - width / 4)));
    else if (x > h->value() + width - qCeil(charWidth_)) h->setValue(int(std::min<qsizetype>(x - width * 3 / 4, h->maximum())));
}

QString LogViewer::selectedText() const { return doc_.textBetween(anchor_, caret_); }

void LogViewer::selectAll()
{
    if (doc_.lineCount() == 0) return;
    anchor_ = {};
    caret_ = clampPosition({LineIndex(doc_.lineCount() - 1), std::numeric_limits<qsizetype>::max()});
    viewport()->update();
}

void LogViewer::copy() const
{
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void LogViewer::deleteSelection()
{
    if (!hasSelection()) return;
    cancelFind();  // its lines are no longer the ones shown
    const TextPosition a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    // The head of the first line and the tail of the last line are joined into the first line, and
    // the lines after it up to b.line are removed. Over "abc", "de", "fg", the selection (0,2) to
    // (2,1) leaves "abg".
    const QString head = doc_.line(a.line).first(a.column);
    const QString tailLine = doc_.line(b.line);
    doc_.replaceLine(a.line, head + tailLine.sliced(b.column));
    if (b.line > a.line) doc_.removeLines(a.line.next(), b.line.value - a.line.value);
    caret_ = anchor_ = a;
    emit linesReplaced();
}

// Line breaks become '\n' and tabs four spaces, as in decoded text, so each part of the split is
// one line.
void LogViewer::insertText(const QString& typed)
{
    QString text = typed;
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\t', QLatin1StringView("    "));
    cancelFind();  // its lines are no longer the ones shown
    deleteSelection();
    // An empty document first gets one empty line to type into.
    if (doc_.lineCount() == 0) doc_.insertLines(LineIndex(0), {QString()});
    const QString line = doc_.line(caret_.line);
    const QString head = line.first(caret_.column);
    const QString tail = line.sliced(caret_.column);
    // The first part takes the text before the caret and the last part the text after it. Typing
    // "x\ny" at column 2 of "abcd" gives "abx" and "ycd", with the caret at column 1 of the second
    // line.
    QStringList parts = text.split(u'\n');
    const qsizetype lastLen = parts.last().size();
    parts.first().prepend(head);
    parts.last().append(tail);
    doc_.replaceLine(caret_.line, parts.first());
    if (parts.size() > 1) doc_.insertLines(caret_.line.next(), parts.mid(1));
    // On a new line the caret sits after the last part's own text; on the same line, after the
    // head as well.
    const TextPosition end{LineIndex(caret_.line.value + parts.size() - 1),
                           parts.size() > 1 ? lastLen : head.size() + lastLen};
    documentChanged();
    moveCaret(end, false);
    emit linesReplaced();
}

void LogViewer::keyPressEvent(QKeyEvent* e)
{
    // Any key but Ctrl+End (below) leaves the end; modifiers alone change nothing.
    if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt
        && e->key() != Qt::Key_Meta)
        keepAtEnd_ = false;
    if (e == QKeySequence::Copy) { copy(); return; }
    if (e == QKeySequence::SelectAll) { selectAll(); return; }
    if (e == QKeySequence::Cut) {
        // Cut is a copy followed by deleting the selection.
        copy();
        deleteSelection();
        documentChanged();
        moveCaret(caret_, false);
        return;
    }
    if (e == QKeySequence::Paste) {
        const QString clip = QGuiApplication::clipboard()->text();
        if (!clip.isEmpty()) insertText(clip);
        return;
    }

    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int rows = std::max(1, viewport()->height() / lineHeight_);
    TextPosition pos = caret_;
    const qsizetype lines = doc_.lineCount();
    // Lines out of range have length 0, so the moves also work on an empty document.
    auto lineLen = [&](qsizetype l) { return l >= 0 && l < lines ? doc_.lineLength(LineIndex(l)) : 0; };
    // The column is remembered on the first vertical move and reused, so the caret returns to it
    // after passing shorter lines.
    auto vertical = [&](qsizetype delta) {
        if (preferredColumn_ < 0) preferredColumn_ = pos.column;
        pos.line.value = std::clamp<qsizetype>(pos.line.value + delta, 0, std::max<qsizetype>(lines - 1, 0));
        pos.column = std::min(preferredColumn_, lineLen(pos.line.value));
    };
    switch (e->key()) {
    case Qt::Key_Escape:
        // Escape is taken only to cancel a find or an export; otherwise it goes on to the base
        // class.
        if (!isSearching() && !isExporting()) return QAbstractScrollArea::keyPressEvent(e);
        cancelFind();
        cancelExport();
        return;
    case Qt::Key_Left:
        // Without Shift, Left collapses a selection to its start; at column 0 it goes to the end
        // of the previous line.
        if (!shift && hasSelection()) pos = std::min(anchor_, caret_);
        else if (pos.column > 0) {
            --pos.column;
            // With Ctrl, after the one-column step it moves on to the word start at or before that
            // column.
            if (ctrl) pos.column = wordStartBefore(doc_.line(pos.line), pos.column);
        } else if (pos.line.value > 0) {
            --pos.line.value;
            pos.column = lineLen(pos.line.value);
        }
        break;
    case Qt::Key_Right:
        // Right mirrors Left: it collapses to the selection's end, or wraps to the start of the
        // next line.
        if (!shift && hasSelection()) pos = std::max(anchor_, caret_);
        else if (pos.column < lineLen(pos.line.value)) {
            ++pos.column;
            if (ctrl) pos.column = wordStartAfter(doc_.line(pos.line), pos.column);
        } else if (pos.line.value + 1 < lines) {
            ++pos.line.value;
            pos.column = 0;
        }
        break;
    case Qt::Key_Up: vertical(-1); break;
    case Qt::Key_Down: vertical(1); break;
    case Qt::Key_PageUp:
        vertical(-rows);
        // The view scrolls by a page too, so the caret keeps its row on screen.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - rows);
        break;
    case Qt::Key_PageDown:
        vertical(rows);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
        break;
    case Qt::Key_Home:
        pos = ctrl ? TextPosition() : TextPosition{pos.line, 0};
        break;
    case Qt::Key_End:
        pos = ctrl ? TextPosition{LineIndex(std::max<qsizetype>(lines - 1, 0)), lineLen(lines - 1)}
                   : TextPosition{pos.line, lineLen(pos.line.value)};
        // As tail -f: the caret keeps to the end while lines come, read or appended.
        keepAtEnd_ = ctrl && !shift;
        break;
    case Qt::Key_Backspace:
        if (!hasSelection() && lines > 0) {
            // Without a selection, Backspace selects the character before the caret, or the line
            // break before the line, and deletes it. At the very start nothing is selected and
            // nothing changes.
            if (caret_.column > 0) anchor_ = {caret_.line, caret_.column - 1};
            else if (caret_.line.value > 0) anchor_ = {LineIndex(caret_.line.value - 1), lineLen(caret_.line.value - 1)};
        }
        deleteSelection();
        documentChanged();
        moveCaret(caret_, false);
        return;
    case Qt::Key_Delete:
        if (!hasSelection() && lines > 0) {
            // Delete likewise selects the character after the caret, or the line break after the
            // line.
            if (caret_.column < lineLen(caret_.line.value)) anchor_ = {caret_.line, caret_.column + 1};
            else if (caret_.line.value + 1 < lines) anchor_ = {caret_.line.next(), 0};
        }
        deleteSelection();
        documentChanged();
        moveCaret(caret_, false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return;
    default: {
        const QString text = e->text();
        // The same printable test as in event(), so the keys kept from shortcuts are the ones
        // typed here.
        if (!text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            preferredColumn_ = -1;
            insertText(text);
            return;
        }
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    }
    // Vertical moves keep the remembered column; every other move forgets it.
    if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down && e->key() != Qt::Key_PageUp
        && e->key() != Qt::Key_PageDown)
        preferredColumn_ = -1;
    // With Shift the anchor stays and the selection grows.
    moveCaret(pos, shift);
}

void LogViewer::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is inserted; preedit text is not shown.
    if (!e->commitString().isEmpty()) insertText(e->commitString());
    e->accept();
}

// ---- mouse ----

TextPosition LogViewer::positionAt(QPoint pt) const
{
    if (doc_.lineCount() == 0) return {};
    // Above the top row gives the line before it, so that dragging upwards scrolls.
    const qsizetype row = pt.y() < 0 ? -1 : pt.y() / lineHeight_;
    const qsizetype line = std::max<qsizetype>(0, verticalScrollBar()->value() + row);
    const int x = pt.x() + horizontalScrollBar()->value() - TextMargin;
    // Rounded to the nearest gap between characters: with charWidth_ 7, x 10 gives column 1 and x
    // 11 gives column 2.
    const qsizetype col = std::max<qsizetype>(0, qsizetype(x / charWidth_ + 0.5));
    return clampPosition({LineIndex(line), col});
}

QUrl LogViewer::urlAt(TextPosition pos) const
{
    if (pos.line.value >= doc_.lineCount()) return {};
    const QString text = doc_.line(pos.line);
    if (pos.column >= text.size()) return {};
    QList<LogPiece> pieces;
    // The scan is limited to the clicked column.
    scanner_.scanLine(text, doc_.stateAtStart(pos.line), &pieces, pos.column, pos.column);
    for (const LogPiece& piece : pieces)
        if (pos.column >= piece.offset && pos.column < piece.offset + piece.length)
            return piece.style == LogStyle::Url ? urlFromRun(text.sliced(piece.offset, piece.length))
                                                : QUrl();
    return {};
}

void LogViewer::mousePressEvent(QMouseEvent* e)
{
    keepAtEnd_ = false;
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // selecting_ lets mouseMoveEvent extend the selection only for a drag that began with the left
    // button here.
    selecting_ = true;
    pressPos_ = e->position().toPoint();
    preferredColumn_ = -1;
    // Shift+click extends the selection from the present anchor.
    moveCaret(positionAt(pressPos_), e->modifiers() & Qt::ShiftModifier);
}

void LogViewer::mouseMoveEvent(QMouseEvent* e)
{
    if (selecting_ && (e->buttons() & Qt::LeftButton)) moveCaret(positionAt(e->position().toPoint()), true);
}

void LogViewer::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    const QPoint at = e->position().toPoint();
    // A drag, or a click that left a selection, opens no link.
    if ((at - pressPos_).manhattanLength() >= QApplication::startDragDistance() || hasSelection()) return;
    // The character under the pointer, not the nearest caret gap.
    if (doc_.lineCount() == 0) return;
    // The column is truncated, not rounded, so it names the character under the pointer.
    const qsizetype line = verticalScrollBar()->value() + std::max(at.y(), 0) / lineHeight_;
    const int x = at.x() + horizontalScrollBar()->value() - TextMargin;
    if (line >= doc_.lineCount() || x < 0) return;
    const QUrl url = urlAt({LineIndex(line), qsizetype(x / charWidth_)});
    if (url.isValid() && urlOpener_) urlOpener_(url);
}

void LogViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || doc_.lineCount() == 0) return;
    const TextPosition pos = positionAt(e->position().toPoint());
    const QString l = doc_.line(pos.line);
    // Spreads left and right over word characters; on a non-word character between two of them the
    // range stays empty.
    qsizetype a = pos.column, b = pos.column;
    while (a > 0 && isWordChar(l[a - 1])) --a;
    while (b < l.size() && isWordChar(l[b])) ++b;
    anchor_ = {pos.line, a};
    caret_ = {pos.line, b};
    viewport()->update();
}

void LogViewer::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The timer fires at half the flash time, once for each visible or hidden phase. A flash time
    // of 0 or less means no blinking.
    if (flash > 0 && blinkTimer_ == 0) blinkTimer_ = startTimer(flash / 2);
    caretShown_ = true;
    viewport()->update();
}

void LogViewer::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    if (blinkTimer_) killTimer(blinkTimer_);
    blinkTimer_ = 0;
    viewport()->update();
}

void LogViewer::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != blinkTimer_) return QAbstractScrollArea::timerEvent(e);
    caretShown_ = !caretShown_;
    const int row = int(caret_.line.value - verticalScrollBar()->value());
    const int x = TextMargin + int(caret_.column * charWidth_) - horizontalScrollBar()->value();
    // Only a 3-pixel strip around the caret is repainted.
    viewport()->update(QRect(x - 1, row * lineHeight_, 3, lineHeight_));
}

// ---- find ----

LogViewer::FindOutcome LogViewer::findNext(const QString& text, bool matchCase, bool wholeWord, bool upwards)
{
    cancelFind();
    // An empty document counts as not found only when no more lines are coming.
    if (text.isEmpty() || (doc_.lineCount() == 0 && !doc_.isIndexing())) return FindOutcome::NotFound;
    // Upwards the search starts at the selection's start, downwards at its end, so the hit now
    // selected is not found again.
    FindQuery q{text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, wholeWord, upwards,
                upwards ? std::min(anchor_, caret_) : std::max(anchor_, caret_)};
    // The lines near the caret at once, a bounded number of them: most hits are close, and a
    // small log needs no worker.
    const qsizetype lines = doc_.lineCount();
    const qsizetype step = upwards ? -1 : 1;
    qsizetype li = q.from.line.value;
    qsizetype chars = 0;
    // The nearby scan stops at the document's ends, after searchedAtOnce_ lines, or once
    // SearchedCharsAtOnce characters were read.
    for (qsizetype looked = 0; li >= 0 && li < lines && looked < searchedAtOnce_ && chars < SearchedCharsAtOnce;
         li += step, ++looked) {
        const QString line = doc_.line(LineIndex(li));
        chars += line.size();
        const qsizetype at = FindInLine(line, li, q);
        if (at >= 0) {
            selectHit({LineIndex(li), at}, text.size());
            return FindOutcome::Found;
        }
    }
    // The scan ran off the top, or off the bottom of a log read to its end: nothing is left to
    // search.
    if (li < 0 || (li >= lines && !doc_.isIndexing())) return FindOutcome::NotFound;

    // The rest on a worker; the window goes on meanwhile.
    find_ = PendingFind{std::move(q), li, nullptr};
    searchFurther();
    updateBusyCursor();
    // searchFurther can end the find at once, and then no search is running.
    return isSearching() ? FindOutcome::Searching : FindOutcome::NotFound;
}

void LogViewer::searchFurther()
{
    // Only one worker at a time; after a downward miss, the report drops it and calls again.
    if (!find_ || find_->job) return;
    PendingFind& f = *find_;
    std::shared_ptr<const LineSnapshot> snapshot;
    if (f.query.upwards) {
        snapshot = LineSnapshot::take(doc_, 0, f.nextLine + 1);
    } else if (f.nextLine < doc_.lineCount()) {
        snapshot = LineSnapshot::take(doc_, f.nextLine, doc_.lineCount());
        // Downwards, up to the lines read so far; nextLine moves on, so the next round takes only
        // lines read since.
        f.nextLine = doc_.lineCount();
    } else {
        // Lines still being read are searched as they come; the end of the log is the answer.
        if (!doc_.isIndexing()) findDone(FindOutcome::NotFound, {}, 0, {});
        return;
    }
    const qint64 total = snapshot->work();
    // The worker captures the snapshot and a copy of the query, so it touches neither find_ nor
    // doc_ while it runs.
    f.job = BackgroundJob::start(this, [this, snapshot, q = f.query, total](BackgroundJob& job) {
        const auto progress = job.progress([this, total](qint64 done) { emit findProgress(done, total); });
        try {
            const std::optional<TextPosition> hit = FindInSnapshot(*snapshot, q, job.stopFlag(), progress);
            // A stopped job reports nothing; whoever stopped it has already settled the find.
            if (job.stopped()) return;
            job.report([this, hit, upwards = q.upwards, length = q.text.size()] {
                if (hit) findDone(FindOutcome::Found, hit, length, {});
                else if (upwards) findDone(FindOutcome::NotFound, {}, 0, {});
                else {
                    // Downwards: the lines that came meanwhile, if any.
                    find_->job.reset();
                    searchFurther();
                }
            });
        } catch (...) {
            job.report([this, why = failureText(std::current_exception())] {
                findDone(FindOutcome::Failed, {}, 0, why);
            });
        }
    });
}

void LogViewer::selectHit(TextPosition at, qsizetype length)
{
    anchor_ = clampPosition(at);
    // The hit is selected from its start to its end, with the caret at the end.
    caret_ = clampPosition({at.line, at.column + length});
    preferredColumn_ = -1;
    ensureCaretVisible();
    viewport()->update();
}

void LogViewer::findDone(FindOutcome outcome, std::optional<TextPosition> hit, qsizetype length, const QString& reason)
{
    // Detaching lets a worker that is still running end without reporting to this find.
    if (find_ && find_->job) find_->job->detach();
    find_.reset();
    updateBusyCursor();
    if (outcome == FindOutcome::Found && hit) selectHit(*hit, length);
    emit findFinished(outcome, reason);
}

void LogViewer::cancelFind()
{
    if (find_) findDone(FindOutcome::Cancelled, {}, 0, {});
}

// ---- RTF export ----

bool LogViewer::exportRtf(const QString& path)
{
    // Only one export at a time.
    if (isExporting()) return false;
    if (doc_.isIndexing()) {
        // The whole log is written: the export begins once the log is read to its end.
        exportWaiting_ = path;
        updateBusyCursor();
        return true;
    }
    startExport(path);
    return true;
}

void LogViewer::startExport(const QString& path)
{
    auto lines = LineSnapshot::take(doc_, 0, doc_.lineCount());
    const qint64 total = lines->work();
    // The scanner is captured by copy, so a new styler set meanwhile does not change a running
    // export.
    exportJob_ = BackgroundJob::start(this, [this, lines, total, path, scanner = scanner_](BackgroundJob& job) {
        const auto progress = job.progress([this, total](qint64 done) { emit exportProgress(done, total); });
        RtfOutcome outcome = RtfOutcome::Failed;
        QString reason;
        try {
            outcome = WriteLogRtf(*lines, scanner, path, job.stopFlag(), &reason, progress);
        } catch (...) {
            reason = failureText(std::current_exception());
        }
        // Reported even when cancelled: the temporary file is gone only now.
        job.report([this, outcome, reason] { exportDone(outcome, reason); });
    });
    updateBusyCursor();
}

void LogViewer::exportDone(RtfOutcome outcome, const QString& reason)
{
    // Also clears a waiting export, so both kinds end the same way.
    exportJob_.reset();
    exportWaiting_.reset();
    updateBusyCursor();
    emit exportFinished(outcome, reason);
}

void LogViewer::cancelExport()
{
    // The worker ends the file and then reports the end.
    if (exportJob_) exportJob_->stop();
    else if (exportWaiting_) exportDone(RtfOutcome::Cancelled, {});
}

void LogViewer::updateBusyCursor()
{
    const bool busy = isSearching() || isExporting();
    viewport()->setCursor(busy ? Qt::BusyCursor : Qt::IBeamCursor);
    // busyChanged is emitted only when the state flips.
    if (busy != busy_) emit busyChanged(busy_ = busy);
}
