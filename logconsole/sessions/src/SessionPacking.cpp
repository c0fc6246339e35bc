/*
 * Packs lists of found sessions, the resume state of a log reading, and lists of ids into byte
 * blobs of base-128 varints, and reads them back. SessionPacker collects sessions one by one,
 * writing each as differences from the session before it and renumbering names in the order they
 * are first used; finish then puts the name table and session count in front of those records.
 * Reader stops at its first error and stays failed, so an unpack can read on and check ok() once
 * at the end. NameKey and HasNameKey fold names for lookup, bytewise for ASCII and through Qt case
 * folding otherwise.
 */
#include "sessions/SessionPacking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Sessions {
namespace {

// Writes varints at a cursor into room the caller made (ten bytes at most a number).
class Writer {
public:
    // No bounds are checked: every caller sizes the buffer beforehand from the most each number
    // can take.
    explicit Writer(char* at) : p_(at) {}
    void putUnsigned(std::uint64_t v)
    {
        // Seven bits a byte, lowest first, with the high bit set on every byte but the last. For
        // example, 300 is written as 0xAC 0x02.
        while (v >= 0x80) {
            *p_++ = char(v | 0x80);
            v >>= 7;
        }
        *p_++ = char(v);
    }
    // Zigzag coding: 0, -1, 1 and -2 become 0, 1, 2 and 3, so small negative differences stay one
    // byte long. v >> 63 is all ones for negatives.
    void putSigned(qint64 v) { putUnsigned((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
    void putBytes(std::string_view bytes)
    {
        // A length prefix followed by the raw bytes, with no terminator.
        putUnsigned(bytes.size());
        std::memcpy(p_, bytes.data(), bytes.size());
        p_ += bytes.size();
    }
    qsizetype written(const char* start) const { return qsizetype(p_ - start); }

private:
    char* p_;
};


// Case folding of ASCII is its lower case.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Reads what Writer writes, checking bounds; any failure latches ok_ to false.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return p_ == end_; }

    std::uint64_t unsignedValue()
    {
        std::uint64_t v = 0;
        // At most ten bytes. A number still marked as continuing after that fails, and so does one
        // cut off by the end of the blob.
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_)
                return fail();
            const auto byte = static_cast<unsigned char>(*p_++);
            v |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return v;
        }
        return fail();
    }
    qint64 signedValue()
    {
        const std::uint64_t v = unsignedValue();
        // Undoes the zigzag: 2 becomes 1, and 3 becomes -2.
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    // A count of things each at least one byte long: never more than the bytes left.
    qsizetype count()
    {
        const std::uint64_t n = unsignedValue();
        // Because of this bound, a damaged count cannot make the reserves in UnpackSessions larger
        // than the blob.
        if (n > std::uint64_t(end_ - p_))
            return qsizetype(fail());
        return qsizetype(n);
    }
    QByteArrayView bytes()
    {
        const qsizetype n = count();
        // After a failed count, n is 0 and p_ is at the end, so the view is empty.
        const QByteArrayView b(p_, n);
        p_ += n;
        return b;
    }
    // A number into a list of `size`.
    int index(qsizetype size)
    {
        const std::uint64_t v = unsignedValue();
        // Fails for any value when size is 0.
        if (v >= std::uint64_t(size))
            return int(fail());
        return int(v);
    }

private:
    std::uint64_t fail()
    {
        ok_ = false;
        // Jumping to the end makes every later read fail at once, so loops guarded by ok() stop.
        p_ = end_;
        return 0;
    }
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// Differences of a damaged blob may be anything: they wrap instead of overflowing.
qint64 Plus(qint64 a, qint64 b)
{
    // Unsigned addition wraps modulo 2^64 instead of hitting signed overflow.
    return qint64(std::uint64_t(a) + std::uint64_t(b));
}

// Flag bits that sit above the two marker bits in the flags number.
constexpr int kHasEnd = 4;
constexpr int kHasEndedBefore = 8;

} // namespace

void SessionPacker::clear()
{
    // records_ keeps its room; only the used length is reset.
    recordBytes_ = 0;
    renumbered_.clear();
    used_.clear();
    count_ = 0;
    before_ = FoundSession();
    // The first session's differences are taken from this base. UnpackSessions starts from the
    // same zero offset, and both sides must agree on it.
    before_.logonLine.offset = 0;
}

void SessionPacker::add(const FoundSession& s)
{
    // Room for one more: at most ten bytes a number, eleven numbers a session.
    constexpr std::size_t kMostBytes = 11 * 10;
    // The room doubles, or grows to what is needed plus 4096 bytes, so growth is amortised.
    if (recordBytes_ + kMostBytes > records_.size())
        records_.resize(std::max(records_.size() * 2, recordBytes_ + kMostBytes + 4096));
    Writer records(records_.data() + recordBytes_);
    // The order of these puts is the order UnpackSessions reads them in; changing one side breaks
    // every stored blob.
    records.putSigned(s.startLine - before_.startLine);
    records.putSigned(s.logonLine.offset - before_.logonLine.offset);
    records.putUnsigned(std::uint32_t(s.logonLine.length));
    records.putSigned(s.start - before_.start);
    const bool hasEnd = s.end != History::kNoTime;
    const bool hasEndedBefore = s.endedBefore != History::kNoTime;
    // For example, marker 2 with an end but no endedBefore gives 2|4 = 6. Each of the two times is
    // written only when its flag is set.
    records.putUnsigned(std::uint64_t(s.marker & 3) | (hasEnd ? kHasEnd : 0) | (hasEndedBefore ? kHasEndedBefore : 0));
    // endLine is taken from this session's own startLine, not from the session before.
    records.putSigned(s.endLine - s.startLine);
    if (hasEnd)
        records.putSigned(s.end - s.start);
    if (hasEndedBefore)
        records.putSigned(s.endedBefore - s.start);
    records.putUnsigned(number(s.user));
    records.putUnsigned(number(s.computer));
    records.putUnsigned(number(s.server));
    recordBytes_ += std::size_t(records.written(records_.data() + recordBytes_));
    // The next session's differences are taken from this one.
    before_ = s;
    ++count_;
}

// renumbered_ maps a global name to its number in this block, with -1 meaning not yet used. For
// example, names 7, 3, 7 become 0, 1, 0, and used_ becomes {7, 3}.
std::uint64_t SessionPacker::number(int name)
{
    // The block's names are numbered in the order its sessions first use them.
    if (std::size_t(name) >= renumbered_.size())
        renumbered_.resize(std::size_t(name) + 1, -1);
    int& n = renumbered_[std::size_t(name)];
    if (n < 0) {
        n = int(used_.size());
        used_.push_back(name);
    }
    return std::uint64_t(n);
}

QByteArray SessionPacker::finish(const std::vector<std::string>& names) const
{
    // The names and the count go first, in room made once.
    qsizetype headRoom = 20;
    for (const int name : used_)
        headRoom += 10 + qsizetype(names[std::size_t(name)].size());
    QByteArray packed(headRoom + qsizetype(recordBytes_), Qt::Uninitialized);
    Writer head(packed.data());
    head.putUnsigned(std::uint64_t(used_.size()));
    for (const int name : used_)
        head.putBytes(names[std::size_t(name)]);
    head.putUnsigned(std::uint64_t(count_));
    const qsizetype headBytes = head.written(packed.data());
    if (recordBytes_ > 0)
        std::memcpy(packed.data() + headBytes, records_.data(), recordBytes_);
    // Cuts the unused headroom.
    packed.truncate(headBytes + qsizetype(recordBytes_));
    return packed;
}

QByteArray PackSessions(const std::vector<std::string>& names, const std::vector<FoundSession>& sessions, bool provisional)
{
    // Room kept from one block to the next on each thread: a store's build packs thousands of
    // blocks, and new room for each cost the allocator more than the packing.
    thread_local SessionPacker packer;
    // The thread_local packer still holds the last call's sessions, so it must be cleared first.
    packer.clear();
    for (const FoundSession& s : sessions) {
        // A reading gives at most two blobs: its settled sessions and its provisional ones.
        if (s.provisional == provisional)
            packer.add(s);
    }
    QByteArray packed = packer.finish(names);
    packer.shrink();
    return packed;
}

PackedSessions PackReading(const LogReading& listed)
{
    PackedSessions packed;
    // named flags the user and computer names of sessions starting at or after firstLine.
    packed.named.assign(listed.names.size(), 0);
    bool settled = false, provisional = false;
    for (const FoundSession& s : listed.sessions) {
        (s.provisional ? provisional : settled) = true;
        // A session is open when neither its end nor endedBefore is known.
        if (s.end == History::kNoTime && s.endedBefore == History::kNoTime)
            ++(s.provisional ? packed.provisionalOpen : packed.settledOpen);
        if (s.startLine >= listed.firstLine)
            packed.named[std::size_t(s.user)] = packed.named[std::size_t(s.computer)] = 1;
    }
    if (settled)
        packed.settled = PackSessions(listed.names, listed.sessions, false);
    if (provisional)
        packed.provisional = PackSessions(listed.names, listed.sessions, true);
    return packed;
}

bool UnpackSessions(QByteArrayView blob, SessionBlock* out)
{
    Reader in(blob);
    out->names.clear();
    out->sessions.clear();
    const qsizetype names = in.count();
    out->names.reserve(names);
    for (qsizetype i = 0; i < names && in.ok(); ++i)
        out->names.push_back(in.bytes());
    const qsizetype count = in.count();
    out->sessions.reserve(std::size_t(count));
    FoundSession s;
    s.logonLine.offset = 0;
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        s.startLine = Plus(s.startLine, in.signedValue());
        s.logonLine.offset = Plus(s.logonLine.offset, in.signedValue());
        const std::uint64_t length = in.unsignedValue();
        // A length above the qint32 range becomes 0 instead of wrapping.
        s.logonLine.length = length > std::uint64_t(std::numeric_limits<qint32>::max()) ? 0 : qint32(length);
        s.start = Plus(s.start, in.signedValue());
        const std::uint64_t flags = in.unsignedValue();
        s.marker = int(flags & 3);
        s.endLine = Plus(s.startLine, in.signedValue());
        s.end = flags & kHasEnd ? Plus(s.start, in.signedValue()) : History::kNoTime;
        s.endedBefore = flags & kHasEndedBefore ? Plus(s.start, in.signedValue()) : History::kNoTime;
        // An index out of range, or any index when the block has no names, fails the whole unpack.
        s.user = in.index(names);
        s.computer = in.index(names);
        s.server = in.index(names);
        out->sessions.push_back(s);
    }
    // Bytes left over after the last session also count as damage.
    return in.ok() && in.atEnd();
}

std::string NameKey(const QString& name)
{
    std::string key;
    key.reserve(std::size_t(name.size()));
    for (const QChar c : name) {
        // The first non-ASCII character drops the ASCII key built so far and folds the whole name
        // with full Unicode case folding.
        if (c.unicode() >= 0x80) {
            const QByteArray folded = name.toCaseFolded().toUtf8();
            return std::string(folded.constData(), std::size_t(folded.size()));
        }
        key.push_back(FoldAscii(char(c.unicode())));
    }
    return key;
}

std::string NameKey(std::string_view utf8)
{
    // Gives the same key as the QString overload: ASCII text is lowercased byte by byte.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string key(utf8);
        for (char& c : key)
            c = FoldAscii(c);
        return key;
    }
    return NameKey(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

qint64 NameHash(std::string_view key)
{
    return qint64(History::FoldedNameNumber(key));
}

bool HasNameKey(QByteArrayView utf8, std::string_view key)
{
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // Non-ASCII letters fold in ways of their own (and a few fold to ASCII).
        return NameKey(QString::fromUtf8(utf8)) == key;
    }
    // ASCII folding keeps the length, so keys of other lengths cannot match.
    if (std::size_t(utf8.size()) != key.size())
        return false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (FoldAscii(c) != key[std::size_t(i)])
            return false;
    }
    return true;
}

