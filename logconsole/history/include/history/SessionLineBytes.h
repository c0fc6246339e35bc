#pragma once
// The fast reading of a session line: straight from the bytes of an Ansi or UTF-8 log, for the
// lines the recorder writes ("[LOGON] dd/mm/yyyy hh:mm:ss Server="…" Computer="…" User="…"" and
// "### dd/mm/yyyy ###", in ASCII) and for the lines that hold neither '[' nor '#' (never a
// session line, whatever their encoding). Any other line is left to ParseSessionLine on its
// decoded text. A line read here reads the same there: the fuzz target session_line_bytes and
// the reader's tests compare the two.

#include "history/SessionLine.h"

#include <QByteArrayView>

#include <string_view>

namespace History {

struct ByteSessionLine {
    LineKind kind = LineKind::Other; // Other, Day, Logon or Logoff
    LogonMarker marker = LogonMarker::Plain;
    qint64 day = 0;   // days since 1970-01-01 (Day, Logon, Logoff)
    int seconds = 0;  // since the start of the day (Logon, Logoff)
    std::string_view server;
    std::string_view computer;
    std::string_view user;
};

// True with *out set when the line was read from its bytes; false when it must be decoded and
// read by ParseSessionLine.
bool ReadSessionLineBytes(QByteArrayView line, ByteSessionLine* out);

} // namespace History
