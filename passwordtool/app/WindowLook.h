#pragma once

// The look the password tool's windows share: fonts, the blue window colour,
// centring.

#include <QColor>
#include <QFont>

class QWidget;

namespace WindowLook {

// Red 30, green 139, blue 225.
inline const QColor kWindowColour(30, 139, 225);

QFont MainFont();   // Tahoma, 11 pixels
QFont DialogFont(); // MS Sans Serif, 11 pixels

void PaintWindowColour(QWidget* widget);
void CentreOn(QWidget* window, const QWidget* owner);
void CentreOnScreen(QWidget* window);

} // namespace WindowLook
