// Paints the password tool's pictures into the folder given as argument:
//   SABLIER1.png .. SABLIER8.png  an hourglass turning over, 22.5 degrees a step
//   user, localuser, computer, server, search, ok, cancel .png  16 x 16 icons
//   program.png  the program's icon, 64 x 64, for its windows when the icon theme has none
// Everything is drawn here from shapes; the build embeds the results.
// With --program-icon, it paints the program's icon for the desktop menus instead:
// vesk-password-SIZE.png for each size given after the folder, and vesk-password.svg.

#include "sharedicons/ProgramIconFiles.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Shared palette. kOutline is the pen of the glass, person, computer, server and magnifier. kWood
// and its darker() shades draw the hourglass plates and posts and the magnifier handle. kGlass has
// alpha 150, so the sand and the background show through the bulbs. kSand fills the sand.
const QColor kOutline(40, 40, 48);
const QColor kWood(150, 96, 44);
const QColor kGlass(235, 245, 255, 150);
const QColor kSand(232, 180, 60);

QImage NewCanvas(int size)
{
    // A QImage starts with uninitialized pixel data, so every 16 x 16 icon and hourglass frame
    // starts from this transparent canvas, or stray pixels would appear around the shapes.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// One bulb of the glass in its own frame: +1 the lower bulb, -1 the upper one.
QPainterPath Bulb(int side)
{
    // The path is built around the glass's neck at the origin, and side multiplies only y. For +1
    // the bulb runs from the neck (1.6 wide at y 0.4) down to its wide end (11 wide at y 7.5). For
    // -1 the same outline is mirrored above the neck.
    const double s = side;
    QPainterPath path;
    path.moveTo(-5.5, 7.5 * s);
    path.cubicTo(-5.5, 3.5 * s, -1.2, 2.0 * s, -0.8, 0.4 * s);
    path.lineTo(0.8, 0.4 * s);
    path.cubicTo(1.2, 2.0 * s, 5.5, 3.5 * s, 5.5, 7.5 * s);
    path.closeSubpath();
    return path;
}

QImage HourglassFrame(int frame)
{
    QImage image = NewCanvas(24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Frames 1 to 8 give 0 to 157.5 degrees. Frame 5 gives 90 degrees, with the glass on its side.
    // The next step after frame 8 would be 180 degrees, which looks like frame 1 again.
    const double angle = (frame - 1) * 22.5;

    QTransform glassFrame;
    // QTransform applies the later rotate first to each point, so the glass turns about its neck
    // and is then moved to the 24 x 24 canvas centre (12, 12).
    glassFrame.translate(12, 12);
    glassFrame.rotate(angle);

    const QPainterPath lower = glassFrame.map(Bulb(1));
    const QPainterPath upper = glassFrame.map(Bulb(-1));

    // Glass
    painter.setPen(Qt::NoPen);
    // The translucent glass is filled first, the sand goes on top of it, and the outlines are
    // drawn last so that the sand does not cover them.
    painter.setBrush(kGlass);
    painter.drawPath(lower);
    painter.drawPath(upper);

    // The sand lies in whichever bulb is lower now, under a level surface.
    const double radians = angle * M_PI / 180.0;
    // The bulb built as +1 lies below the centre while the cosine is positive, which covers frames
    // 1 to 4. The bulb built as -1 has turned below from frame 6 (112.5 degrees) on. Frame 5 sits
    // on the boundary.
    const QPainterPath& sandBulb = std::cos(radians) >= 0 ? lower : upper;
    QPainterPath below;
    // The sand level is fixed at canvas y 15. Upright, the lower bulb reaches y 12 + 7.5 = 19.5,
    // so the sand is 4.5 units deep at frame 1.
    below.addRect(QRectF(0, 15.0, 24, 9));
    painter.setBrush(kSand);
    painter.drawPath(sandBulb.intersected(below));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kOutline, 1.0));
    painter.drawPath(lower);
    painter.drawPath(upper);

    // The two plates and the posts between them
    painter.setTransform(glassFrame);
    painter.setPen(QPen(kWood.darker(140), 0.8));
    painter.setBrush(kWood);
    // The plates span y -9.8 to -7.5 and 7.5 to 9.8, which caps the bulbs' wide ends at plus or
    // minus 7.5. The posts at x plus or minus 6.5 stand just outside the bulbs' 5.5 half width.
    painter.drawRoundedRect(QRectF(-7, -9.8, 14, 2.3), 0.8, 0.8);
    painter.drawRoundedRect(QRectF(-7, 7.5, 14, 2.3), 0.8, 0.8);
    painter.setPen(QPen(kWood.darker(120), 1.0));
    painter.drawLine(QPointF(-6.5, -7.5), QPointF(-6.5, 7.5));
    painter.drawLine(QPointF(6.5, -7.5), QPointF(6.5, 7.5));
    return image;
}

