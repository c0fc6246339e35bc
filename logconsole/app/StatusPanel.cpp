/*
 * A status-bar panel that remembers its image index and shows that console image, or none when the
 * index is negative.
 */
#include "StatusPanel.h"

#include "ConsoleArt.h"

#include <QPixmap>

StatusPanel::StatusPanel(QWidget* parent) : SharedUi::StatusPanel(parent) {}

void StatusPanel::setImage(int statusImageIndex)
{
    image_ = statusImageIndex;
    setPixmap(statusImageIndex < 0 ? QPixmap() : ConsoleArt::StatusImage(statusImageIndex));
}
