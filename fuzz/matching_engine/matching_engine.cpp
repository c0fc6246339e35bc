// The matching engine's raw-bytes walk (each instruction-set path the processor has) against
// the walk that decodes every line: the same lines match, with the same numbers, for a text or
// a pattern, any case and whole-word choice, either byte encoding, and blocks cut anywhere.
#include "FuzzCheck.h"

#include "viewer/ByteSearch.h"
#include "viewer/LineMatching.h"
#include "viewer/LineWalk.h"

#include <cstring>
#include <vector>

namespace {
// Collects, in walk order, each line the matcher accepts, as its line number and decoded text, so
// that two walks over the same stretch compare with == pair by pair. With no finder every line is
// decoded. With a finder, only the lines the raw-bytes walk offers as candidates reach the
// matcher.
std::vector<std::pair<qsizetype, QString>> matching(const LineStretch& s, const ByteFinder* finder, const LineMatcher& m)
{
    std::vector<std::pair<qsizetype, QString>> out;
    // Nothing sets this flag, so a walk that returns false has stopped for a reason of its own,
    // and the check below reports it.
    const std::atomic<bool> cancelled{false};
    auto take = [&](qsizetype line, const QString& text) {
        if (m.matches(text)) out.emplace_back(line, text);
        // Each line asks the walk to go on, whether it matched or not.
        return true;
    };
    const bool whole = finder ? ForEachCandidateLineOf(s, finder, cancelled, take) : ForEachLineOf(s, cancelled, take);
    FUZZ_CHECK(whole, "the walk stopped early");
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    // The text is 1 to 12 input bytes and the block is 1 to 256 bytes, so block edges fall inside
    // lines and inside multi-byte characters.
    const int textLength = 1 + in.byte() % 12;
    const qint64 block = 1 + in.byte();
    QByteArray textBytes;
    for (int i = 0; i < textLength; ++i) textBytes += char(in.byte());
    const QByteArray bytes = in.rest();

    MatchQuery q;
    q.text = QString::fromUtf8(textBytes);
    q.cs = mode & 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    q.regex = mode & 2;
    q.wholeWord = mode & 4;
    const LogEncoding encoding = mode & 8 ? LogEncoding::Utf8 : LogEncoding::Ansi;
    const auto matcher = LineMatcher::compile(q);
    if (!matcher) return 0;  // empty text or bad pattern

    LineStretch s;
    // Clamps the request to the bytes left after at. A block that reaches past the end reads
    // short, and the count returned is what was copied.
    s.read = [&](qint64 at, char* into, qint64 n) {
        n = std::min<qint64>(n, bytes.size() - at);
        std::memcpy(into, bytes.constData() + at, size_t(n));
        return n;
    };
    s.encoding = encoding;
    s.to = bytes.size();
    s.count = bytes.size() + 1;
    s.blockBytes = block;
    // The decoding walk is run once, as the reference that every byte path is held to.
    const auto plain = matching(s, nullptr, *matcher);
    for (BytePath path : supportedBytePaths()) {
        // The path is chosen before the finder is built, each time round, so each comparison runs
        // through that path.
        useBytePath(path);
        // The finder may be null, as the "(none)" in the message allows; the walk then falls back
        // to the plain one.
        const auto finder = RequiredBytesFinder(q, encoding);
        const auto fast = matching(s, finder.get(), *matcher);
        if (fast != plain) {
            std::ostringstream os;
            os << bytePathName(path) << ": " << fast.size() << " lines match the raw-bytes walk, " << plain.size()
               << " the plain one; text \"" << Fuzz::show(q.text) << "\" bytes \""
               << (finder ? Fuzz::show(finder->needle()) : std::string("(none)")) << '"';
            // Only the first differing pair within the shorter list is reported; the sizes tell
            // the rest.
            for (size_t i = 0; i < std::min(fast.size(), plain.size()); ++i)
                if (fast[i] != plain[i]) {
                    os << "; first difference: line " << fast[i].first << " \"" << Fuzz::show(fast[i].second)
                       << "\" against line " << plain[i].first << " \"" << Fuzz::show(plain[i].second) << '"';
                    break;
                }
            Fuzz::fail(os.str());
        }
    }
    return 0;
}
