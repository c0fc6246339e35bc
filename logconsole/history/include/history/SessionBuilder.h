#pragma once
// Sessions out of a log's lines, fed one line at a time in order (by the viewer's indexing
// pass, the store search or a test). A logon pairs with the next logoff of the same user and
// computer; a logon that gets none is an open session: still logged on, or ended without a
// logoff line (then the next logon of the same user and computer bounds it).

#include "history/FlatStringMap.h"
#include "history/SessionLine.h"
#include "history/SessionLineBytes.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace History {

// Seconds since 1970-01-01 00:00 of the wall-clock time written in the log, without any
// time zone: durations stay what the lines say, daylight-saving changes included.
using WallSeconds = qint64;

WallSeconds ToWallSeconds(QDate date, QTime time);

QDateTime FromWallSeconds(WallSeconds seconds); // a UTC QDateTime showing the wall-clock time

// A name's number: FNV-1a of its case-folded UTF-8, the same in every run. The builder works it
// out as it folds each name, and the session index keys its names table by it.
inline std::uint64_t FoldedNameNumber(std::string_view folded)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : folded) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

inline constexpr WallSeconds kNoTime = INT64_MIN;

struct Session {
    WallSeconds start = 0;
    WallSeconds end = kNoTime;         // kNoTime: open
    WallSeconds endedBefore = kNoTime; // open and followed by another logon of the same pair
    qint64 startLine = 0;              // 0-based line numbers in the log
    qint64 endLine = -1;
    int user = 0;                      // indexes into SessionLog::names
    int computer = 0;
    int server = 0;
    LogonMarker marker = LogonMarker::Plain;

    bool isOpen() const { return end == kNoTime; }
    bool isStillOpen() const { return end == kNoTime && endedBefore == kNoTime; }
    qint64 durationSeconds() const { return isOpen() ? -1 : end - start; }
};

// Where a line stands in its log: its first byte and its length without the break.
struct LinePlace {
    qint64 offset = -1;
    qint32 length = 0;
};

struct SessionLog {
    std::vector<Session> sessions; // in the order of their logon lines
    QStringList names;             // every user, computer and server name met, each once
    qint64 lines = 0;
    qint64 unreadableLines = 0;
    std::vector<qint64> firstUnreadable; // the first few unreadable line numbers, to show
    qint64 logoffsWithoutLogon = 0;
    qint64 sessionsLeftOut = 0;        // beyond the builder's limit: counted, not kept
    bool complete = true;              // false when the feed was cancelled
};

class SessionBuilder {
public:
    static constexpr int kUnreadableKept = 100;

    // Told of each session once its end is known: at its logoff, at the next logon of the same
    // pair, or at finish() for the ones still open; with the text of its logon line. A builder
    // with a listener keeps no sessions, so a reader of a whole store holds only the open ones.
    using SessionListener = std::function<void(const Session&, const QString& logonLine)>;

    // Sessions kept at most: about 56 bytes each, so a log of millions of sessions costs a
    // bounded amount of memory; the ones beyond are counted.
    static constexpr std::size_t kDefaultKeptSessions = 2'000'000;

    explicit SessionBuilder(std::size_t keptSessions = kDefaultKeptSessions) : kept_(keptSessions) {}
    explicit SessionBuilder(SessionListener listener) : listener_(std::move(listener)) {}

    // Told of each session with the place of its logon line instead of its text: a reader of
    // a whole store copies nothing per line.
    using PlaceListener = std::function<void(const Session&, LinePlace logonLine)>;
    struct ByPlace {};
    SessionBuilder(ByPlace, PlaceListener listener) : placeListener_(std::move(listener)) {}

    void addLine(qint64 lineNumber, QStringView text, LinePlace place = {});
    // A line read from its bytes by ReadSessionLineBytes: the same as its decoded text would be.
    void addLine(qint64 lineNumber, const ByteSessionLine& line, QByteArrayView bytes, LinePlace place = {});
    // Ends the feed; complete is false when it was cancelled part-way. Sessions come in the
    // order of their logon lines.
    SessionLog finish(bool complete = true);
    // The same, for a listener that takes the names in UTF-8 (namesUtf8, before finishing): the
    // SessionLog's names are left out.
    void finishWithoutNames();
    // Drops whatever was fed, telling nobody, and keeps the room it took: one builder can read
    // log after log.
    void clear();
    // Every name met so far, in UTF-8, by their numbers.
    std::vector<std::string> namesUtf8() const;
    // The same, into `out` (cleared first): its room is reused.
    void namesUtf8(std::vector<std::string>& out) const;
    // FoldedNameNumber() of every name met so far, by their numbers, into `out` (cleared first).
    void nameNumbers(std::vector<std::uint64_t>& out) const;