QByteArray PackReadState(const ResumePoint& p)
{
    // Written in place, in room made once for the most it can take.
    qsizetype room = 60 + p.headCheck.size() + p.tailCheck.size();
    for (const History::SessionBuilder::WaitingLogon& w : p.waiting)
        room += qsizetype(w.user.size() + w.computer.size() + w.server.size()) + 80;
    QByteArray out(room, Qt::Uninitialized);
    Writer put(out.data());
    put.putUnsigned(std::uint64_t(p.offset));
    put.putUnsigned(std::uint64_t(p.line));
    // Bit 0 is afterCr, bit 1 is textEnded, and bit 2 says a Julian day follows.
    put.putUnsigned(std::uint64_t(p.afterCr) | std::uint64_t(p.textEnded) << 1 | std::uint64_t(p.day.isValid()) << 2);
    if (p.day.isValid())
        put.putSigned(p.day.toJulianDay());
    put.putUnsigned(std::uint64_t(p.encoding));
    put.putBytes(std::string_view(p.headCheck.constData(), std::size_t(p.headCheck.size())));
    put.putUnsigned(std::uint64_t(p.headLength));
    put.putBytes(std::string_view(p.tailCheck.constData(), std::size_t(p.tailCheck.size())));
    put.putUnsigned(std::uint64_t(p.waiting.size()));
    for (const History::SessionBuilder::WaitingLogon& w : p.waiting) {
        put.putBytes(w.user);
        put.putBytes(w.computer);
        put.putBytes(w.server);
        put.putSigned(w.session.start);
        put.putUnsigned(std::uint64_t(w.session.startLine));
        put.putUnsigned(std::uint64_t(w.session.marker));
        // Shifted by one so that an offset of -1 still packs as an unsigned number;
        // UnpackReadState subtracts the one again.
        put.putUnsigned(std::uint64_t(w.place.offset + 1));
        put.putUnsigned(std::uint32_t(w.place.length));
    }
    out.truncate(put.written(out.data()));
    return out;
}