// Draws on the 16 x 16 grid with no transform of its own, so PaintProgramIcon can shrink it. The
// shoulders are a closed arch from (2, 15) to (14, 15). The head is a 7-wide circle centred at (8,
// 5). The pen and brush stay changed for the caller.
void PaintPerson(QPainter& painter, const QColor& body)
{
    painter.setPen(QPen(kOutline, 0.8));
    painter.setBrush(body);
    QPainterPath shoulders;
    shoulders.moveTo(2, 15);
    shoulders.cubicTo(2, 9.5, 14, 9.5, 14, 15);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    painter.setBrush(QColor(250, 214, 170));
    painter.drawEllipse(QRectF(4.5, 1.5, 7, 7));
}

QImage PersonIcon(const QColor& body)
{
    // user.png and localuser.png differ only by the body colour that main passes in.
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintPerson(painter, body);
    return image;
}

QImage ComputerIcon()
{
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kOutline, 0.8));
    painter.setBrush(QColor(200, 205, 215));
    // Monitor casing, then the screen inset inside it, then the neck and the foot below it.
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1, 1);
    painter.setBrush(QColor(70, 140, 220));
    painter.drawRect(QRectF(3, 4, 10, 6));
    painter.setBrush(QColor(160, 165, 175));
    painter.drawRect(QRectF(6.5, 11.5, 3, 2));
    painter.drawRoundedRect(QRectF(3.5, 13.5, 9, 1.8), 0.8, 0.8);
    return image;
}

QImage ServerIcon()
{
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kOutline, 0.8));
    painter.setBrush(QColor(190, 195, 205));
    painter.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 1, 1);
    for (int slot = 0; slot < 3; ++slot) {
        painter.setBrush(QColor(120, 125, 135));
        // Three slots, 3.2 apart, start at y 2.5, 5.7 and 8.9. The light is drawn after them with
        // no pen, as a plain dot.
        painter.drawRect(QRectF(5, 2.5 + slot * 3.2, 6, 1.6));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 200, 90));
    painter.drawEllipse(QRectF(9, 12.2, 2, 2));
    return image;
}

