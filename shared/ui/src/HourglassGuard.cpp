/*
 * Sets the wait cursor only when asked and restores it only then, keeping Qt's override stack
 * balanced.
 */
#include "sharedui/HourglassGuard.h"

#include <QApplication>

namespace SharedUi {

HourglassGuard::HourglassGuard(bool show) : shown_(show)
{
    if (shown_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassGuard::~HourglassGuard()
{
    if (shown_)
        QApplication::restoreOverrideCursor();
}

} // namespace SharedUi