namespace {

// The read state's first fields, up to its encoding.
bool UnpackStateStart(Reader& in, ResumePoint& p)
{
    p.offset = qint64(in.unsignedValue());
    p.line = qint64(in.unsignedValue());
    const std::uint64_t flags = in.unsignedValue();
    p.afterCr = flags & 1;
    p.textEnded = flags & 2;
    if (flags & 4)
        p.day = QDate::fromJulianDay(in.signedValue());
    const std::uint64_t encoding = in.unsignedValue();
    // Encodings numbered above Utf16BE are refused.
    if (!in.ok() || encoding > std::uint64_t(LogEncoding::Utf16BE))
        return false;
    p.encoding = LogEncoding(encoding);
    return true;
}

} // namespace

// Reads only the leading fields up to the encoding; the rest of the blob is not checked.
bool UnpackStateEncoding(QByteArrayView blob, LogEncoding* out)
{
    Reader in(blob);
    ResumePoint p;
    if (!UnpackStateStart(in, p))
        return false;
    *out = p.encoding;
    return true;
}

bool UnpackReadState(QByteArrayView blob, ResumePoint* out)
{
    Reader in(blob);
    ResumePoint p;
    if (!UnpackStateStart(in, p))
        return false;
    p.headCheck = in.bytes().toByteArray();
    p.headLength = qint64(in.unsignedValue());
    p.tailCheck = in.bytes().toByteArray();
    const qsizetype waiting = in.count();
    for (qsizetype i = 0; i < waiting && in.ok(); ++i) {
        History::SessionBuilder::WaitingLogon w;
        for (std::string* name : {&w.user, &w.computer, &w.server}) {
            const QByteArrayView bytes = in.bytes();
            name->assign(bytes.data(), std::size_t(bytes.size()));
        }
        w.session.start = in.signedValue();
        w.session.startLine = qint64(in.unsignedValue());
        const std::uint64_t marker = in.unsignedValue();
        // Refuses a marker above Underscore before casting it; out stays untouched.
        if (marker > std::uint64_t(History::LogonMarker::Underscore))
            return false;
        w.session.marker = History::LogonMarker(marker);
        w.place.offset = qint64(in.unsignedValue()) - 1;
        // Lengths above the qint32 range are clamped to its maximum.
        w.place.length = qint32(std::min<std::uint64_t>(in.unsignedValue(), std::numeric_limits<qint32>::max()));
        p.waiting.push_back(std::move(w));
    }
    // out is written only when the whole blob has been read; offsets too large for qint64 come out
    // negative and are refused here.
    if (!in.ok() || !in.atEnd() || p.offset < 0 || p.line < 0 || p.headLength < 0)
        return false;
    *out = std::move(p);
    return true;
}

QByteArray PackIds(const std::vector<qint64>& ids)
{
    // Ten bytes is the most one varint takes.
    QByteArray out(qsizetype(ids.size()) * 10, Qt::Uninitialized);
    Writer w(out.data());
    qint64 before = 0;
    for (const qint64 id : ids) {
        // Sorted ids give small positive differences. For example, 100, 103 and 110 are written as
        // the zigzag values 200, 6 and 14.
        w.putSigned(id - before);
        before = id;
    }
    out.truncate(w.written(out.data()));
    return out;
}

bool UnpackIds(QByteArrayView blob, std::vector<qint64>* out)
{
    Reader in(blob);
    out->clear();
    qint64 id = 0;
    // No count is stored: ids are read until the blob ends. An empty blob gives an empty list and
    // true.
    while (!in.atEnd() && in.ok()) {
        id = Plus(id, in.signedValue());
        out->push_back(id);
    }
    return in.ok();
}

} // namespace Sessions
