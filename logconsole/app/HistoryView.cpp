/*
 * Shows a HistoryPicture inside a scroll area: the view owns the shared result, gives the picture
 * a raw pointer to it, and asks the picture for its height, painting, hit testing and spoken
 * summary. The normal order is setLoading for a new entry, then setResult when the data arrives;
 * clear empties both. Scrolling only shifts the painter by the scroll bar's value, so painting and
 * tooltips convert viewport points to picture points by that same offset. The context menu's
 * export renders the whole picture into an image whose height is capped by kMaxImageHeight and
 * saves it as a PNG file.
 */
#include "HistoryView.h"

#include "ConsoleDialogs.h"
#include "Variables.h"

#include <QAction>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {

// Beyond this the image would take hundreds of megabytes: the file then holds the first rows.
constexpr int kMaxImageHeight = 30000;

} // namespace

HistoryView::HistoryView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("HistoryView"));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setRange(0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupHistorique"));
    export_ = menu_->addAction(QString());
    export_->setObjectName(QStringLiteral("ExporterenPNG1"));
    connect(export_, &QAction::triggered, this, &HistoryView::exportPng);
    // Tab reaches the picture: a screen reader names it and reads its summary.
    setAccessibleName(QStringLiteral("Historique"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The action is enabled again each time the menu opens, so a menu opened while a log is
        // still loading offers nothing to export.
        export_->setEnabled(result_ != nullptr);
        menu_->popup(mapToGlobal(pos));
    });
    // clear sets the empty state, and through updateAccessibleText it replaces the accessible name
    // set above with the one for the current language.
    clear();
}

void HistoryView::clear()
{
    result_.reset();
    // The whole picture is reset, including its result pointer, which could otherwise point at the
    // result just released by result_.
    picture_ = HistoryPicture();
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    updateAccessibleText();
    viewport()->update();
}

// Tab reaches the picture: a screen reader names it and reads it in words.
void HistoryView::updateAccessibleText()
{
    setAccessibleName(Variables::FrenchMode ? QStringLiteral("Historique des sessions")
                                            : QStringLiteral("Session history"));
    // The description stays empty only when there is neither an entry nor a result, as after
    // clear; once loading starts, the picture's summary is read out.
    setAccessibleDescription(picture_.entry.isEmpty() && !result_ ? QString() : picture_.summary());
}

void HistoryView::setLoading(const QString& entry, bool french)
{
    // The old result and the picture's pointer to it are dropped together, so the new entry is
    // drawn in its loading state rather than over the previous sessions.
    result_.reset();
    picture_.entry = entry;
    picture_.french = french;
    picture_.result = nullptr;
    export_->setText(french ? QStringLiteral("Exporter en PNG…") : QStringLiteral("Export to PNG…"));
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    updateAccessibleText();
    viewport()->update();
}

void HistoryView::setResult(std::shared_ptr<const HistoryResult> result)
{
    result_ = std::move(result);
    // The picture keeps only a raw pointer; result_ is what keeps the result alive for as long as
    // the picture uses it.
    picture_.result = result_.get();
    updateScrollBar();
    updateAccessibleText();
    viewport()->update();
}

int HistoryView::pictureWidth() const
{
    // The picture is laid out at least 360 pixels wide; with a 200-pixel viewport the right 160
    // pixels cannot be seen, because the horizontal bar is always off.
    return std::max(viewport()->width(), 360);
}

void HistoryView::updateScrollBar()
{
    const int height = picture_.height(pictureWidth());
    // The range is the picture height minus the viewport height: a 1200-pixel picture in a
    // 400-pixel viewport scrolls from 0 to 800, and a shorter picture gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(15);
}

void HistoryView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The picture's height depends on its width, so every resize recomputes the range.
    updateScrollBar();
}

void HistoryView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int top = verticalScrollBar()->value();
    // Scrolled by 300, a dirty rect at y 0 to 400 becomes picture rows 300 to 700, so only those
    // rows are painted.
    painter.translate(0, -top);
    picture_.paint(painter, pictureWidth(), event->rect().translated(0, top));
}

bool HistoryView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tip position gets the same scroll offset as painting, so the bar found under the
        // mouse is the one drawn there.
        const QPoint at = help->pos() + QPoint(0, verticalScrollBar()->value());
        if (const auto session = picture_.sessionAt(pictureWidth(), at))
            QToolTip::showText(help->globalPos(), picture_.sessionText(*session), viewport());
        else
            QToolTip::hideText();
        // The tooltip event is consumed in both branches, so the base class never shows a tip of
        // its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QImage HistoryView::renderImage() const
{
    // The export is at least 800 pixels wide, whatever the on-screen width; a 50000-pixel picture
    // is saved as its first 30000 rows.
    const int width = std::max(viewport()->width(), 800);
    const int height = std::min(picture_.height(width), kMaxImageHeight);
    QImage image(width, height, QImage::Format_RGB32);
    // Filled white first because a new QImage starts with undefined pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font());
    picture_.paint(painter, width, QRect(0, 0, width, height));
    return image;
}

void HistoryView::exportPng()
{
    // exportPng is public, so it checks for a result again even though the menu action is disabled
    // without one.
    if (!result_)
        return;
    // The language comes from the picture set by setLoading, so the dialog matches the menu
    // caption.
    const bool french = picture_.french;
    ConsoleDialogs::SaveFileRequest request;
    request.title = french ? QStringLiteral("Enregistrer l'historique au format PNG")
                           : QStringLiteral("Save the history in PNG format");
    request.filter = french ? QStringLiteral("Image PNG|*.PNG") : QStringLiteral("PNG image|*.PNG");
    request.defaultSuffix = QStringLiteral(".PNG");
    // The whole entry name and the suffix, as the RTF export proposes it.
    request.proposedName =
        (french ? QStringLiteral("Historique_") : QStringLiteral("History_")) + picture_.entry + request.defaultSuffix;
    const QString path =
        ConsoleDialogs::WithDefaultSuffix(ConsoleDialogs::Current().AskSaveFileName(window(), request), request);
    // An empty path means no file was chosen; nothing is written.
    if (path.isEmpty())
        return;
    // A file that could not be written is said so: nobody should look for a picture that is not there.
    if (!renderImage().save(path, "PNG")) {
        ConsoleDialogs::ShowError(window(), (french ? QStringLiteral("Impossible d'enregistrer le fichier \"%1\" !")
                                                    : QStringLiteral("Unable to save file \"%1\" !"))
                                                .arg(path));
    }
}
