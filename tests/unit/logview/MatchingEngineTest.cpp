// The matching engine against the decoded-line definition: the raw-bytes finder and line
// counter on every instruction-set path, the text every match must hold, and whole walks over
// logs in each encoding, cut into blocks anywhere.
#include "LogTestFiles.h"

#include "viewer/ByteSearch.h"
#include "viewer/LineMatching.h"
#include "viewer/LineSnapshot.h"
#include "viewer/LineWalk.h"
#include "viewer/LogFind.h"
#include "viewer/RequiredBytes.h"

#include <QStringEncoder>

#include <random>

namespace {

// Sets a path for the scope, and puts back the one in use before.
class PathScope {
public:
    explicit PathScope(BytePath p) : before_(activeBytePath()) { useBytePath(p); }
    ~PathScope() { useBytePath(before_); }

private:
    BytePath before_;
};

qsizetype naiveFind(const QByteArray& hay, const QByteArray& needle, bool ci, qsizetype from)
{
    for (qsizetype i = from; i + needle.size() <= hay.size(); ++i) {
        bool ok = true;
        for (qsizetype k = 0; k < needle.size() && ok; ++k) {
            char a = hay[i + k], b = needle[k];
            if (ci && a >= 'A' && a <= 'Z') a = char(a | 0x20);
            if (ci && b >= 'A' && b <= 'Z') b = char(b | 0x20);
            ok = a == b;
        }
        if (ok) return i;
    }
    return -1;
}

qint64 naiveBreaks(const QByteArray& b, qsizetype from, qsizetype to)
{
    qint64 n = 0;
    for (qsizetype i = from; i < to; ++i)
        n += b[i] == '\n' || (b[i] == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n'));
    return n;
}

TEST(ByteFinder, EveryPathFindsWhatAByteByByteSearchFinds)
{
    std::mt19937 rng(22);
    // Few distinct bytes, so that partial matches and both cases abound; 0xC1 and 0xE1 differ
    // from 'A'/'a' only in the high bit.
    const QByteArray alphabet("aAbB k\r\n\xC1\xE1");
    for (BytePath path : supportedBytePaths()) {
        SCOPED_TRACE(bytePathName(path));
        for (int round = 0; round < 3000; ++round) {
            QByteArray hay(qsizetype(rng() % 200), '\0');
            for (char& c : hay) c = alphabet[qsizetype(rng() % alphabet.size())];
            QByteArray needle(qsizetype(1 + rng() % (round % 7 == 0 ? 70 : 4)), '\0');
            for (char& c : needle) c = "aAbB k"[rng() % 6];
            const bool ci = rng() & 1;
            const ByteFinder finder(needle, ci, path);
            const qsizetype from = hay.isEmpty() ? 0 : qsizetype(rng() % (hay.size() + 1));
            ASSERT_EQ(finder.find(hay.constData(), hay.size(), from), naiveFind(hay, needle, ci, from))
                << hay.toHex().constData() << " / " << needle.constData() << " ci " << ci << " from " << from;
            const qsizetype end = hay.isEmpty() ? 0 : qsizetype(rng() % (hay.size() + 1));
            const qsizetype begin = end == 0 ? 0 : qsizetype(rng() % (end + 1));
            ASSERT_EQ(CountLineBreaks(hay.constData() + begin, hay.constData() + end, hay.constData() + hay.size(), path),
                      naiveBreaks(hay, begin, end))
                << hay.toHex().constData() << " [" << begin << ", " << end << ")";
        }
    }
}

TEST(FindLineBreak, EveryPathFindsTheFirstCrLfOrNulAtAnyDistance)
{
    // Long runs without a break, so the wide paths' steps and their byte-by-byte end both
    // count; the other bytes near CR, LF and NUL (tab, VT, FF, the same with the high bit)
    // must not stop them.
    std::mt19937 rng(23);
    const QByteArray breaks("\r\n", 3);
    const QByteArray nearly("\t\x0B\x0C\x8A\x8D\x80 a\xFF");
    for (BytePath path : supportedBytePaths()) {
        SCOPED_TRACE(bytePathName(path));
        for (int round = 0; round < 4000; ++round) {
            QByteArray hay(qsizetype(rng() % 300), '\0');
            for (char& c : hay) c = nearly[qsizetype(rng() % nearly.size())];
            for (int k = int(rng() % 3); k > 0 && !hay.isEmpty(); --k)
                hay[qsizetype(rng() % hay.size())] = breaks[qsizetype(rng() % breaks.size())];
            const qsizetype from = qsizetype(rng() % (hay.size() + 1));
            qsizetype expected = from;
            while (expected < hay.size() && !breaks.contains(hay[expected])) ++expected;
            ASSERT_EQ(FindLineBreak(hay.constData(), from, hay.size(), path), expected)
                << hay.toHex().constData() << " from " << from;
        }
    }
}

TEST(RequiredBytes, TheTextEveryMatchMustHold)
{
    struct Case {
        const char* text;
        bool regex;
        Qt::CaseSensitivity cs;
        const char* bytes;  // null: nothing required
    };
    const Case cases[] = {
        {"Logon failed", false, Qt::CaseSensitive, "failed"},    // a blank may be a tab in the file
        {"école", false, Qt::CaseSensitive, "cole"},
        {"session", false, Qt::CaseInsensitive, "ion"},          // the long s folds to s
        {"session", false, Qt::CaseSensitive, "session"},
        {"kerberos", false, Qt::CaseInsensitive, "erbero"},      // the Kelvin sign folds to k
        {"   ", false, Qt::CaseSensitive, nullptr},
        {"ss", false, Qt::CaseInsensitive, nullptr},
        {"log(on|off) user", true, Qt::CaseSensitive, "user"},
        {"logon|logoff", true, Qt::CaseSensitive, nullptr},
        {"fail(ed)?", true, Qt::CaseSensitive, "fail"},
        {"colou?r", true, Qt::CaseSensitive, "colo"},
        {"ab+c", true, Qt::CaseSensitive, "ab"},
        {"ab{0,2}cd", true, Qt::CaseSensitive, "cd"},
        {"ab{2}c", true, Qt::CaseSensitive, "ab"},
        {"a{,2}", true, Qt::CaseSensitive, "a{,2}"},              // not a quantifier in PCRE2
        {"\\d+\\.\\d+ ms", true, Qt::CaseSensitive, "ms"},
        {"x\\.log", true, Qt::CaseSensitive, "x.log"},
        {"[abc]def[^g]", true, Qt::CaseSensitive, "def"},
        {"[]x]yz", true, Qt::CaseSensitive, "yz"},
        {"(?i)logon", true, Qt::CaseSensitive, nullptr},         // inline options: left to the engine
        {"\\Qa.b\\E", true, Qt::CaseSensitive, nullptr},
        {"(a)\\1bc", true, Qt::CaseSensitive, nullptr},
        {"^user=(?<name>\\w+)$", true, Qt::CaseSensitive, "user="},
        {"(?:ab|cd)efg", true, Qt::CaseSensitive, "efg"},
        {"(unbalanced", true, Qt::CaseSensitive, nullptr},
        {".*", true, Qt::CaseSensitive, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<RequiredBytes> r = RequiredBytesOf(QString::fromUtf8(c.text), c.regex, c.cs);
        if (!c.bytes) {
            EXPECT_FALSE(r.has_value()) << r->bytes.constData();
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->bytes, QByteArray(c.bytes));
        EXPECT_EQ(r->caseInsensitive, c.cs == Qt::CaseInsensitive);
    }
}

// Lines that catch what a byte prefilter gets wrong: tabs read as blanks, letters that fold to
// ASCII ones, accents in either encoding of an Ansi log, punctuation that is special in patterns.
const QStringList kLines = {
    QStringLiteral("Logon failed for user ALICE"),
    QStringLiteral("logon\tfailed (tab)"),
    QStringLiteral("Session ouverte : café crème"),
    QStringLiteral("KELVIN \u212A and the long \u017Fession"),
    QStringLiteral("session SESSION Session"),
    QStringLiteral("x_logon_y logon. (logon)"),
    QString(),
    QStringLiteral("    indented logoff"),
    QStringLiteral("naïve ÉCOLE école"),
    QStringLiteral("a+b=c [x] {y} ^$ \\path\\to 12.5 ms"),
    QStringLiteral("\u212Aerberos ticket"),  // an even line: UTF-8 in the Ansi log too
    QStringLiteral("KERBEROS kerberos Kerberos"),
};

enum class Writer { AnsiMixed, Utf8Bom, Utf16LE, Utf16BE };

// The file bytes of the lines, their breaks taken in turn from CR LF, LF and CR. An Ansi log
// holds windows-1252 and UTF-8 lines alternately, as logs written by both kinds of tool do.
QByteArray logBytes(const QStringList& lines, Writer w)
{
    QByteArray out;
    QStringEncoder ansi("windows-1252");
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    if (w == Writer::Utf8Bom) out += "\xEF\xBB\xBF";
    if (w == Writer::Utf16LE) out += "\xFF\xFE";
    if (w == Writer::Utf16BE) out += "\xFE\xFF";
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i] + QString::fromLatin1(breaks[i % 3]);
        switch (w) {
        case Writer::AnsiMixed: out += i % 2 ? QByteArray(ansi.encode(line)) : line.toUtf8(); break;
        case Writer::Utf8Bom: out += line.toUtf8(); break;
        case Writer::Utf16LE: out += QByteArray(le.encode(line)); break;
        case Writer::Utf16BE: out += QByteArray(be.encode(line)); break;
        }
    }
    return out;
}

std::vector<MatchQuery> queries()
{
    const char* texts[] = {"logon", "LOGON", "failed for", "logon    failed", " failed", "école", "ÉCOLE",
                           "session", "kelvin", "\u212A", "\u017Fession", "[x]", "a+b", "\\path", "kerberos",
                           "ss", "e", "ms"};
    const char* patterns[] = {"log(on|off)", "^Session", "fail(ed)?", "k\\w+s", "l.gon", "(?i)LOGON", "caf[eé]",
                              "\\bsession\\b", "12\\.5 ms", "user \\w+", "on?$", "école|logon", "\\d+",
                              "ker+beros", "(?<w>\\w+)\\s+failed"};
    std::vector<MatchQuery> out;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (bool whole : {false, true}) {
            for (const char* t : texts) out.push_back({QString::fromUtf8(t), false, cs, whole});
            for (const char* p : patterns) out.push_back({QString::fromUtf8(p), true, cs, whole});
        }
    }
    return out;
}

