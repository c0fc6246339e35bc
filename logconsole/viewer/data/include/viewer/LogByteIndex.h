#pragma once
// Indexing a windows-1252 or UTF-8 log straight from its bytes, without decoding most lines.
// A line of plain ASCII without a tab decodes to the same characters, and its scanner state
// can only change where one of a handful of characters stands (comment and bracket-group
// delimiters). Lines holding none of them, or only the quote that opens and closes the one
// quoted-text group, get their end state from the number of quotes; any other line is decoded
// and scanned as the viewer does. Bytes are classified 64 at a time.

#include "viewer/LineTable.h"
#include "viewer/LogDecoding.h"
#include "viewer/LogScanner.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// How the byte pass classifies bytes: one at a time (the plain twin, and the only way off
// x86), or 64 at a time with AVX2 or AVX-512. Every path gives the same masks; tests and
// fuzzers run each one the processor has.
enum class BytePath { Bytewise, Avx2, Avx512 };

// The paths this build and processor can run, the plain one first.
std::vector<BytePath> supportedBytePaths();
// The path in use: the widest supported one, unless VESK_BYTE_PATH (bytewise, avx2, avx512)
// asks for another; a path the processor lacks falls back to the widest it has.
BytePath activeBytePath();
// Sets the path for every pass started from now on (tests, fuzzers); an unsupported path is
// taken as the widest supported one.
void useBytePath(BytePath path);
const char* bytePathName(BytePath path);

// What the byte pass needs of a scanner's rules.
struct ByteRules {
    static constexpr int MaxHard = 6;
    // The scanner's rules for a log in this encoding; usable is false when the byte pass does
    // not apply (UTF-16, or more delimiters than it looks for).
    static ByteRules of(const LogScanner& scanner, LogEncoding encoding);

    bool usable = false;
    bool hasQuote = false;       // a quote toggles the quoted-text group
    unsigned char quote = 0;
    qint8 quoteGroup = -1;
    bool hasPair = false;        // a two-character delimiter (the line comment) is looked for
    unsigned char pair[2] = {};
    int hardCount = 0;           // characters that send a line to the full scan (besides bytes over 0x7F)
    unsigned char hard[MaxHard] = {};
};

// Where the first bytes fed stand: at a line's start, just after a CR (a LF there ends that
// line's break), or inside a line, whose end the pass looks for before it counts lines.
enum class LineBegin { AtStart, AfterCr, MidLine };

// Fed block by block from `first` on. Finds the lines that start before `ownedEnd` and stops
// at the end of the last of them; `dataEnd` is where the bytes end.
class ByteLinePass {
public:
    ByteLinePass(const LogScanner& scanner, const ByteRules& rules, LogEncoding encoding, qint64 first,
                 ScanState state, LineBegin begin, qint64 ownedEnd, qint64 dataEnd);

    // lookahead: the byte after the block, or -1 when the block ends the bytes.
    void feed(const char* data, qsizetype n, int lookahead);
    // The bytes ended (at dataEnd or sooner, when the file shrank).
    void finish();
    bool done() const { return done_; }

    LineStarts& lines() { return run_; }
    ScanState state() const { return state_; }
    qsizetype longest() const { return longest_; }
    qint64 nextLineStart() const { return lineStart_; }
    qint64 fedUpTo() const { return next_; }
    bool reachedEnd() const { return reachedEnd_; }  // finish() ended it, or a NUL
    bool endedAtNul() const { return endedAtNul_; }
    qint64 textEnd() const { return textEnd_; }
    bool lastLineOpen() const { return lastLineOpen_; }
    bool endsAfterCr() const { return endsAfterCr_; }

    struct Masks {
        quint64 lf, cr, nul, quote, hard, p0, p1;
    };

private:
    void feedPiece(const unsigned char* d, qsizetype n, int lookahead);
    void endLine(qint64 end, const unsigned char* d, qint64 base);
    void scanLine(qint64 end, const unsigned char* d, qint64 base);

    const LogScanner& scanner_;
    ByteRules rules_;
    LineDecoder decoder_;
    ScanState state_;
    qint64 next_;
    qint64 lineStart_;
    qint64 ownedEnd_;
    qint64 dataEnd_;
    bool skipping_;          // inside the line before the first owned one
    bool afterCr_;           // a LF first ends the previous line's break
    bool prevCr_ = false;    // the last byte fed was a CR
    bool done_ = false;
    bool reachedEnd_ = false;
    bool endedAtNul_ = false;
    bool lastLineOpen_ = false;
    bool endsAfterCr_ = false;
    qint64 textEnd_;
    qint64 stopAt_;          // a line starting here or later is not ours
    quint8 packed_;          // state_, packed
    quint64 hardSeen_ = 0;   // the line being read holds a character that needs the full scan
    int quotes_ = 0;         // odd number of quotes in the line being read
    qsizetype longest_ = 0;
    LineStarts run_;
    QByteArray carry_;       // bytes of the line being read that came in earlier blocks
    QString text_;
    std::array<quint8, 256> table_;  // classes of each byte value, for short tails
    std::vector<Masks> masks_;
    // The path's classifier of whole 64-byte words; null: byte at a time.
    using Classifier = void (*)(const ByteRules&, const unsigned char*, qsizetype, Masks*);
    Classifier classify_;
};
