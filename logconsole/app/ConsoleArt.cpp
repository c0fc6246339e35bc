/*
 * Draws every console picture in code. The index and enum lookups choose a drawing routine and
 * pass it to Render, which makes a transparent square pixmap, turns on antialiasing and scales the
 * painter so that the routines draw on a 16 × 16 grid at any pixel size. The private routines
 * share the palette constants and the Outline pen. Most of them set their own pen and brush first,
 * because the painter's state carries over from one call to the next. Some indices reuse other
 * pictures, and an unknown index yields a null pixmap.
 */
#include "ConsoleArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ConsoleArt {

namespace {

// Everything is drawn on a 16 × 16 grid and scaled, so that the large pictures
// share the small icons' look.
const QColor kOutline(0x24, 0x34, 0x52);
const QColor kBlue(0x3d, 0x7d, 0xd8);
const QColor kPaleBlue(0xcf, 0xe2, 0xfa);
const QColor kGreen(0x35, 0x9c, 0x48);
const QColor kOrange(0xf0, 0xa4, 0x30);
const QColor kRed(0xd4, 0x45, 0x3a);
const QColor kGrey(0x9a, 0xa4, 0xb5);
const QColor kSkin(0xf3, 0xc9, 0x9b);

using Drawer = std::function<void(QPainter&)>;

// The scale is size / 16 per grid unit. For size 256 the factor is 16, so the grid point (8, 8)
// lands on pixel (128, 128).
QPixmap Render(int size, const Drawer& draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pixmap;
}

// The width is in grid units, so the outline thickens with the pixmap. For example, 0.7 becomes
// 11.2 pixels at size 256.
QPen Outline(qreal width = 0.7)
{
    QPen pen(kOutline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The stand reaches 0.34 of the screen's height below its bottom edge. For the 9-high screen at
// top 1.5, the bottom is 10.5 and the foot ends near 13.56, which is inside the grid.
void Monitor(QPainter& p, QRectF screen)
{
    p.setPen(Outline());
    // stand
    const qreal cx = screen.center().x();
    p.setBrush(kGrey);
    p.drawRect(QRectF(cx - screen.width() * 0.12, screen.bottom(), screen.width() * 0.24, screen.height() * 0.22));
    p.drawRect(QRectF(cx - screen.width() * 0.32, screen.bottom() + screen.height() * 0.22,
                      screen.width() * 0.64, screen.height() * 0.12));
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, kPaleBlue);
    glass.setColorAt(1, kBlue);
    // The bezel is filled with a dark brush first. The gradient glass is then laid over it, inset
    // by 0.8 on every side, so a frame of bezel shows around it.
    p.setBrush(QColor(0x3a, 0x44, 0x58));
    p.drawRoundedRect(screen, 0.6, 0.6);
    // The glass has no edge line. This leaves the painter with no pen, so the next routine must
    // set one.
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRect(screen.adjusted(0.8, 0.8, -0.8, -0.8));
}

// cx is the centre line, top is the top of the head, and scale multiplies every offset. With top
// 0.8 and scale 1.6, the head's centre is at 3.84 with radius 2.8, and the body arch runs from
// 6.56 down to 13.92.
void Person(QPainter& p, qreal cx, qreal top, qreal scale, const QColor& shirt)
{
    p.setPen(Outline());
    QPainterPath body;
    const qreal w = 5.0 * scale;
    const qreal bodyTop = top + 3.6 * scale;
    body.moveTo(cx - w / 2, top + 8.2 * scale);
    body.cubicTo(cx - w / 2, bodyTop, cx + w / 2, bodyTop, cx + w / 2, top + 8.2 * scale);
    body.closeSubpath();
    p.setBrush(shirt);
    p.drawPath(body);
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(cx, top + 1.9 * scale), 1.75 * scale, 1.75 * scale);
}

// The box height, less 1.2 of margin, is split into three equal units. For the 14.4-high rack,
// unit is 4.4, so slot i starts at top + 0.8 + 4.4 i and is 3.9 high, leaving a 0.5 gap between
// slots.
void ServerRack(QPainter& p, QRectF box)
{
    p.setPen(Outline());
    p.setBrush(QColor(0x4a, 0x55, 0x6b));
    p.drawRoundedRect(box, 0.7, 0.7);
    const qreal unit = (box.height() - 1.2) / 3.0;
    for (int i = 0; i < 3; ++i) {
        const QRectF slot(box.left() + 0.8, box.top() + 0.6 + i * unit + 0.2, box.width() - 1.6, unit - 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6d, 0x7a, 0x93));
        p.drawRect(slot);
        // Only the top slot's light is green; the other two are orange.
        p.setBrush(i == 0 ? kGreen : kOrange);
        p.drawEllipse(QPointF(slot.right() - 0.9, slot.center().y()), 0.45, 0.45);
        p.setBrush(kPaleBlue);
        p.drawRect(QRectF(slot.left() + 0.5, slot.center().y() - 0.2, slot.width() * 0.45, 0.4));
    }
}

