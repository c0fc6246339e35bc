// The scanner against hand-written expectations: one letter per character says its style.
#include "viewer/LogScanner.h"

#include <gtest/gtest.h>

namespace {
// D default, C comment, N number, U url, then the five groups: L logon, O logoff, I info,
// Q quoted text, S symbol.
char letter(quint8 style) { return "DCNULOIQS"[style < 9 ? style : 0]; }

// Turns the pieces of one line into one style letter per character, checking on the way that they
// tile the line exactly. Any gap, overlap or short end gives a text starting with '!', which no
// expected string matches. For "ab 1" with pieces (offset 0, length 3, default) and (3, 1,
// number), the result is "DDDN".
std::string render(QStringView line, const QList<LogPiece>& pieces)
{
    std::string out;
    qsizetype next = 0;
    for (const LogPiece& p : pieces) {
        // Each piece must start where the previous one ended, so the pieces have to come in order
        // from offset 0.
        if (p.offset != next) return "!gap or overlap at " + std::to_string(p.offset);
        out.append(size_t(p.length), letter(p.style));
        next = p.offset + p.length;
    }
    // The last piece must end at the line's length; an empty line with no pieces passes and
    // renders as an empty string.
    if (next != line.size()) return "!pieces end at " + std::to_string(next);
    return out;
}

// The lines of one case are scanned in order, with the state carried from each line to the next.
// styles holds one expected string per line, in the letters of letter().
struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<std::string> styles;
};

// Cases with several lines check what the state carries over a line end: open quoted text and
// block comments continue, an empty line keeps an open quote, and a quote opened inside a line
// comment does not carry over. In "[logoff] [Logon_] [LOGON.]" the markers match in any letter
// case and with a trailing _ or . inside the brackets, brackets included in the group's style.
const Case cases[] = {
    {"session line", {R"([LOGON] Server="DC1" Computer="PC7" User="jdoe")"},
     {"LLLLLLLDIIIIIIIQQQQQDIIIIIIIIIQQQQQDIIIIIQQQQQQ"}},
    {"markers in any case", {"[logoff] [Logon_] [LOGON.]"}, {"OOOOOOOODLLLLLLLLDLLLLLLLL"}},
    {"label with bare value, label before ;", {"User=jdoe User=;x"}, {"DDDDDDDDDDIIIIIDD"}},
    {"marker glued to a letter", {"[LOGON]x"}, {"DDDDDDDD"}},
    {"marker after #", {"#[LOGON]"}, {"SLLLLLLL"}},
    {"date with slashes, time", {"12/05/14 08:15:32"}, {"NNDDDDDDDNNDDDDDD"}},
    {"date with dashes", {"12-05-14"}, {"NNSNNSNN"}},
    {"decimals, exponent, address, suffix", {"3.14 1e5 10.0.0.1 14abc"}, {"NNNNDNNNDNNDDDDDDDNNDDD"}},
    {"lone signs and full stop", {" - + . "}, {"DNDNDND"}},
    {"signs inside numbers", {"e5 -5 --5"}, {"DDDNNDNSN"}},
    {"number between apostrophes", {"'5'"}, {"DND"}},
    {"hash lines", {"### Trace ###"}, {"SSSDDDDDDDSSS"}},
    {"quoted text across lines", {R"(a "b c)", R"(d e" f)"}, {"DDQQQQ", "QQQQDD"}},
    {"empty line keeps quoted text", {R"("a)", "", R"(b" 1)"}, {"QQ", "", "QQDN"}},
    {"block comment across lines", {"x {a", "b} 7"}, {"DDCC", "CCDN"}},
    {"line comment, then quote and url", {R"(a//b "c" http://x.org/y)"},
     {"DCCCCCCCC" + std::string(14, 'U')}},
    {"url run holds // and starts no comment", {"http://a.b//c {x", "y"}, {std::string(13, 'U') + "DCC", "C"}},
    {"url run inside a comment does not close it", {"{ http://x.y/} z", "w} 1"},
     {"CC" + std::string(12, 'U') + "CC", "CCDN"}},
    {"web and mail addresses split by a comma", {"www.example.org,mailto:x@y.z"},
     {std::string(15, 'U') + "D" + std::string(12, 'U')}},
    {"quote after a line comment does not carry over", {R"(// "open)", "1"}, {"CCCCCCCC", "N"}},
};

class ScannerCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScannerCases, ColoursEachCharacter)
{
    const Case& c = GetParam();
    const LogScanner scanner;
    ScanState st;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const QString line = QString::fromUtf8(c.lines[i]);
        QList<LogPiece> pieces;
        // Kept so the state-only pass below starts from the same state the full scan started from,
        // since st is overwritten by the scan's result.
        const ScanState before = st;
        st = scanner.scanLine(line, st, &pieces);
        EXPECT_EQ(render(line, pieces), c.styles[i]) << "line " << i << ": " << c.lines[i];
        // endState must reach the same state as scanLine without producing pieces; the two passes
        // are compared on every line of every case.
        EXPECT_EQ(scanner.endState(line, before), st) << "state-only pass differs on line " << i;
    }
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'; "marker after #" gives "marker_after__".
INSTANTIATE_TEST_SUITE_P(Log, ScannerCases, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(uchar(ch)) ? ch : '_';
    return n;
});

