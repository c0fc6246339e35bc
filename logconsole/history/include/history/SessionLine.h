#pragma once
// Reading one line of a session log. The markers and labels are the styler's vocabulary
// ("[LOGON]", "[LOGON.]", "[LOGON_]", "[LOGOFF]", "Server=", "Computer=", "User=", "###"), but
// nobody fixes the layout of a line, so the reader is tolerant: the marker anywhere at a word
// start, a date and a time in the common forms, the labels in any order, quoted or bare values.
// What it cannot read for certain it reports as unreadable; it never guesses.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace History {

enum class LineKind {
    Other,      // no session marker and no dated "###" line: left alone
    Day,        // a "###" line holding one date: the date of the lines below it
    Logon,
    Logoff,
    Unreadable, // a session marker, but the date, time, user or computer cannot be read for certain
    UnreadableDay, // a "###" line with a date-like text that is no date: the day below is unknown
};

enum class LogonMarker { Plain, Dot, Underscore }; // [LOGON], [LOGON.], [LOGON_]

struct SessionLine {
    LineKind kind = LineKind::Other;
    LogonMarker marker = LogonMarker::Plain;
    QDate date; // the line's own date; invalid when it has none (the day line above gives it)
    QTime time;
    QString server;
    QString computer;
    QString user;
};

// Dates: dd/mm/yyyy, dd/mm/yy, yyyy-mm-dd, dd.mm.yyyy (day and month may have one digit).
// Two-digit years 69-99 are 1969-1999, 00-68 are 2000-2068.
// Times: hh:mm or hh:mm:ss, with an optional fraction of a second after the seconds.
SessionLine ParseSessionLine(QStringView line);

// Cheap test used before the full reading: can the line be anything but Other?
bool MayBeSessionLine(QStringView line);

} // namespace History
