#pragma once
// A session log of the demo store's line shapes, as big as asked: a "###" line when the day
// changes, [LOGON] and [LOGOFF] lines with Server=, Computer= and User=, CR LF ends. The same
// seed every time, so that every benchmark over it reads the same bytes.
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace BenchViewer {

inline void writeSessionLog(const QString& path, qint64 target)
{
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) qFatal("cannot write %s", qPrintable(path));
    static char buffer[1 << 22];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    quint32 seed = 1405;
    auto rnd = [&](quint32 n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    static const char* users[] = {"jdupont", "ezoe", "amartin", "pdoe", "nnotitle", "lanne", "manne",
                                  "jemile", "mbernard", "lpetit", "cmoreau", "hroux", "jsmith", "ewilson"};
    unsigned day = 2, month = 1, year = 2024;
    qint64 written = 0;
    char line[256];
    written += std::fprintf(f, "### Vesk Log Sessions - PC001 ###\r\n");
    while (written < target) {
        if (rnd(100) < 4) {
            if (++day > 28) { day = 1; if (++month > 12) { month = 1; ++year; } }
            written += std::fprintf(f, "### %02u/%02u/%u ###\r\n", day, month, year);
        }
        const char* marker = rnd(100) < 4 ? "[LOGON.]" : rnd(100) < 4 ? "[LOGON_]" : "[LOGON]";
        const unsigned pc = 1 + rnd(120);
        const char* who = rnd(3) == 0 ? users[rnd(14)] : nullptr;
        char bulk[16];
        if (!who) {
            std::snprintf(bulk, sizeof bulk, "bulk%04u", 1 + rnd(260));
            who = bulk;
        }
        int n = std::snprintf(line, sizeof line, "%s %02u/%02u/%u %02u:%02u:%02u Server=\"DC1\" Computer=\"PC%03u\" User=\"%s\"\r\n",
                              marker, day, month, year, 7 + rnd(3), rnd(60), rnd(60), pc, who);
        std::fwrite(line, 1, size_t(n), f);
        written += n;
        if (rnd(10) < 9) {
            n = std::snprintf(line, sizeof line, "[LOGOFF] %02u/%02u/%u %02u:%02u:%02u Server=\"DC1\" Computer=\"PC%03u\" User=\"%s\"\r\n",
                              day, month, year, 12 + rnd(7), rnd(60), rnd(60), pc, who);
            std::fwrite(line, 1, size_t(n), f);
            written += n;
        }
    }
    // Written back before anything is timed: neither run shares the machine with the flush.
    if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0 || std::fclose(f) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace BenchViewer
