#pragma once
// Reading one log's sessions for the index, from its start or from where the last reading
// stopped. Lines go through the viewer's splitter and decoder and the history's session
// builder, so the index reads a log exactly as the history and the store search do.
//
// A reading stops at the end of the last whole line (the resume point) and keeps the builder's
// state there; the rest (a last line without a break, and the logons still open) gives
// sessions marked provisional, which the next reading replaces.

#include "history/SessionBuilder.h"
#include "sessions/StoreListing.h"
#include "viewer/LogDecoding.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <string>
#include <vector>

namespace Sessions {

// Bytes of the start of a log that must not change for an appended reading.
inline constexpr qint64 kHeadCheckBytes = 256;
// Bytes just before the resume point that must not change either.
inline constexpr qint64 kTailCheckBytes = 256;

struct ResumePoint {
    qint64 offset = 0;      // where the first unread line starts
    qint64 line = 0;        // its 0-based number
    bool afterCr = false;   // the bytes before it end in CR, whose LF may come next
    QDate day;              // the day that "###" lines gave to undated lines
    LogEncoding encoding = LogEncoding::Ansi;
    bool textEnded = false; // a NUL ended the text: nothing after it is ever read
    QByteArray headCheck;   // digest of [0, min(size, kHeadCheckBytes))
    qint64 headLength = 0;
    QByteArray tailCheck;   // digest of [offset - kTailCheckBytes, offset)
    std::vector<History::SessionBuilder::WaitingLogon> waiting;
};

struct FoundSession {
    int user = 0;     // into LogReading::names
    int computer = 0;
    int server = 0;
    History::WallSeconds start = 0;
    History::WallSeconds end = History::kNoTime;
    History::WallSeconds endedBefore = History::kNoTime;
    qint64 startLine = 0;
    qint64 endLine = -1;
    int marker = 0;
    History::LinePlace logonLine;
    bool provisional = false; // decided past the resume point
};

enum class ReadStatus { Done, Cancelled, Failed };

// A reading's sessions as the index stores them, packed as they are decided: the blocks
// PackSessions makes of the list of them, without the list.
struct PackedSessions {
    QByteArray settled;         // PackSessions(names, sessions, false); empty when there are none
    QByteArray provisional;     // PackSessions(names, sessions, true); empty when there are none
    qint64 settledOpen = 0;     // sessions still open (no logoff, no later logon) among each
    qint64 provisionalOpen = 0;
    std::vector<char> named;    // by name: 1 when a session logged on at or after firstLine names
                                // it as its user or computer
};

struct LogReading {
    ReadStatus status = ReadStatus::Failed;
    bool fromStart = true;  // false: appended lines only
    qint64 firstLine = 0;   // the first line read: sessions whose logon is above it were met before
    FileStamp stamp;        // of the file as read
    ResumePoint resume;
    std::vector<std::string> names; // every user, computer and server name met, in UTF-8
    std::vector<std::uint64_t> nameNumbers; // beside names: History::FoldedNameNumber() of each
    std::vector<FoundSession> sessions; // kept as a list
    PackedSessions packed;              // kept packed
    qint64 bytesRead = 0;
};

// How a reading keeps its sessions: in a list, or packed as they are decided (the index's way,
// which writes no list first).
enum class SessionsKept { List, Packed };

// How lines are read: the usual ones straight from their bytes (the fast way), or every line
// decoded first (the plain way, the twin the tests and fuzz targets compare it with).
enum class LineReading { Fast, Plain };

// Reads the log at path; with `from`, only what follows it, unless the checks show that the log
// was truncated or rewritten (then from its start).
LogReading ReadLogSessions(const QString& path, const ResumePoint* from, const std::atomic<bool>* cancel,
                           LineReading lines = LineReading::Fast, SessionsKept kept = SessionsKept::List);

// Keeps the room of a reading's sessions and names for the next reading on this thread, and
// leaves them empty: a store's build reads thousands of logs, and new room for each cost a page
// fault a page.
void ReuseRoom(LogReading& reading);

// The text of a line at `place` in the log, decoded as its encoding says; empty when it cannot
// be read.
QString ReadLineText(const QString& path, LogEncoding encoding, History::LinePlace place);

} // namespace Sessions
