#pragma once
// The ASCII text that every line matching a search must hold in its raw bytes, when there is
// one, so that a windows-1252 or UTF-8 log can be searched before anything is decoded.
// Conservative: any doubt gives nothing, and the caller decodes every line.

#include <QByteArray>
#include <QString>
#include <optional>

struct RequiredBytes {
    QByteArray bytes;
    bool caseInsensitive = false;
};

// For a text, or a regular expression (PCRE2 syntax, as QRegularExpression reads it).
// Left out of the bytes: blanks (a tab reads as four spaces), characters over 0x7F and control
// characters, and without regard to case the letters k and s (the Kelvin sign and the long s
// fold to them); the longest run of what remains is kept.
std::optional<RequiredBytes> RequiredBytesOf(const QString& text, bool regex, Qt::CaseSensitivity cs);
