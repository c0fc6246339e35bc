/*
 * Lays out a fixed 16 x 16 image label, hidden until a non-null pixmap arrives, beside a
 * plain-text label; text() reads back what setText stored.
 */
#include "sharedui/StatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace SharedUi {

StatusPanel::StatusPanel(QWidget* parent, int leftMargin, int spacing)
    : QWidget(parent), image_(new QLabel(this)), text_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    // The right margin is always 6, whatever the caller passes.
    layout->setContentsMargins(leftMargin, 0, 6, 0);
    layout->setSpacing(spacing);
    image_->setFixedSize(16, 16);
    image_->hide();
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(image_);
    layout->addWidget(text_);
}

void StatusPanel::setPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull()) {
        image_->clear();
        image_->hide();
        return;
    }
    image_->setPixmap(pixmap);
    image_->show();
}

void StatusPanel::setText(const QString& text)
{
    text_->setText(text);
}

QString StatusPanel::text() const
{
    return text_->text();
}

} // namespace SharedUi
