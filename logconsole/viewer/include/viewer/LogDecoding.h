#pragma once
// Turning a log file's bytes into lines: byte-order mark or windows-1252, NUL ends the text,
// CR LF / CR / LF breaks, each tab as four spaces.

#include <QByteArray>
#include <QString>
#include <vector>

// Where one line lies in a text buffer: [start, start + length), without its line break.
struct LineSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// The whole decoded text in one buffer, line breaks left in place, and where each line lies.
// One buffer and a span table instead of a QString per line: a million short lines would
// otherwise cost far more in string headers than in text, and the decoder writes straight
// into the buffer without a second copy.
struct DecodedLog {
    QString text;
    std::vector<LineSpan> lines;
};

enum class LogEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Reads and decodes the file; false when it cannot be opened or read (missing, a directory,
// no permission, a read error). An empty file gives zero lines.
bool readLogFile(const QString& path, DecodedLog* out);

// Same from bytes already in memory.
DecodedLog decodeLogBytes(const QByteArray& bytes);