std::vector<qsizetype> collect(bool fast, const LineSnapshot& lines, const LineMatcher& m)
{
    std::vector<qsizetype> got;
    std::atomic<bool> cancelled{false};
    auto take = [&](std::span<const qsizetype> batch) {
        got.insert(got.end(), batch.begin(), batch.end());
        return true;
    };
    EXPECT_TRUE(fast ? ForEachMatchingLine(lines, m, cancelled, take) : ForEachMatchingLinePlain(lines, m, cancelled, take));
    return got;
}

class EngineByEncoding : public ::testing::TestWithParam<Writer> {};

TEST_P(EngineByEncoding, MatchingLinesAndFindEqualTheDecodedLineDefinition)
{
    QTemporaryDir dir;
    // Enough copies that the walk crosses its pieces of lines.
    QStringList lines;
    for (int i = 0; i < 700; ++i) lines += kLines;
    const LogScanner scanner;
    LogDocument doc(&scanner);
    ASSERT_TRUE(doc.open(writeLogFile(dir, QStringLiteral("m.LOG"), logBytes(lines, GetParam()))));
    ASSERT_TRUE(waitIndexed(doc));
    const QStringList shown = documentLines(doc);
    ASSERT_EQ(shown.size(), lines.size());
    const auto snapshot = LineSnapshot::take(doc, 0, doc.lineCount());
    const std::atomic<bool> cancelled{false};
    for (BytePath path : supportedBytePaths()) {
        const PathScope scope(path);
        for (const MatchQuery& q : queries()) {
            SCOPED_TRACE(std::string(bytePathName(path)) + " " + q.text.toStdString() + (q.regex ? " regex" : "") +
                         (q.cs == Qt::CaseSensitive ? " cs" : " ci") + (q.wholeWord ? " word" : ""));
            const auto m = LineMatcher::compile(q);
            ASSERT_TRUE(m);
            std::vector<qsizetype> want;
            for (qsizetype i = 0; i < shown.size(); ++i)
                if (m->matches(shown[i])) want.push_back(i);
            EXPECT_EQ(collect(true, *snapshot, *m), want);
            EXPECT_EQ(collect(false, *snapshot, *m), want);
            if (q.regex) continue;
            // Find, both ways, from the start, the middle of a line and the end.
            for (bool up : {false, true}) {
                for (TextPosition from : {TextPosition{LineIndex(0), 0}, TextPosition{LineIndex(4000), 3},
                                          TextPosition{LineIndex(shown.size() - 1), 0}}) {
                    const FindQuery f{q.text, q.cs, q.wholeWord, up, from};
                    const auto part = up ? LineSnapshot::take(doc, 0, from.line.value + 1)
                                         : LineSnapshot::take(doc, from.line.value, doc.lineCount());
                    EXPECT_EQ(FindInSnapshot(*part, f, cancelled), FindInSnapshotPlain(*part, f, cancelled))
                        << "up " << up << " from " << from.line.value;
                }
            }
        }
    }
}