    const QStringList& names() const
    {
        nameBytesNames();
        return log_.names;
    }

    // A logon still waiting for its logoff, with its names spelled out: what a reader that
    // stops part-way through a log keeps, so that it can go on later from the same point.
    struct WaitingLogon {
        Session session; // user, computer and server are not used here
        std::string user; // in UTF-8, as they are kept
        std::string computer;
        std::string server;
        QString logonLine;  // with a SessionListener
        LinePlace place;    // with a PlaceListener
    };
    // The logons waiting now, in the order of their logon lines, and the day that "###" lines
    // give to the undated lines that come next.
    std::vector<WaitingLogon> waitingLogons() const;
    QDate currentDay() const { return day_; }
    // Starts a fresh builder where another one stood: the lines that come next are read as if
    // they followed the lines that builder was fed.
    void resume(QDate day, const std::vector<WaitingLogon>& waiting);

private:
    struct Pending {
        Session session;
        QString logonLine; // only with a SessionListener
        LinePlace place;
    };
    // A user/computer pair met in the log; waiting while its logon has had no logoff yet.
    struct PairSlot {
        bool waiting = false;
        Pending pending;
    };

    // The last name met in each place (user, computer, server): a log names its own user or
    // computer, and its server, on nearly every line.
    struct LastName {
        std::string bytes;
        int index = -1;
    };
    int intern(const QString& name);
    int internBytes(std::string_view name);
    int internBytes(std::string_view name, LastName& last);
    // The number of a name's case-folded spelling (its UTF-8 in key_), given when it is first
    // met; or -1 when no name met so far folds to it.
    int foldNumber(bool add);
    // key_ as a new spelling: its number.
    int addFold(std::size_t hash, std::uint64_t nameNumber);
    // The table's hash of key_, and its FoldedNameNumber() in *number.
    static std::size_t foldHash(const std::string& key, std::uint64_t* number);
    // The same, of a name read from its bytes, which must not be added: a logoff's.
    int foldNumberOfBytes(std::string_view name, const LastName& last);
    static std::uint64_t pairKey(int userFold, int computerFold)
    {
        return (std::uint64_t(std::uint32_t(userFold)) << 32) | std::uint32_t(computerFold);
    }
    // Names met in lines read from their bytes become QStrings only when asked for.
    void nameBytesNames() const;
    std::string nameUtf8(int index) const;
    void finishPairs();
    // A logon or logoff at `at` of the pair `key` (pairKey(), or -1: a name no logon gave);
    // makeLogon fills a logon's names and text.
    template <class MakeLogon>
    void pairLine(LineKind kind, WallSeconds at, qint64 lineNumber, qint64 key, MakeLogon&& makeLogon);
    void decided(Pending& pending);
    // Slots of pairs_, in room kept from one call to the next.
    const std::vector<std::size_t>& waitingInLineOrder() const;
    mutable std::vector<std::size_t> waitingOrder_;

    SessionListener listener_;
    PlaceListener placeListener_;
    std::size_t kept_ = kDefaultKeptSessions;
    mutable SessionLog log_;
    QHash<QString, int> nameIndex_;  // names [0, indexedNames_) of log_.names
    qsizetype indexedNames_ = 0;
    FlatStringMap byteNames_;        // name bytes -> index into log_.names, for a fold's other spellings
    LastName lastNames_[3];
    std::vector<std::string> nameBytes_; // beside log_.names: the bytes of names read from bytes
    mutable qsizetype namedUpTo_ = 0;    // log_.names before it are all QStrings
    QDate day_;
    // A pair is its user and computer as case folding spells them: each spelling gets a number
    // when it is first met, each name the number of its spelling, and a pair its slot in pairs_
    // by the two numbers. Lines then pair by numbers, without folding their names again.
    FlatStringMap foldedNames_; // case-folded UTF-8 -> its number
    std::vector<int> foldOf_;   // by name index
    std::vector<std::uint64_t> foldNumbers_; // by fold number: FoldedNameNumber() of the spelling
    std::vector<int> byteNameOfFold_; // by fold number: the first name read from bytes so spelled, or -1
    int folds_ = 0;
    FlatNumberMap pairIndex_;   // pairKey() -> slot in pairs_
    std::vector<PairSlot> pairs_;
    std::string key_;
};

} // namespace History