void Globe(QPainter& p, QPointF c, qreal r)
{
    p.setPen(Outline(0.6));
    p.setBrush(QColor(0x4f, 0xa8, 0xe8));
    p.drawEllipse(c, r, r);
    // With no brush, the meridian ellipse is a line only and the blue fill stays visible.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 0.4));
    p.drawEllipse(c, r * 0.45, r * 0.95);
    // The axis lines stop at 0.95 r, so they end just inside the outlined disc.
    p.drawLine(QPointF(c.x() - r * 0.95, c.y()), QPointF(c.x() + r * 0.95, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r * 0.95), QPointF(c.x(), c.y() + r * 0.95));
}

void NetworkSign(QPainter& p, QPointF c, qreal r)
{
    // three linked nodes on a green disc
    p.setPen(Outline(0.55));
    p.setBrush(kGreen);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, 0.45));
    const QPointF top(c.x(), c.y() - r * 0.5);
    const QPointF left(c.x() - r * 0.5, c.y() + r * 0.45);
    const QPointF right(c.x() + r * 0.5, c.y() + r * 0.45);
    p.drawLine(top, QPointF(c.x(), c.y() + r * 0.1));
    p.drawLine(left, right);
    p.drawLine(QPointF(c.x(), c.y() + r * 0.1), QPointF(c.x(), c.y() + r * 0.45));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    for (const QPointF& node : {top, left, right})
        p.drawEllipse(node, r * 0.2, r * 0.2);
}

// Fills the grid's full circle, centred at (8, 8) with radius 7. The radial gradient starts from a
// lighter tint at (6, 5), which puts the highlight up and to the left.
void Disc(QPainter& p, const QColor& colour)
{
    p.setPen(Outline());
    QRadialGradient shine(QPointF(6, 5), 9);
    shine.setColorAt(0, colour.lighter(150));
    shine.setColorAt(1, colour);
    p.setBrush(shine);
    p.drawEllipse(QPointF(8, 8), 7, 7);
}

// The pixel size 11 is in grid units, so the painter's scale enlarges the text along with the
// picture. The text is centred in the 14 × 14 square inside the disc.
void Glyph(QPainter& p, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, text);
}

void Information(QPainter& p)
{
    Disc(p, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.7), 1.05, 1.05);
    p.drawRoundedRect(QRectF(7.0, 6.7, 2.0, 5.8), 0.5, 0.5);
}

