#include "StatusPanel.h"

#include "ConsoleArt.h"

#include <QHBoxLayout>
#include <QLabel>

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 6, 0);
    layout->setSpacing(4);
    icon_->setFixedSize(16, 16);
    icon_->hide();
    layout->addWidget(icon_);
    layout->addWidget(text_);
    text_->setTextFormat(Qt::PlainText);
}

void StatusPanel::setImage(int statusImageIndex)
{
    image_ = statusImageIndex;
    if (statusImageIndex < 0) {
        icon_->clear();
        icon_->hide();
        return;
    }
    icon_->setPixmap(ConsoleArt::StatusImage(statusImageIndex));
    icon_->show();
}

void StatusPanel::setText(const QString& text)
{
    text_->setText(text);
}

QString StatusPanel::text() const
{
    return text_->text();
}
