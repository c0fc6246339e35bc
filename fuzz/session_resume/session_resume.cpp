// The session index's reading of a log in two goes: the first part of the file read, the rest
// appended (the cut anywhere: inside a line, between CR and LF, inside a UTF-16 unit), then read
// on from the resume point. Its sessions must be those of reading the whole file at once, and
// those of reading it with every line decoded. Packed as they are decided, the sessions of the
// rest give the blocks that packing its list gives.
#include "FuzzCheck.h"

#include "sessions/LogReading.h"
#include "sessions/SessionPacking.h"

#include <QFile>

#include <algorithm>
#include <tuple>

namespace {

using Row = std::tuple<qint64, qint64, qint64, qint64, qint64, std::string, std::string, std::string, int, qint64, qint32>;

std::vector<Row> Rows(const Sessions::LogReading& reading, bool withProvisional)
{
    std::vector<Row> rows;
    const std::vector<std::string>& n = reading.names;
    for (const Sessions::FoundSession& s : reading.sessions) {
        if (withProvisional || !s.provisional)
            rows.push_back({s.startLine, s.start, s.end, s.endedBefore, s.endLine, n[std::size_t(s.user)], n[std::size_t(s.computer)], n[std::size_t(s.server)],
                            s.marker, s.logonLine.offset, s.logonLine.length});
    }
    return rows;
}

// The reading kept packed gives what packing the listed reading gives.
void CheckPacked(const QString& path, const Sessions::ResumePoint* from, const Sessions::LogReading& listed)
{
    const Sessions::LogReading packed = Sessions::ReadLogSessions(path, from, nullptr, Sessions::LineReading::Fast,
                                                                  Sessions::SessionsKept::Packed);
    FUZZ_CHECK(packed.status == listed.status && packed.names == listed.names, "the packed reading read otherwise");
    const Sessions::PackedSessions want = Sessions::PackReading(listed);
    FUZZ_CHECK(packed.packed.settled == want.settled, "settled sessions packed otherwise");
    FUZZ_CHECK(packed.packed.provisional == want.provisional, "provisional sessions packed otherwise");
    FUZZ_CHECK(packed.packed.settledOpen == want.settledOpen && packed.packed.provisionalOpen == want.provisionalOpen,
               "open sessions counted otherwise");
    FUZZ_CHECK(packed.packed.named == want.named, "names marked otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t cutByte = in.byte();
    const QByteArray bytes = in.rest();
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(cutByte) * bytes.size() / 255;

    const QString path = Fuzz::scratchFile(".LOG", bytes.left(cut));
    const Sessions::LogReading first = Sessions::ReadLogSessions(path, nullptr, nullptr);
    FUZZ_CHECK(first.status == Sessions::ReadStatus::Done, "the first part cannot be read");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::Append), "the scratch log cannot be appended to");
        file.write(bytes.mid(cut));
    }
    const Sessions::LogReading rest = Sessions::ReadLogSessions(path, &first.resume, nullptr);
    FUZZ_CHECK(rest.status == Sessions::ReadStatus::Done, "the rest cannot be read");
    // Until the byte-order mark is whole the encoding is not known: then it reads from the start.
    FUZZ_CHECK(rest.fromStart == (cut < 3), "cut at " << cut << ", read from the start: " << rest.fromStart);
    CheckPacked(path, &first.resume, rest);
    const Sessions::LogReading whole = Sessions::ReadLogSessions(path, nullptr, nullptr);

    std::vector<Row> twoGoes = rest.fromStart ? std::vector<Row>() : Rows(first, false);
    const std::vector<Row> after = Rows(rest, true);
    twoGoes.insert(twoGoes.end(), after.begin(), after.end());
    std::vector<Row> once = Rows(whole, true);
    std::sort(twoGoes.begin(), twoGoes.end());
    std::sort(once.begin(), once.end());
    FUZZ_CHECK(twoGoes == once, "cut at " << cut << ": " << twoGoes.size() << " sessions in two goes, " << once.size()
                                          << " at once, in " << Fuzz::show(bytes));
    // Lines read from their bytes give what their decoded text gives.
    std::vector<Row> plain = Rows(Sessions::ReadLogSessions(path, nullptr, nullptr, Sessions::LineReading::Plain), true);
    std::sort(plain.begin(), plain.end());
    FUZZ_CHECK(plain == once, "read from bytes: " << once.size() << " sessions, decoded: " << plain.size() << ", in "
                                                  << Fuzz::show(bytes));
    FUZZ_CHECK(rest.resume.offset == whole.resume.offset && rest.resume.line == whole.resume.line,
               "resume points differ: " << rest.resume.offset << " and " << whole.resume.offset);
    return 0;
}