// The notch cut from the top-right corner is 18% of the width along both edges. For the 11-wide
// box this is 1.98. The shutter, its slot and the label are then filled without outlines.
void Floppy(QPainter& p, QRectF box)
{
    p.setPen(Outline());
    p.setBrush(kBlue);
    QPainterPath shape;
    const qreal notch = box.width() * 0.18;
    shape.moveTo(box.topLeft());
    shape.lineTo(box.right() - notch, box.top());
    shape.lineTo(box.right(), box.top() + notch);
    shape.lineTo(box.bottomRight());
    shape.lineTo(box.bottomLeft());
    shape.closeSubpath();
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    p.drawRect(QRectF(box.left() + box.width() * 0.25, box.top() + 0.4, box.width() * 0.45, box.height() * 0.32));
    p.setBrush(QColor(0x2a, 0x3c, 0x5c));
    p.drawRect(QRectF(box.left() + box.width() * 0.52, box.top() + 1.0, box.width() * 0.12, box.height() * 0.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(box.left() + box.width() * 0.16, box.top() + box.height() * 0.52, box.width() * 0.68,
                      box.height() * 0.4));
}

// s is a tenth of the box width, so the arrow is laid out on a 10 × 10 grid inside the box. For a
// 13-wide box, s is 1.3 and the curve's stroke is 1.69. The head's base at 5.4 s overlaps the
// curve's end at 6.0 s, which hides the join.
void ShortcutArrow(QPainter& p, QRectF box)
{
    p.setPen(Outline(0.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 0.6, 0.6);
    QPainterPath arrow;
    const qreal s = box.width() / 10.0;
    const QPointF o = box.topLeft();
    arrow.moveTo(o + QPointF(2.2 * s, 8.0 * s));
    arrow.cubicTo(o + QPointF(2.2 * s, 4.5 * s), o + QPointF(4.0 * s, 3.6 * s), o + QPointF(6.0 * s, 3.6 * s));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 1.3 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arrow);
    QPolygonF head;
    head << o + QPointF(5.4 * s, 1.4 * s) << o + QPointF(8.4 * s, 3.6 * s) << o + QPointF(5.4 * s, 5.8 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(head);
}

// tip is the arrow's point and size is its full height. The shaft is 0.6 × size wide over the
// upper half and the head is 1.2 × size wide over the lower half. With tip (12.2, 8.5) and size
// 7.5, the shaft starts at y 1.0 and the head starts at y 4.75.
void GreenArrowDown(QPainter& p, QPointF tip, qreal size)
{
    QPolygonF arrow;
    arrow << QPointF(tip.x() - size * 0.3, tip.y() - size) << QPointF(tip.x() + size * 0.3, tip.y() - size)
          << QPointF(tip.x() + size * 0.3, tip.y() - size * 0.5) << QPointF(tip.x() + size * 0.6, tip.y() - size * 0.5)
          << tip << QPointF(tip.x() - size * 0.6, tip.y() - size * 0.5)
          << QPointF(tip.x() - size * 0.3, tip.y() - size * 0.5);
    p.setPen(Outline(0.5));
    p.setBrush(kGreen);
    p.drawPolygon(arrow);
}

// Draws one half, then the same half turned 180° about the centre (8, 8). save and restore keep
// each turn from adding to the next. Each arc is stroked twice, first as a 3.0 outline band and
// then as a 1.7 green band 2° shorter at each end. Angles are in sixteenths of a degree.
void RefreshArrows(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    for (int half = 0; half < 2; ++half) {
        p.save();
        p.translate(8, 8);
        p.rotate(half * 180);
        p.setPen(QPen(kOutline, 3.0, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(-5.5, -5.5, 11, 11), 20 * 16, 140 * 16);
        p.setPen(QPen(kGreen, 1.7, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(-5.5, -5.5, 11, 11), 22 * 16, 136 * 16);
        QPolygonF head;
        head << QPointF(-8.0, -1.2) << QPointF(-3.0, -1.2) << QPointF(-5.5, 2.2);
        p.setPen(Outline(0.5));
        p.setBrush(kGreen);
        p.drawPolygon(head);
        p.setBrush(Qt::NoBrush);
        p.restore();
    }
}

// The ring spans 290° from 125° and ends at 55°, which leaves a 70° gap centred on the top. The
// line from y 3.8 to 8.2 stands in that gap.
void PowerButton(QPainter& p)
{
    Disc(p, kRed);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(4.5, 4.7, 7, 7), 125 * 16, 290 * 16);
    p.drawLine(QPointF(8, 3.8), QPointF(8, 8.2));
}

// The handle is stroked twice, a wide outline and then a narrower brown line, to give it an edge.
// The lens is drawn last so it covers the handle's inner end.
void Magnifier(QPainter& p)
{
    p.setPen(QPen(kOutline, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.2, 10.2), QPointF(14.4, 14.4));
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x2a), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.6, 10.6), QPointF(14.0, 14.0));
    p.setPen(Outline(1.0));
    QRadialGradient lens(QPointF(5.5, 5), 6);
    lens.setColorAt(0, Qt::white);
    lens.setColorAt(1, kPaleBlue);
    p.setBrush(lens);
    p.drawEllipse(QPointF(6.6, 6.6), 4.8, 4.8);
}

