/*
 * Keeps the window geometry in a per-user INI file under the "vesk" organisation, inside the
 * "Window" group.
 */
#include "sharedui/WindowPlace.h"

#include <QWidget>

namespace SharedUi {

WindowPlace::WindowPlace(const QString& program)
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vesk"), program)
{
    // Opened once here and never closed, so every key read or written through settings() also
    // lands in this group.
    settings_.beginGroup(QStringLiteral("Window"));
}

void WindowPlace::restore(QWidget& window)
{
    const QByteArray geometry = settings_.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
}

void WindowPlace::save(const QWidget& window)
{
    settings_.setValue(QStringLiteral("geometry"), window.saveGeometry());
}

} // namespace SharedUi
