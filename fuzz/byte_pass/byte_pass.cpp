// The byte pass (each instruction-set path the processor has) against the pass that decodes
// every line: from the file's start, from a line's start, just after a CR, over a file that
// grows, and with a line sink beside it. Ranges and blocks are cut where the input says.
#include "FuzzCheck.h"

#include "viewer/LineSink.h"
#include "viewer/LogByteIndex.h"
#include "viewer/LogFile.h"
#include "viewer/LogIndexing.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Everything one pass reports. The defaulted == compares every field, so the byte pass must match
// the decoding pass on all of them; textEnd stays -1 until a done batch arrives.
struct Indexed {
    std::vector<qint64> starts;
    std::vector<int> states;
    qsizetype longest = 0;
    qint64 textEnd = -1;
    bool endedAtNul = false;
    bool lastLineOpen = false;
    bool endsAfterCr = false;
    int batchesDone = 0;
    LogEncoding encoding = LogEncoding::Ansi;
    QString error;
    friend bool operator==(const Indexed&, const Indexed&) = default;
};

// Prints a result for failure messages: line starts, end states, then the end fields.
std::ostream& operator<<(std::ostream& os, const Indexed& x)
{
    os << "starts";
    for (qint64 s : x.starts) os << ' ' << s;
    os << "\n  states";
    for (int s : x.states) os << ' ' << s;
    return os << "\n  longest " << x.longest << " end " << x.textEnd << " nul " << x.endedAtNul << " open "
              << x.lastLineOpen << " cr " << x.endsAfterCr << " done " << x.batchesDone << " encoding "
              << int(x.encoding) << " error " << Fuzz::show(x.error);
}

// Records what a sink is handed.
class RecordingSink : public LineSink {
public:
    // Keeps its own QString copy of each line, together with the line number it was given.
    void addLine(qint64 lineNumber, QStringView text) override { lines.push_back({lineNumber, text.toString()}); }
    // Counts the calls; completed holds the value from the most recent call.
    void finish(bool complete) override
    {
        ++finishes;
        completed = complete;
    }
    std::vector<std::pair<qint64, QString>> lines;
    int finishes = 0;
    bool completed = false;
};

struct Run {
    Indexed indexed;
    // Null when the run was made without a sink.
    std::shared_ptr<RecordingSink> sink;
};

Run indexFile(const std::shared_ptr<LogFile>& file, const IndexStart& start, bool decode, qint64 rangeBytes,
              qint64 blockSize, qint64 readUpTo, bool withSink)
{
    // Built once and shared by every run and every input.
    static const LogScanner scanner;
    Run out;
    LogIndexing::Request request{file, scanner, start, {}, blockSize};
    if (withSink) {
        out.sink = std::make_shared<RecordingSink>();
        request.sinks.push_back(out.sink);
    }
    // true runs the pass that decodes every line; false runs the byte pass on whichever path is
    // active.
    request.decodeEveryLine = decode;
    request.rangeBytes = rangeBytes;
    request.readUpTo = readUpTo;
    // Never set, so each pass runs to its end.
    const std::atomic<bool> cancelled{false};
    Indexed& x = out.indexed;
    LogIndexing::run(request, cancelled, [&](std::shared_ptr<IndexBatch> batch) {
        // Flattens the batch's runs into one list of line starts and one of end states, in order.
        for (const LineStarts& run : batch->runs) {
            for (qsizetype i = 0; i < run.size(); ++i) {
                x.starts.push_back(run.start(i));
                x.states.push_back(run.endState(i));
            }
        }
        x.longest = std::max(x.longest, batch->longest);
        // Batches that are not done contribute only lines and the longest length; just the done
        // batch sets the end fields, so a pass reporting done twice shows batchesDone 2.
        if (!batch->done) return;
        ++x.batchesDone;
        x.textEnd = batch->textEnd.value;
        x.endedAtNul = batch->endedAtNul;
        x.lastLineOpen = batch->lastLineOpen;
        x.endsAfterCr = batch->endsAfterCr;
        x.encoding = batch->encoding;
        x.error = batch->error;
    });
    return out;
}