void Document(QPainter& p)
{
    QPainterPath page;
    page.moveTo(3, 1);
    page.lineTo(10, 1);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 15);
    page.lineTo(3, 15);
    page.closeSubpath();
    p.setPen(Outline());
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(kPaleBlue);
    p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(10, 4.5), QPointF(13.5, 4.5)}));
    p.setPen(QPen(kGrey, 0.7));
    // The lines fall at y 9.5, 11.1 and 12.7. The next step, 14.3, fails the bound, so the page
    // gets three lines.
    for (qreal y = 9.5; y < 14; y += 1.6)
        p.drawLine(QPointF(5, y), QPointF(11.8, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The label box overhangs the page's left edge at x 3 and ends above the first line at 9.5.
    p.drawRoundedRect(QRectF(1.2, 3.6, 7.6, 4.6), 0.6, 0.6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(4);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1.2, 3.6, 7.6, 4.6), Qt::AlignCenter, QStringLiteral("RTF"));
}

void Logo(QPainter& p)
{
    // The product: a log sheet behind a blue shield with a "V".
    p.setPen(Outline(0.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5.5, 1, 9.5, 11.5), 0.8, 0.8);
    p.setPen(QPen(kGreen, 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 3.5), QPointF(13.5, 3.5));
    p.setPen(QPen(kGrey, 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 5.7), QPointF(13.5, 5.7));
    p.setPen(QPen(kRed, 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 7.9), QPointF(13.5, 7.9));
    // The shield spans x 1 to 10 and is painted after the sheet, so it covers the sheet's left
    // part and the start of the green line.
    QPainterPath shield;
    shield.moveTo(1, 3);
    shield.quadTo(5.5, 2.2, 10, 3);
    shield.lineTo(10, 8.5);
    shield.cubicTo(10, 12, 7, 14, 5.5, 15);
    shield.cubicTo(4, 14, 1, 12, 1, 8.5);
    shield.closeSubpath();
    QLinearGradient fill(QPointF(1, 3), QPointF(10, 15));
    fill.setColorAt(0, kBlue.lighter(130));
    fill.setColorAt(1, kBlue.darker(130));
    p.setPen(Outline(0.7));
    p.setBrush(fill);
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3.2, 5.6), QPointF(5.5, 11.2), QPointF(7.8, 5.6)}));
}

void Computers(QPainter& p)
{
    Monitor(p, QRectF(0.8, 1.5, 8.5, 6.2));
    // The second screen overlaps the first's lower right and is drawn later, so it sits in front.
    Monitor(p, QRectF(6.5, 6.0, 8.7, 6.3));
}

void ThinClients(QPainter& p)
{
    Computers(p);
    // The sign is drawn last, over the lower left where the first monitor's stand stands.
    NetworkSign(p, QPointF(3.6, 12.0), 3.4);
}

void Users(QPainter& p)
{
    Person(p, 5.0, 0.6, 1.4, kBlue);
    // The second person is set lower and drawn later, so they stand in front of the first.
    Person(p, 11.0, 2.3, 1.4, kGreen);
}

} // namespace

// Valid indices are 0 to 6. Any other index, negative ones included, returns a null pixmap.
QPixmap TreeImage(int index)
{
    switch (index) {
    case 0:
        return Render(16, [](QPainter& p) { ServerRack(p, QRectF(3, 0.8, 10, 14.4)); });
    case 1:
        return Render(16, Computers);
    case 2:
        return Render(16, Users);
    case 3:
        return Render(16, [](QPainter& p) { Monitor(p, QRectF(1.5, 1.5, 13, 9)); });
    case 4:
        return Render(16, [](QPainter& p) { Person(p, 8, 0.8, 1.6, kBlue); });
    case 5:
        return Render(16, ThinClients);
    case 6:
        return Render(16, [](QPainter& p) {
            Monitor(p, QRectF(1.5, 1.5, 13, 9));
            NetworkSign(p, QPointF(11.6, 11.6), 3.6);
        });
    default:
        return {};
    }
}

