// What the session index stores of a log, packed: any bytes a damaged cache file may hold
// unpack to false or to sessions whose names are in range, never a crash; and sessions made from
// the input come back unpacked as they were packed.
#include "FuzzCheck.h"

#include "sessions/SessionPacking.h"

#include <tuple>

namespace {

// Reads a big-endian number of the given width: bytes 0x01 0x02 give 0x0102 = 258. Five bytes fit
// well inside a qint64.
qint64 Number(Fuzz::Input& in, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | in.byte();
    return qint64(v);
}

using Row = std::tuple<qint64, qint64, qint64, qint64, qint64, int, qint64, qint32, std::string, std::string, std::string>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First the whole input is taken as a packed blob, as a damaged cache file would give it.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Sessions::SessionBlock block;
    // Indices are checked only after a successful unpack. The cast to size_t makes a negative
    // index huge, so it fails too.
    if (Sessions::UnpackSessions(bytes, &block)) {
        for (const Sessions::FoundSession& s : block.sessions)
            FUZZ_CHECK(std::size_t(s.user) < block.names.size() && std::size_t(s.computer) < block.names.size() &&
                           std::size_t(s.server) < block.names.size(),
                       "a name out of range in " << Fuzz::show(bytes));
    }
    Sessions::ResumePoint point;
    // The results are not looked at; these calls only have to return on any bytes.
    Sessions::UnpackReadState(bytes, &point);
    std::vector<qint64> ids;
    Sessions::UnpackIds(bytes, &ids);

    // Sessions made of the input, packed and unpacked.
    Fuzz::Input in(data, size);
    std::vector<std::string> names;
    // There are 1 to 8 names. Name n is 0 to 4 copies of the letter 'a' + n followed by é in
    // UTF-8, so names differ from each other and none is pure ASCII.
    const int nameCount = 1 + in.byte() % 8;
    for (int n = 0; n < nameCount; ++n)
        names.push_back(std::string(in.byte() % 5, char('a' + n)) + "\xc3\xa9");
    std::vector<Sessions::FoundSession> sessions;
    // There are 0 to 31 sessions.
    const int count = in.byte() % 32;
    for (int i = 0; i < count; ++i) {
        Sessions::FoundSession s;
        s.user = in.byte() % nameCount;
        s.computer = in.byte() % nameCount;
        s.server = in.byte() % nameCount;
        // Five bytes give 0 to 2^40 − 1. Less 2^39, starts range from −2^39 to 2^39 − 1, either
        // side of zero.
        s.start = Number(in, 5) - (qint64(1) << 39);
        const std::uint8_t flags = in.byte();
        // Bit 0 of flags sets end and endLine, bit 1 sets endedBefore, (flags >> 2) % 3 gives a
        // marker of 0 to 2, and bit 5 marks the session provisional.
        s.end = flags & 1 ? s.start + Number(in, 3) : History::kNoTime;
        s.endedBefore = flags & 2 ? s.start + Number(in, 3) : History::kNoTime;
        s.startLine = Number(in, 5);
        s.endLine = flags & 1 ? s.startLine + Number(in, 2) : -1;
        s.marker = (flags >> 2) % 3;
        s.logonLine = {Number(in, 5), qint32(Number(in, 2))};
        s.provisional = flags & 32;
        sessions.push_back(s);
    }
    // Each call packs only the sessions of one kind, so the expected rows are filtered the same
    // way and kept in their order.
    for (const bool provisional : {false, true}) {
        std::vector<Row> expected;
        for (const Sessions::FoundSession& s : sessions) {
            if (s.provisional == provisional)
                expected.emplace_back(s.startLine, s.start, s.end, s.endedBefore, s.endLine, s.marker, s.logonLine.offset,
                                      s.logonLine.length, names[std::size_t(s.user)], names[std::size_t(s.computer)],
                                      names[std::size_t(s.server)]);
        }
        const QByteArray packed = Sessions::PackSessions(names, sessions, provisional);
        Sessions::SessionBlock back;
        FUZZ_CHECK(Sessions::UnpackSessions(packed, &back), "packed sessions do not unpack");
        std::vector<Row> got;
        for (const Sessions::FoundSession& s : back.sessions) {
            // Names are compared as bytes, so the é must come back byte for byte.
            auto name = [&](int n) { return back.names[std::size_t(n)].toByteArray().toStdString(); };
            got.emplace_back(s.startLine, s.start, s.end, s.endedBefore, s.endLine, s.marker, s.logonLine.offset,
                             s.logonLine.length, name(s.user), name(s.computer), name(s.server));
        }
        // Tuples are compared in sequence, so unpacking must keep the packing order and every
        // field.
        FUZZ_CHECK(got == expected, got.size() << " sessions unpacked of " << expected.size());
    }
    return 0;
}
