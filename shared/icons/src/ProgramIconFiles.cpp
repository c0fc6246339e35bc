/*
 * Renders one paint callback at each requested pixel size and once more as a 256 by 256 SVG. The
 * callback always draws in 16-unit coordinates, because the painter is scaled to the target first.
 * PNG failures are collected and reported, while the SVG is still attempted.
 */
#include "sharedicons/ProgramIconFiles.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace SharedIcons {

bool WriteProgramIcons(const QDir& folder, const QString& name, const QString& title,
                       const QList<int>& sizes, const std::function<void(QPainter&)>& paint,
                       const char* tool)
{
    bool ok = true;
    for (const int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 16-unit grid onto the image: size 48 gives a scale of 3.
        painter.scale(size / 16.0, size / 16.0);
        paint(painter);
        // The painter is ended before the save, so every stroke is in the image when it is
        // written.
        painter.end();
        const QString path = folder.filePath(QStringLiteral("%1-%2.png").arg(name).arg(size));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(path));
            // A failing PNG does not stop the remaining sizes or the SVG; it only makes the result
            // false.
            ok = false;
        }
    }
    QSvgGenerator svg;
    svg.setFileName(folder.filePath(name + QStringLiteral(".svg")));
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(title);
    QPainter painter;
    // If the SVG file cannot be opened, false is returned at once; any PNG failure has already
    // been reported.
    if (!painter.begin(&svg))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(16, 16);
    paint(painter);
    // The SVG is written when the painter ends. Its result is combined with the PNG outcome, so
    // any failure gives false.
    return painter.end() && ok;
}

} // namespace SharedIcons
