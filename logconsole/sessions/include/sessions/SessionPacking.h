#pragma once
// How the index stores what it read of a log, packed into a few bytes per session instead of a
// row each: a whole store's sessions are written in a fraction of the time and space. Numbers
// are varints, most of them differences from the session before, names are numbers into the
// block's own list. Unpacking checks every length: a damaged blob gives false, never a crash.

#include "sessions/LogReading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Sessions {

struct SessionBlock {
    std::vector<QByteArrayView> names; // UTF-8, inside the unpacked blob
    std::vector<FoundSession> sessions;
};

// A block packed a session at a time, as the sessions come: a reader of a whole store packs
// them as they are decided, without keeping a list of them first.
class SessionPacker {
public:
    SessionPacker() { clear(); }
    void clear(); // keeps the room
    void add(const FoundSession& s);
    bool empty() const { return count_ == 0; }
    // The block, with the names (by the numbers the sessions use) it needs.
    QByteArray finish(const std::vector<std::string>& names) const;
    // Gives back room grown large for one log of millions of sessions.
    void shrink()
    {
        if (records_.size() > kKeptBytes) {
            records_ = {};
            renumbered_ = {};
            used_ = {};
        }
    }

private:
    static constexpr std::size_t kKeptBytes = std::size_t(1) << 20;
    std::uint64_t number(int name);

    std::vector<char> records_;   // room; the first recordBytes_ are written
    std::size_t recordBytes_ = 0;
    std::vector<int> renumbered_; // by the reading's name number: the block's, or -1
    std::vector<int> used_;       // the reading's name numbers, by the block's
    qsizetype count_ = 0;
    FoundSession before_;
};

// The sessions whose provisional flag is `provisional`, with the names they use.
QByteArray PackSessions(const std::vector<std::string>& names, const std::vector<FoundSession>& sessions, bool provisional);
// What a reading kept as a list gives once packed: the plain twin of a reading packed as its
// sessions are decided (SessionsKept::Packed).
PackedSessions PackReading(const LogReading& listed);
// The block points into blob, which must outlive it.
bool UnpackSessions(QByteArrayView blob, SessionBlock* out);

// A user or computer name as the names table keys it: case-folded, in UTF-8.
std::string NameKey(const QString& name);
std::string NameKey(std::string_view utf8);
// A key's number in the names table: FNV-1a (History::FoldedNameNumber), the same in every run.
// Two names with one number only make a question read a log more. A reading gives its names'
// numbers already worked out (LogReading::nameNumbers).
qint64 NameHash(std::string_view key);
// Whether a name given in UTF-8 has that key.
bool HasNameKey(QByteArrayView utf8, std::string_view key);

// Where the reading of a log stopped, the logons still waiting there included.
QByteArray PackReadState(const ResumePoint& point);
bool UnpackReadState(QByteArrayView blob, ResumePoint* out);
// Only the encoding of a packed read state: what a question needs of it, for thousands of logs.
bool UnpackStateEncoding(QByteArrayView blob, LogEncoding* out);

QByteArray PackIds(const std::vector<qint64>& ids);
bool UnpackIds(QByteArrayView blob, std::vector<qint64>* out);

} // namespace Sessions
