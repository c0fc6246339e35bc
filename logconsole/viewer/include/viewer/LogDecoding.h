#pragma once
// Turning a log file's bytes into lines: byte-order mark or windows-1252, NUL ends the text,
// CR LF / CR / LF breaks, each tab as four spaces.

#include <QByteArray>
#include <QString>
#include <vector>

// The whole text in one buffer, line breaks removed; line i is [starts[i], starts[i+1]) and the
// last line ends at text.size(). One buffer and an offset table instead of a QString per line:
// a million short lines would otherwise cost far more in string headers than in text.
struct DecodedLog {
    QString text;
    std::vector<qsizetype> starts;
};

enum class LogEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Reads and decodes the file; false when it cannot be opened or read (missing, a directory,
// no permission, a read error). An empty file gives zero lines.
bool readLogFile(const QString& path, DecodedLog* out);

// Same from bytes already in memory.
DecodedLog decodeLogBytes(const QByteArray& bytes);
