#pragma once

// A program's icon for the desktop menus, drawn by paint on a 16 x 16 grid: written
// into folder as NAME-SIZE.png for each size and as NAME.svg (256 x 256, titled title).

#include <QList>
#include <QString>

#include <functional>

class QDir;
class QPainter;

namespace SharedIcons {

// False when a file could not be written; each PNG that could not is named on
// standard error after tool, the painter's program name.
bool WriteProgramIcons(const QDir& folder, const QString& name, const QString& title,
                       const QList<int>& sizes, const std::function<void(QPainter&)>& paint,
                       const char* tool);

} // namespace SharedIcons
