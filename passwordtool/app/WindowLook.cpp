/*
 * Gives the windows a shared look: fonts of a fixed pixel size, the Window palette colour, and
 * centring on an owner or a screen.
 */
#include "WindowLook.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace WindowLook {

namespace {

QFont FontOf(const QString& family)
{
    QFont font(family);
    // The size is set in pixels, not points, so the text height does not follow the font's point
    // scaling.
    font.setPixelSize(11);
    return font;
}

} // namespace

QFont MainFont()
{
    return FontOf(QStringLiteral("Tahoma"));
}

QFont DialogFont()
{
    return FontOf(QStringLiteral("MS Sans Serif"));
}

void PaintWindowColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kWindowColour);
    widget->setPalette(palette);
    // Without auto-fill, the palette's Window colour is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

void CentreOn(QWidget* window, const QWidget* owner)
{
    // An owner that is missing or hidden has no frame worth centring on.
    if (!owner || !owner->isVisible()) {
        CentreOnScreen(window);
        return;
    }
    const QRect ownerFrame = owner->frameGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(ownerFrame.center());
    window->move(frame.topLeft());
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the window stays where it is.
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace WindowLook
