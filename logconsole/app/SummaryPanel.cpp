/*
 * A frame with a bold label and a 256 × 256 picture at fixed places over a painted vertical
 * gradient and a thin border. An event filter on the picture label turns a mouse release on it
 * into pictureClicked.
 */
#include "SummaryPanel.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

SummaryPanel::SummaryPanel(const QPixmap& picture, QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), picture_(new QLabel(this))
{
    setFrameShape(QFrame::NoFrame);
    label_->move(16, 8);
    label_->resize(600, 18);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    label_->setStyleSheet(QStringLiteral("color: #1e3a66;"));
    picture_->setPixmap(picture);
    picture_->setGeometry(16, 32, 256, 256);
    picture_->installEventFilter(this);
}

void SummaryPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
    gradient.setColorAt(1, QColor(0xd6, 0xe6, 0xf8));
    p.fillRect(rect(), gradient);
    p.setPen(QColor(0x9d, 0xb9, 0xe0));
    // Shrunk by one pixel so the right and bottom edges of the outline fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool SummaryPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease)
        emit pictureClicked();
    // The event is passed on, not consumed, so the picture label still receives it.
    return QFrame::eventFilter(watched, event);
}
