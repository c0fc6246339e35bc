// vesk_paint_console_icon FOLDER SIZE...: the console's icon, drawn by the same code as
// its product logo, as vesk-journal-SIZE.png for each size and vesk-journal.svg.

#include "ConsoleArt.h"

#include "sharedicons/ProgramIconFiles.h"

#include <QDir>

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
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    return SharedIcons::WriteProgramIcons(folder, QStringLiteral("vesk-journal"), QStringLiteral("VeskJournal"),
                                          sizes, ConsoleArt::PaintLogo, "vesk_paint_console_icon")
               ? 0
               : 1;
}
