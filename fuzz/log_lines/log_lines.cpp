// The history's line reader against the viewer: LogLineSplitter fed in blocks of any size,
// and ReadLogLines on the file, give the lines the indexing pass hands its sinks.
#include "FuzzCheck.h"

#include "history/LogLines.h"
#include "viewer/LineSink.h"
#include "viewer/LogIndexing.h"

#include <memory>
#include <vector>

namespace {

using Lines = std::vector<std::pair<qint64, QString>>;

class RecordingSink : public LineSink {
public:
    void addLine(qint64 lineNumber, QStringView text) override { lines.push_back({lineNumber, text.toString()}); }
    void finish(bool) override {}
    Lines lines;
};

std::string firstDifference(const Lines& a, const Lines& b)
{
    std::ostringstream os;
    os << a.size() << " lines against " << b.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            os << "; first difference at " << i << ": " << a[i].first << " \"" << Fuzz::show(a[i].second) << "\" against "
               << b[i].first << " \"" << Fuzz::show(b[i].second) << '"';
            break;
        }
    }
    return os.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t seed = in.byte(), widest = in.byte();
    const QByteArray bytes = in.rest();

    // The viewer's lines: a decoding pass, fed in one block.
    static const LogScanner scanner;
    const auto sink = std::make_shared<RecordingSink>();
    LogIndexPass pass(scanner, IndexStart{}, {sink});
    pass.feed(bytes);
    pass.finish();
    const Lines& viewer = sink->lines;

    // The history's splitter, fed in blocks of random sizes.
    Lines history;
    History::LogLineSplitter splitter([&](qint64 n, QStringView text) { history.push_back({n, text.toString()}); });
    Fuzz::Dice dice(seed);
    const std::uint32_t maxBlock = 1 + widest % 80;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(dice.upTo(maxBlock), bytes.size() - at);
        splitter.addBytes(QByteArrayView(bytes).sliced(at, n));
        at += n;
    }
    splitter.finish();
    FUZZ_CHECK(history == viewer, "LogLineSplitter in blocks up to " << maxBlock << ": " << firstDifference(history, viewer));
    FUZZ_CHECK(splitter.linesSent() == qint64(history.size()), "linesSent " << splitter.linesSent());

    // The same from the file.
    Lines read;
    const History::ReadOutcome outcome = History::ReadLogLines(
        Fuzz::scratchFile(".LOG", bytes), [&](qint64 n, QStringView text) { read.push_back({n, text.toString()}); });
    FUZZ_CHECK(outcome == History::ReadOutcome::Done, "ReadLogLines failed");
    FUZZ_CHECK(read == viewer, "ReadLogLines: " << firstDifference(read, viewer));
    return 0;
}