// range is handed only to the byte pass; block is the block size both passes use.
struct Cut {
    qint64 range;
    qint64 block;
};

// Writes the start into os; the empty string it returns is not used.
const char* describe(const IndexStart& s, std::ostringstream& os)
{
    os << "from " << s.offset.value << " encoding " << (s.encoding ? int(*s.encoding) : -1) << " state "
       << int(s.state.pack()) << " skipLf " << s.skipLeadingLf << " firstLine " << s.firstLine;
    return "";
}

// Every path against the decoding pass, for one start.
Indexed compareOnEveryPath(const std::shared_ptr<LogFile>& file, const IndexStart& start, Cut cut, qint64 readUpTo,
                           bool withSink, const char* what)
{
    // The reference run gets range 0; only the byte-pass runs below are cut into ranges.
    const Run expected = indexFile(file, start, true, 0, cut.block, readUpTo, withSink);
    FUZZ_CHECK(expected.indexed.batchesDone == 1, what << ": the decoding pass ended " << expected.indexed.batchesDone
                                                       << " times");
    for (BytePath path : supportedBytePaths()) {
        // Switches the active path for every run that follows; the entry point puts back the
        // earlier path when it is done.
        useBytePath(path);
        const Run got = indexFile(file, start, false, cut.range, cut.block, readUpTo, withSink);
        std::ostringstream where;
        describe(start, where);
        FUZZ_CHECK(got.indexed == expected.indexed,
                   what << " on the " << bytePathName(path) << " path, " << where.str() << " range " << cut.range
                        << " block " << cut.block << " readUpTo " << readUpTo << "\n byte pass: " << got.indexed
                        << "\n decoding:  " << expected.indexed);
        if (withSink) {
            // Beside each path the sink must receive the same numbered lines as beside the
            // decoding pass, be finished exactly once, and agree on completion.
            FUZZ_CHECK(got.sink->lines == expected.sink->lines && got.sink->finishes == 1
                           && got.sink->completed == expected.sink->completed,
                       what << " on the " << bytePathName(path) << " path: the sink got " << got.sink->lines.size()
                            << " lines, finished " << got.sink->finishes << " times; beside the decoding pass "
                            << expected.sink->lines.size());
        }
    }
    if (withSink) {
        // The sink gets each line the pass finds, numbered from the start's first line.
        const auto& lines = expected.sink->lines;
        FUZZ_CHECK(expected.sink->finishes == 1 && expected.sink->completed, what << ": the sink did not finish once, complete");
        FUZZ_CHECK(lines.size() == expected.indexed.starts.size(),
                   what << ": " << lines.size() << " lines to the sink, " << expected.indexed.starts.size() << " found");
        for (size_t i = 0; i < lines.size(); ++i)
            FUZZ_CHECK(lines[i].first == start.firstLine + qint64(i), what << ": line " << i << " numbered " << lines[i].first);
    }
    return expected.indexed;
}