void PaintMagnifier(QPainter& painter)
{
    // The lens is a 9-wide circle centred at (6, 6). The round-capped handle runs from its lower
    // right edge to (14, 14). The lens fill has alpha 200, so whatever lies under it stays
    // visible.
    painter.setPen(QPen(kOutline, 1.6));
    painter.setBrush(QColor(220, 235, 255, 200));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    painter.setPen(QPen(kWood.darker(130), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
}

QImage SearchIcon()
{
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintMagnifier(painter);
    return image;
}

// The program's icon on the 16 x 16 grid: a domain user under the search button's
// magnifier, the two pictures the main window is made of.
void PaintProgramIcon(QPainter& painter)
{
    // Each picture is drawn between save and restore, so the person's translate and scale do not
    // compound with the magnifier's. The person at 0.85 spans x 2.2 to 12.4. The magnifier at 0.62
    // from (6.2, 6.2) has its lens at 7.1 to 12.7 and its handle ending at 14.9.
    painter.save();
    painter.translate(0.5, 0);
    painter.scale(0.85, 0.85);
    PaintPerson(painter, QColor(70, 130, 210));
    painter.restore();
    painter.save();
    painter.translate(6.2, 6.2);
    painter.scale(0.62, 0.62);
    PaintMagnifier(painter);
    painter.restore();
}

QImage ProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the 16 x 16 drawing to any size. For program.png, size 64 gives a factor of 4.
    painter.scale(size / 16.0, size / 16.0);
    PaintProgramIcon(painter);
    return image;
}

QImage MarkIcon(bool accept)
{
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tick's round joins round its corner at (6.5, 12.5). The cross's two diagonals meet at
    // the centre (8, 8).
    if (accept) {
        painter.setPen(QPen(QColor(30, 150, 60), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
    } else {
        painter.setPen(QPen(QColor(200, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return image;
}

// The marks of the account states in the result list, 16 x 16.
enum class State { Active, Disabled, Locked, MustChange, Expired, NeverExpires, Unknown };

QImage StateIcon(State state)
{
    QImage image = NewCanvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every disc is 13 wide, centred at (8, 8), like the 16 x 16 canvas.
    const QRectF disc(1.5, 1.5, 13, 13);
    const QPen white(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
    switch (state) {
    case State::Active:
        painter.setPen(QPen(QColor(30, 120, 50), 0.8));
        painter.setBrush(QColor(60, 185, 90));
        painter.drawEllipse(disc);
        break;
    case State::Disabled: // no entry
        painter.setPen(QPen(QColor(140, 20, 20), 0.8));
        painter.setBrush(QColor(205, 40, 40));
        painter.drawEllipse(disc);
        painter.setPen(white);
        painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case State::Locked: // a padlock
        painter.setPen(QPen(QColor(90, 90, 100), 1.8));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the top half of the
        // ellipse: the shackle. Its legs run down to y 7.5, where the body's top edge begins.
        painter.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        painter.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        painter.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        painter.setPen(QPen(QColor(150, 100, 10), 0.8));
        painter.setBrush(QColor(235, 175, 40));
        painter.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.2, 1.2);
        painter.setPen(QPen(QColor(120, 80, 10), 1.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 10), QPointF(8, 12.5));
        break;
    case State::MustChange: // attention
        painter.setPen(QPen(QColor(170, 95, 0), 0.8));
        painter.setBrush(QColor(245, 150, 20));
        painter.drawEllipse(disc);
        painter.setPen(white);
        painter.drawLine(QPointF(8, 4.5), QPointF(8, 8.8));
        // With a 2-wide round-capped pen, a single point is drawn as a dot under the bar.
        painter.drawPoint(QPointF(8, 11.6));
        break;
    case State::Expired: // a clock
        painter.setPen(QPen(QColor(170, 95, 0), 0.8));
        painter.setBrush(QColor(245, 150, 20));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 8), QPointF(8, 4));
        painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case State::NeverExpires: // infinity
        painter.setPen(QPen(QColor(30, 80, 150), 0.8));
        painter.setBrush(QColor(70, 130, 210));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 1.4));
        painter.setBrush(Qt::NoBrush);
        // The two rings meet at x 8.0 (3.6 + 4.4), which makes the figure of eight.
        painter.drawEllipse(QRectF(3.6, 5.8, 4.4, 4.4));
        painter.drawEllipse(QRectF(8.0, 5.8, 4.4, 4.4));
        break;
    case State::Unknown:
        painter.setPen(QPen(QColor(120, 120, 120), 1.0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
        break;
    }
    return image;
}

// Writes PNG whatever the name's suffix. A failure is reported with its path on stderr and returns
// false, so the caller can keep painting the rest.
bool Save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "vesk_paint_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // --program-icon needs at least the folder. The sizes may be none, and toInt turns a
    // non-number into 0. Because of &&, nothing is written when the folder cannot be created. The
    // result becomes exit status 0 or 1.
    if (argc >= 3 && QByteArray(argv[1]) == "--program-icon") {
        QDir folder(QString::fromLocal8Bit(argv[2]));
        QList<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes << QByteArray(argv[i]).toInt();
        return folder.mkpath(QStringLiteral("."))
                       && SharedIcons::WriteProgramIcons(folder, QStringLiteral("vesk-password"),
                                                         QStringLiteral("VeskPassword"), sizes, PaintProgramIcon,
                                                         "vesk_paint_pictures")
                   ? 0
                   : 1;
    }
    // Exit status 2 is kept for wrong use, apart from 1 for a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_paint_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // ok &= does not stop at a failure, so every picture is still attempted, and a single failed
    // one makes the exit status 1.
    bool ok = true;
    for (int frame = 1; frame <= 8; ++frame)
        ok &= Save(HourglassFrame(frame), folder, QStringLiteral("SABLIER%1.png").arg(frame));
    ok &= Save(PersonIcon(QColor(70, 130, 210)), folder, QStringLiteral("user.png"));
    ok &= Save(PersonIcon(QColor(90, 170, 90)), folder, QStringLiteral("localuser.png"));
    ok &= Save(ComputerIcon(), folder, QStringLiteral("computer.png"));
    ok &= Save(ServerIcon(), folder, QStringLiteral("server.png"));
    ok &= Save(SearchIcon(), folder, QStringLiteral("search.png"));
    ok &= Save(MarkIcon(true), folder, QStringLiteral("ok.png"));
    ok &= Save(MarkIcon(false), folder, QStringLiteral("cancel.png"));
    // Each State value appears here exactly once, giving the seven state-*.png files.
    const std::pair<State, const char*> states[] = {
        {State::Active, "state-active"},         {State::Disabled, "state-disabled"},
        {State::Locked, "state-locked"},         {State::MustChange, "state-mustchange"},
        {State::Expired, "state-expired"},       {State::NeverExpires, "state-neverexpires"},
        {State::Unknown, "state-unknown"},
    };
    for (const auto& [state, name] : states)
        ok &= Save(StateIcon(state), folder, QString::fromLatin1(name) + QStringLiteral(".png"));
    ok &= Save(ProgramIcon(64), folder, QStringLiteral("program.png"));
    return ok ? 0 : 1;
}