// Indices 2 and 3 reuse the tree's monitor and server rack rather than drawing their own.
QPixmap StatusImage(int index)
{
    switch (index) {
    case 0:
        return Render(16, [](QPainter& p) {
            Person(p, 6, 1, 1.3, kBlue);
            Globe(p, QPointF(11.8, 11.6), 3.8);
        });
    case 1:
        return Render(16, [](QPainter& p) {
            Person(p, 5.6, 1, 1.3, kBlue);
            Monitor(p, QRectF(8.6, 7.6, 6.8, 4.8));
        });
    case 2:
        return TreeImage(3);
    case 3:
        return TreeImage(0);
    case 4:
        return Render(16, Information);
    case 5:
        return Render(16, [](QPainter& p) { Floppy(p, QRectF(1.5, 1.5, 13, 13)); });
    case 6:
        return Render(16, [](QPainter& p) { ShortcutArrow(p, QRectF(1.5, 1.5, 13, 13)); });
    default:
        return {};
    }
}

// Index 1 reuses the status shortcut arrow, and index 4 is the same drawing as status index 4.
QPixmap MenuImage(int index)
{
    switch (index) {
    case 0:
        return Render(16, RefreshArrows);
    case 1:
        return StatusImage(6);
    case 2:
        return Render(16, PowerButton);
    case 3:
        return Render(16, [](QPainter& p) {
            Disc(p, kBlue);
            Glyph(p, QStringLiteral("?"));
        });
    case 4:
        return Render(16, Information);
    case 5:
        return Render(16, [](QPainter& p) {
            Floppy(p, QRectF(0.8, 3.5, 11, 11));
            GreenArrowDown(p, QPointF(12.2, 8.5), 7.5);
        });
    case 6:
        return Render(16, Logo);
    case 7:
        return Render(16, Magnifier);
    case 8:
        return Render(16, Document);
    default:
        return {};
    }
}

// Uses the same grid routines as the icons at any size. The default 256 gives 16 pixels per grid
// unit. The return after the switch is reached only for a value outside the four enumerators.
QPixmap SummaryPicture(Picture picture, int size)
{
    switch (picture) {
    case Picture::Users:
        return Render(size, Users);
    case Picture::Computers:
        return Render(size, Computers);
    case Picture::ThinClients:
        return Render(size, ThinClients);
    case Picture::Logo:
        return Render(size, Logo);
    }
    return {};
}

// Draws into the caller's painter as it stands. The caller must already have scaled it so the 16 ×
// 16 grid fills the target. The pen and brush are left as Logo leaves them.
void PaintLogo(QPainter& painter)
{
    Logo(painter);
}

QPixmap AboutLogo()
{
    QPixmap pixmap(220, 117);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo is rendered at 100 pixels, a scale of 6.25, and placed at (4, 8). It ends at x 104,
    // which leaves a gap before the text column at 108.
    p.drawPixmap(QRect(4, 8, 100, 100), SummaryPicture(Picture::Logo, 100));
    QFont title(QStringLiteral("Tahoma"));
    title.setBold(true);
    title.setPixelSize(26);
    p.setFont(title);
    p.setPen(kOutline);
    p.drawText(QRect(108, 22, 112, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vesk"));
    QFont subtitle(QStringLiteral("Tahoma"));
    subtitle.setPixelSize(13);
    p.setFont(subtitle);
    p.setPen(kBlue.darker(120));
    // The subtitle wraps within the 112-wide column, below the title's band, which runs from y 22
    // to 56.
    p.drawText(QRect(108, 56, 112, 40), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("Log Sessions"));
    return pixmap;
}

} // namespace ConsoleArt