qint64 chooseBlock(std::uint8_t b)
{
    // Eleven block sizes, including sizes on either side of 64 and 128, up to 1 MiB.
    static const qint64 blocks[] = {1, 2, 3, 7, 63, 64, 65, 127, 128, 4096, qint64(1) << 20};
    // Values below 128 index the table (b = 5 gives 64); higher values give 1 + b % 200, for
    // example b = 128 gives 129 and b = 255 gives 56.
    return b < 128 ? blocks[b % std::size(blocks)] : 1 + b % 200;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    // The first four input bytes steer the run, and the remaining bytes become the log file.
    const std::uint8_t rangeByte = in.byte(), blockByte = in.byte(), startByte = in.byte(), cutByte = in.byte();
    const QByteArray bytes = in.rest();
    const auto file = LogFile::open(Fuzz::scratchFile(".LOG", bytes));
    FUZZ_CHECK(file, "the scratch log cannot be opened");
    const qint64 size64 = bytes.size();
    // rangeByte below 32 means no range; otherwise the range is 1..size+1 bytes. For example,
    // rangeByte 40 over 100 bytes gives 1 + 280 % 101 = 79.
    const Cut cut{rangeByte < 32 ? 0 : 1 + qint64(rangeByte) * 7 % (size64 + 1), chooseBlock(blockByte)};
    const BytePath before = activeBytePath();

    // From the start, with a sink beside the pass.
    const Indexed whole = compareOnEveryPath(file, {}, cut, -1, true, "from the start");
    // The encoding found over the whole file is given to every later start.
    const LogEncoding encoding = whole.encoding;

    // From the start of one line, in the state the line before ended in.
    if (!whole.starts.empty()) {
        // Line k starts in the state line k-1 ended in, is numbered k, and the first line starts
        // in the default state.
        const size_t k = startByte % whole.starts.size();
        const IndexStart start{FileOffset(whole.starts[k]), encoding,
                               k ? ScanState::unpack(quint8(whole.states[k - 1])) : ScanState(), false, qint64(k)};
        // A sink is attached when startByte is odd.
        compareOnEveryPath(file, start, cut, -1, startByte & 1, "from a line start");
    }

    // Just after a CR, the way follow mode goes on after a text that ended with one.
    std::vector<qint64> afterCr;
    // Collects every offset that directly follows a CR byte.
    for (qint64 at = 1; at <= size64; ++at)
        if (bytes[at - 1] == '\r') afterCr.push_back(at);
    if (!afterCr.empty()) {
        // Starts in the default state with skipLeadingLf set and numbering from 0.
        const IndexStart start{FileOffset(afterCr[startByte % afterCr.size()]), encoding, ScanState(), true, 0};
        compareOnEveryPath(file, start, cut, -1, false, "after a CR");
    }

    // A file that grows: a pass that reads part of it, then one from where the first stopped,
    // set up as the document does.
    if (size64 > 0) {
        // upTo ranges from 0 to the file size, so the first part can be empty or the whole file.
        const qint64 upTo = cutByte % (size64 + 1);
        const Indexed first = compareOnEveryPath(file, {}, cut, upTo, false, "the first part of a growing file");
        // The second part runs only when the first neither stopped at a NUL nor reported an error.
        if (!first.endedAtNul && first.error.isEmpty()) {
            IndexStart next;
            next.encoding = first.encoding;
            const qsizetype n = qsizetype(first.starts.size());
            // If the last line was still open, it is read again in full: the second part starts at
            // that line's start, in the state of the line before it, numbered n-1.
            if (first.lastLineOpen && n > 0) {
                next.offset = FileOffset(first.starts.back());
                next.state = n > 1 ? ScanState::unpack(quint8(first.states[n - 2])) : ScanState();
                next.firstLine = n - 1;
            } else {
                // Otherwise the second part goes on at the text end in the last line's end state,
                // and skips an LF there when the first part ended just after a CR.
                next.offset = FileOffset(first.textEnd);
                next.state = n > 0 ? ScanState::unpack(quint8(first.states.back())) : ScanState();
                next.skipLeadingLf = first.endsAfterCr;
                next.firstLine = n;
            }
            // A sink is attached when cutByte is odd.
            const Indexed second = compareOnEveryPath(file, next, cut, -1, cutByte & 1, "the rest of a growing file");
            // Where the first part knew its encoding (a whole mark, and not UTF-16, whose code
            // units the cut may split), both parts together find the lines of the whole file.
            const bool comparable = first.encoding == encoding && upTo >= 4 && encoding != LogEncoding::Utf16LE
                                    && encoding != LogEncoding::Utf16BE;
            if (comparable) {
                // Keeps the first part's lines before the line the second part starts with, then
                // appends all of the second part's lines.
                std::vector<qint64> starts(first.starts.begin(), first.starts.begin() + next.firstLine);
                std::vector<int> states(first.states.begin(), first.states.begin() + next.firstLine);
                starts.insert(starts.end(), second.starts.begin(), second.starts.end());
                states.insert(states.end(), second.states.begin(), second.states.end());
                FUZZ_CHECK(starts == whole.starts && states == whole.states,
                           "a file grown at " << upTo << " reads as other lines than the whole file\n parts: "
                                              << starts.size() << " lines, whole: " << whole.starts.size());
            }
        }
    }
    // Puts back the path that was active before this input.
    useBytePath(before);
    return 0;
}
