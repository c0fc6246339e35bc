// vesk_paint_console_icon FOLDER SIZE...: the console's icon, drawn by the same code as
// its product logo, as vesk-journal-SIZE.png for each size and vesk-journal.svg.

#include "ConsoleArt.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vesk_paint_console_icon FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        ConsoleArt::PaintLogo(painter);
        painter.end();
        const QString path = folder.filePath(QStringLiteral("vesk-journal-%1.png").arg(size));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "vesk_paint_console_icon: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    QSvgGenerator svg;
    svg.setFileName(folder.filePath(QStringLiteral("vesk-journal.svg")));
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("VeskJournal"));
    QPainter painter;
    if (!painter.begin(&svg))
        return 1;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(16, 16);
    ConsoleArt::PaintLogo(painter);
    return painter.end() && ok ? 0 : 1;
}
