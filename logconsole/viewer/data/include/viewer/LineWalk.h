#pragma once
// Going through the lines of a stretch of a log file that starts at a line's start, read block
// by block: every line decoded (the plain walk), or only the lines whose raw bytes hold a
// finder's text (windows-1252 and UTF-8 logs), found before anything is decoded. Both give a
// line the text the viewer shows and the same number.

#include "viewer/LogDecoding.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

class ByteFinder;

struct LineStretch {
    // Reads up to n bytes at offset into `into`: how many were read, 0 at the end, -1 on error.
    std::function<qint64(qint64 offset, char* into, qint64 n)> read;
    LogEncoding encoding = LogEncoding::Ansi;
    qint64 from = 0, to = 0;  // bytes; from is a line's start
    qsizetype firstLine = 0;  // the number of the line at `from`
    qsizetype count = 0;      // lines past this many are left out
    qint64 blockBytes = 1 << 20;
    // The candidate walk's buffer, when the caller keeps one from stretch to stretch.
    QByteArray* scratch = nullptr;
};

// onLine(line, text) returns false to stop there; cancelled is looked at between blocks and
// lines. True when the stretch was gone through to its end. A read error throws
// std::runtime_error; a file cut short meanwhile ends the walk where its bytes end.
using OnStretchLine = std::function<bool(qsizetype line, const QString& text)>;
bool ForEachLineOf(const LineStretch& stretch, const std::atomic<bool>& cancelled, const OnStretchLine& onLine);
// A null finder, or a UTF-16 log, goes through every line.
bool ForEachCandidateLineOf(const LineStretch& stretch, const ByteFinder* finder, const std::atomic<bool>& cancelled,
                            const OnStretchLine& onLine);