std::string writerName(const ::testing::TestParamInfo<Writer>& info)
{
    const char* names[] = {"Windows1252AndUtf8", "Utf8", "Utf16LE", "Utf16BE"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Log, EngineByEncoding,
                         ::testing::Values(Writer::AnsiMixed, Writer::Utf8Bom, Writer::Utf16LE, Writer::Utf16BE),
                         writerName);

TEST(LineWalk, TextCutByBlockEdgesIsFoundOnItsLine)
{
    // Every block size from one byte on cuts the text, the breaks (a CR LF among them) and
    // the lines somewhere; the candidate walk must hand over the same lines as the plain one.
    QByteArray bytes = logBytes(kLines + kLines, Writer::AnsiMixed);
    bytes += "last logon without a break";
    for (BytePath path : supportedBytePaths()) {
        const PathScope scope(path);
        for (const char* text : {"logon", "failed", "session", "K", "break"}) {
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                const auto m = LineMatcher::compile({QString::fromUtf8(text), false, cs, false});
                const auto finder = RequiredBytesFinder(m->query(), LogEncoding::Ansi);
                for (qint64 block = 1; block <= 64; ++block) {
                    SCOPED_TRACE(std::string(bytePathName(path)) + " " + text + " block " + std::to_string(block));
                    LineStretch s;
                    s.read = [&](qint64 at, char* into, qint64 n) {
                        n = std::min<qint64>(n, bytes.size() - at);
                        std::memcpy(into, bytes.constData() + at, size_t(n));
                        return n;
                    };
                    s.to = bytes.size();
                    s.count = 1000;
                    s.blockBytes = block;
                    const std::atomic<bool> cancelled{false};
                    std::vector<std::pair<qsizetype, QString>> plain, fast;
                    ASSERT_TRUE(ForEachLineOf(s, cancelled, [&](qsizetype l, const QString& t) {
                        if (m->matches(t)) plain.emplace_back(l, t);
                        return true;
                    }));
                    ASSERT_TRUE(ForEachCandidateLineOf(s, finder.get(), cancelled, [&](qsizetype l, const QString& t) {
                        if (m->matches(t)) fast.emplace_back(l, t);
                        return true;
                    }));
                    ASSERT_FALSE(plain.empty());
                    ASSERT_EQ(fast, plain);
                }
            }
        }
    }
}

}  // namespace