TEST(Scanner, StateOnlyPassAgreesWithFullScanOnRandomLines)
{
    // Lines built from the characters that matter to the state, in random order.
    const QString alphabet = QStringLiteral("\"{}/ ,'#x1.-http://www.é:");
    const LogScanner scanner;
    quint32 seed = 12345;
    // A fixed-seed linear congruential generator keeps every run on the same lines; the shift
    // drops the low 16 bits, which cycle quickly in such a generator.
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Both states are carried through all 20000 lines, so a difference that only shows once a
    // quote or comment is left open across lines is still reached.
    ScanState full, fast;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        const int len = int(rnd() % 24);
        for (int k = 0; k < len; ++k) {
            if (rnd() % 9 == 0) line += QStringLiteral("http://");
            else line += alphabet[int(rnd() % alphabet.size())];
        }
        QList<LogPiece> pieces;
        full = scanner.scanLine(line, full, &pieces);
        fast = scanner.endState(line, fast);
        ASSERT_EQ(full, fast) << qPrintable(line);
        // rfind('!', 0) is 0 only when the rendering starts with '!', that is when the pieces
        // failed to tile the line; a line of length 0 renders as empty and passes.
        ASSERT_NE(render(line, pieces).rfind('!', 0), 0u) << qPrintable(line);
    }
}

TEST(Scanner, StopAfterKeepsTheVisiblePrefixExact)
{
    // One line holding a marker, quoted text, a date, a url, hash signs and a block comment, so
    // the stop points fall in different kinds of run.
    const QString line = QStringLiteral(R"([LOGON] Server="DC1" 12-05-14 http://x.y ### {c})");
    const LogScanner scanner;
    QList<LogPiece> all;
    scanner.scanLine(line, {}, &all);
    const std::string whole = render(line, all);
    for (qsizetype stop = 0; stop < line.size(); ++stop) {
        QList<LogPiece> part;
        // With a stop offset the scanner may end early, but it has to cover at least the character
        // at stop, and what it does produce must match the full scan letter for letter.
        scanner.scanLine(line, {}, &part, stop);
        std::string prefix;
        for (const LogPiece& p : part) prefix.append(size_t(p.length), letter(p.style));
        ASSERT_GT(prefix.size(), size_t(stop));
        EXPECT_EQ(prefix, whole.substr(0, prefix.size())) << "stop " << stop;

        // Only the window [keepFrom, stop] is asked for: pieces left of it are dropped.
        QList<LogPiece> window;
        // keepFrom is stop / 2: for stop 10 it is 5, and the first piece returned must start at or
        // before offset 5 and reach past it.
        scanner.scanLine(line, {}, &window, stop, stop / 2);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_LE(window.first().offset, stop / 2);
        ASSERT_GT(window.first().offset + window.first().length, stop / 2);
        std::string shown;
        for (const LogPiece& p : window) shown.append(size_t(p.length), letter(p.style));
        // The kept pieces are compared with the full rendering from the first piece's offset on,
        // so dropping the left part must not shift or change the rest.
        EXPECT_EQ(shown, whole.substr(size_t(window.first().offset), shown.size())) << "window " << stop;
    }
    std::string streamed;
    // The callback form hands out pieces one by one in order; joined, they must equal the full
    // scan.
    scanner.scanLine(line, {}, [&](const LogPiece& p) { streamed.append(size_t(p.length), letter(p.style)); });
    EXPECT_EQ(streamed, whole);
}

TEST(Styler, CarriesTheRuleSet)
{
    const TAdvVeskLogMemoStyler s;
    EXPECT_EQ(s.Version, "1.0");
    EXPECT_EQ(s.Description, "LOG Files (LOG)");
    EXPECT_EQ(s.Filter, "LOG Files (*.log)|*.log");
    EXPECT_EQ(s.DefaultExtension, ".log");
    EXPECT_EQ(s.StylerName, "LOG Files");
    EXPECT_EQ(s.Extensions, "log");
    // Five rule groups, one for each of the group letters L, O, I, Q and S in letter().
    ASSERT_EQ(s.AllStyles.size(), 5);
    // The scanner is built from the styler, so format() below reads the colours and font styles
    // from its rule set.
    const LogScanner scanner(s);
    struct Want {
        quint8 style;
        QColor text, background;
        FontStyles font;
    };
    // Comment, number and url styles plus the five groups in order, each with the text colour,
    // background and font style that format() must return.
    const Want wants[] = {
        {LogStyle::Comment, QColor(0, 0, 128), Qt::white, {FontStyle::Italic}},
        {LogStyle::Number, Qt::black, Qt::white, {FontStyle::Bold}},
        {LogStyle::Url, QColor(0, 0, 255), Qt::white, {FontStyle::Underline}},
        {LogStyle::FirstGroup + 0, Qt::white, QColor(0, 128, 0), {FontStyle::Bold}},
        {LogStyle::FirstGroup + 1, Qt::white, QColor(255, 0, 0), {FontStyle::Bold}},
        {LogStyle::FirstGroup + 2, QColor(0, 0, 255), Qt::white, {FontStyle::Bold}},
        {LogStyle::FirstGroup + 3, QColor(0, 128, 0), Qt::white, {FontStyle::Italic}},
        {LogStyle::FirstGroup + 4, QColor(0, 128, 128), Qt::white, {FontStyle::Bold}},
    };
    for (const Want& w : wants) {
        const PieceFormat f = scanner.format(w.style);
        EXPECT_EQ(f.text, w.text) << int(w.style);
        EXPECT_EQ(f.background, w.background) << int(w.style);
        EXPECT_EQ(f.style, w.font) << int(w.style);
    }
}
}  // namespace
