/*
 * Builds line starts and end states for a byte range of a log quickly. Bytes are classified into
 * 64-bit masks: line feeds, CRs, NULs, a quote, "hard" bytes and a two-byte comment start. Only
 * lines that hold a hard byte go through the full LogScanner. ByteRules::of derives the hard bytes
 * from the scanner's styler, and decides whether a lone quote can be tracked by parity alone.
 * ByteLinePass takes bytes through feed in pieces, classifies them with AVX-512, AVX2 or a lookup
 * table, finds line ends from the masks, and pushes each line's start and packed end state into
 * its run.
 */
#include "viewer/LogByteIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_HAVE_AVX2_PATH 1
#endif

namespace {
using Masks = ByteLinePass::Masks;
// Bytes classified per step; the masks of one piece stay in the first-level cache.
constexpr qsizetype PieceBytes = 16 << 10;

// Odd number of bits; compiles to a few instructions where a bit count would be a call.
inline int parity(quint64 x) { return __builtin_parityll(x); }

// The characters accepted as the lone quote tracked by parity in ByteRules::of.
bool separator(char16_t c) { return c == u' ' || c == u'"' || c == u'\'' || c == u','; }

// One bit per byte class, for the byte-at-a-time classification of short tails.
enum : quint8 { Lf = 1, Cr = 2, Nul = 4, Quote = 8, Hard = 16, P0 = 32, P1 = 64 };

// Bytes 0x80 to 0xFF are always hard, which matches the sign-bit test of the wide classifiers. The
// quote and pair bits are set only when the rules enable them.
std::array<quint8, 256> classTable(const ByteRules& r)
{
    std::array<quint8, 256> t{};
    t['\n'] |= Lf;
    t['\r'] |= Cr;
    t[0] |= Nul;
    if (r.hasQuote) t[r.quote] |= Quote;
    for (int i = 0; i < r.hardCount; ++i) t[r.hard[i]] |= Hard;
    for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] |= Hard;
    if (r.hasPair) {
        t[r.pair[0]] |= P0;
        t[r.pair[1]] |= P1;
    }
    return t;
}

// ORs class bits at bit index bit0 + i. Example: bit0 = 128 and i = 5 set bit 5 of words[2]. The
// words must already be cleared and must reach bit bit0 + count - 1.
void classifyBytes(const std::array<quint8, 256>& table, const unsigned char* p, qsizetype count,
                   qsizetype bit0, Masks* words)
{
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 k = table[p[i]];
        if (!k) continue;
        const qsizetype b = bit0 + i;
        Masks& m = words[b >> 6];
        const quint64 bit = quint64(1) << (b & 63);
        if (k & Lf) m.lf |= bit;
        if (k & Cr) m.cr |= bit;
        if (k & Nul) m.nul |= bit;
        if (k & Quote) m.quote |= bit;
        if (k & Hard) m.hard |= bit;
        if (k & P0) m.p0 |= bit;
        if (k & P1) m.p1 |= bit;
    }
}

#ifdef VESK_HAVE_AVX2_PATH
#define VESK_AVX2 __attribute__((target("avx2")))

// One bit per byte from each byte's top bit: the first 32 bytes fill the low half, the next 32 the
// high half.
VESK_AVX2 inline quint64 bits64(__m256i lo, __m256i hi)
{
    return quint64(quint32(_mm256_movemask_epi8(lo))) | quint64(quint32(_mm256_movemask_epi8(hi))) << 32;
}

VESK_AVX2 inline quint64 equal64(__m256i a, __m256i b, __m256i v)
{
    return bits64(_mm256_cmpeq_epi8(a, v), _mm256_cmpeq_epi8(b, v));
}

// Classifies only whole 64-byte words, overwriting each Masks. A partial tail is left to
// classifyBytes.
VESK_AVX2 void classifyAvx2(const ByteRules& r, const unsigned char* p, qsizetype words, Masks* out)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i quote = _mm256_set1_epi8(char(r.quote));
    const __m256i p0 = _mm256_set1_epi8(char(r.pair[0]));
    const __m256i p1 = _mm256_set1_epi8(char(r.pair[1]));
    __m256i hard[ByteRules::MaxHard];
    // Slots past hardCount repeat the last hard byte. Only the first hardCount slots are compared.
    for (int i = 0; i < ByteRules::MaxHard; ++i) hard[i] = _mm256_set1_epi8(char(r.hard[std::min(i, r.hardCount - 1)]));
    const quint64 quoteOn = r.hasQuote ? ~quint64(0) : 0;
    const quint64 pairOn = r.hasPair ? ~quint64(0) : 0;
    const bool samePair = r.pair[0] == r.pair[1];
    for (qsizetype w = 0; w < words; ++w) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * w));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * w + 32));
        Masks& m = out[w];
        m.lf = equal64(a, b, lf);
        m.cr = equal64(a, b, cr);
        m.nul = equal64(a, b, nul);
        m.quote = equal64(a, b, quote) & quoteOn;
        // The sign bit already marks the bytes over 0x7F.
        __m256i ha = a, hb = b;
        // Each equal compare ORs 0xFF into matching bytes, so the top bit ends up set for hard
        // bytes as well as high ones.
        for (int i = 0; i < r.hardCount; ++i) {
            ha = _mm256_or_si256(ha, _mm256_cmpeq_epi8(a, hard[i]));
            hb = _mm256_or_si256(hb, _mm256_cmpeq_epi8(b, hard[i]));
        }
        m.hard = bits64(ha, hb);
        m.p0 = equal64(a, b, p0) & pairOn;
        // When both pair bytes are equal, p1 reuses the p0 mask.
        m.p1 = samePair ? m.p0 : equal64(a, b, p1) & pairOn;
    }
}

#define VESK_AVX512 __attribute__((target("avx512f,avx512bw")))

VESK_AVX512 void classifyAvx512(const ByteRules& r, const unsigned char* p, qsizetype words, Masks* out)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i nul = _mm512_setzero_si512();
    const __m512i quote = _mm512_set1_epi8(char(r.quote));
    const __m512i p0 = _mm512_set1_epi8(char(r.pair[0]));
    const __m512i p1 = _mm512_set1_epi8(char(r.pair[1]));
    __m512i hard[ByteRules::MaxHard];
    for (int i = 0; i < ByteRules::MaxHard; ++i) hard[i] = _mm512_set1_epi8(char(r.hard[std::min(i, r.hardCount - 1)]));
    const quint64 quoteOn = r.hasQuote ? ~quint64(0) : 0;
    const quint64 pairOn = r.hasPair ? ~quint64(0) : 0;
    const bool samePair = r.pair[0] == r.pair[1];
    for (qsizetype w = 0; w < words; ++w) {
        const __m512i a = _mm512_loadu_si512(p + 64 * w);
        Masks& m = out[w];
        m.lf = _mm512_cmpeq_epi8_mask(a, lf);
        m.cr = _mm512_cmpeq_epi8_mask(a, cr);
        m.nul = _mm512_cmpeq_epi8_mask(a, nul);
        m.quote = _mm512_cmpeq_epi8_mask(a, quote) & quoteOn;
        quint64 h = _mm512_movepi8_mask(a);  // bytes over 0x7F
        for (int i = 0; i < r.hardCount; ++i) h |= _mm512_cmpeq_epi8_mask(a, hard[i]);
        m.hard = h;
        m.p0 = _mm512_cmpeq_epi8_mask(a, p0) & pairOn;
        m.p1 = samePair ? m.p0 : _mm512_cmpeq_epi8_mask(a, p1) & pairOn;
    }
}

#endif

using Classify = void (*)(const ByteRules&, const unsigned char*, qsizetype, Masks*);

// Needs both the build, since the wide paths exist only on x86, and the running CPU.
bool supported(BytePath path)
{
    switch (path) {
    case BytePath::Bytewise: return true;
#ifdef VESK_HAVE_AVX2_PATH
    case BytePath::Avx2: return __builtin_cpu_supports("avx2");
    case BytePath::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    case BytePath::Avx2:
    case BytePath::Avx512: return false;
#endif
    }
    return false;
}

BytePath widestSupported()
{
    return supported(BytePath::Avx512) ? BytePath::Avx512 : supported(BytePath::Avx2) ? BytePath::Avx2 : BytePath::Bytewise;
}

// A troubleshooting switch as well as the tests' way in: a wide path that misbehaves on some
// processor can be turned off without a new build.
BytePath pathFromEnvironment()
{
    // An unknown name, or one the CPU cannot run, falls back to the widest supported path.
    const char* v = std::getenv("VESK_BYTE_PATH");
    if (!v) return widestSupported();
    const std::string_view name(v);
    for (BytePath p : {BytePath::Bytewise, BytePath::Avx2, BytePath::Avx512})
        if (name == bytePathName(p)) return supported(p) ? p : widestSupported();
    return widestSupported();
}

std::atomic<BytePath>& chosenPath()
{
    // Set once, on first use, from the environment. Later changes come only through useBytePath.
    static std::atomic<BytePath> path{pathFromEnvironment()};
    return path;
}

// Null for the byte-at-a-time path.
Classify classifierFor(BytePath path)
{
    switch (path) {
    case BytePath::Bytewise: break;
#ifdef VESK_HAVE_AVX2_PATH
    case BytePath::Avx2: return classifyAvx2;
    case BytePath::Avx512: return classifyAvx512;
#else
    case BytePath::Avx2:
    case BytePath::Avx512: break;
#endif
    }
    return nullptr;
}
}  // namespace

std::vector<BytePath> supportedBytePaths()
{
    std::vector<BytePath> paths;
    for (BytePath p : {BytePath::Bytewise, BytePath::Avx2, BytePath::Avx512})
        if (supported(p)) paths.push_back(p);
    return paths;
}

// Relaxed ordering is enough because only the value matters. A ByteLinePass reads it once, in its
// constructor, so a change affects only passes built afterwards.
BytePath activeBytePath() { return chosenPath().load(std::memory_order_relaxed); }

// A request the CPU cannot run becomes the widest supported path instead.
void useBytePath(BytePath path) { chosenPath().store(supported(path) ? path : widestSupported(), std::memory_order_relaxed); }

const char* bytePathName(BytePath path)
{
    switch (path) {
    case BytePath::Bytewise: return "bytewise";
    case BytePath::Avx2: return "avx2";
    case BytePath::Avx512: return "avx512";
    }
    return "?";
}

// usable stays false for two-byte encodings, and also when more than MaxHard distinct hard bytes
// result.
ByteRules ByteRules::of(const LogScanner& scanner, LogEncoding encoding)
{
    ByteRules r;
    if (codeUnitBytes(encoding) != 1) return r;
    const TAdvVeskLogMemoStyler& s = scanner.styler();
    // Tab is always hard: the decoder widens each tab to four spaces, so only a full scan measures
    // such a line's length correctly.
    std::vector<unsigned char> hard{'\t'};
    // A delimiter that starts with a character over 0x7F can only stand in a line that has
    // such bytes, and those lines are scanned in full anyway.
    auto ascii = [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; };
    auto addHard = [&](QChar c) {
        if (ascii(c)) hard.push_back(uchar(c.unicode()));
    };
    // Only the first character of each comment delimiter is marked. A line without that character
    // can neither open nor close a block comment.
    if (!s.MultiCommentLeft.isEmpty()) addHard(s.MultiCommentLeft[0]);
    if (!s.MultiCommentRight.isEmpty()) addHard(s.MultiCommentRight[0]);
    if (s.LineComment.size() == 1) {
        addHard(s.LineComment[0]);
    } else if (s.LineComment.size() >= 2 && ascii(s.LineComment[0]) && ascii(s.LineComment[1])) {
        r.hasPair = true;
        r.pair[0] = uchar(s.LineComment[0].unicode());
        r.pair[1] = uchar(s.LineComment[1].unicode());
    }
    // One quoted-text group whose quote both opens and closes it, a separator, listed by no
    // symbol group: a line that holds nothing else of note flips the state once per quote.
    std::vector<qsizetype> brackets;
    for (qsizetype gi = 0; gi < s.AllStyles.size(); ++gi)
        if (s.AllStyles[gi].StyleType == stBracket && !s.AllStyles[gi].BracketStart.isNull()) brackets.push_back(gi);
    QString symbols;
    for (const StyleGroup& g : s.AllStyles)
        if (g.StyleType == stSymbol) symbols += g.Symbols;
    if (brackets.size() == 1) {
        const StyleGroup& g = s.AllStyles[brackets[0]];
        const QChar q = g.BracketStart;
        if (q == g.BracketEnd && ascii(q) && separator(q.unicode()) && !symbols.contains(q)) {
            r.hasQuote = true;
            r.quote = uchar(q.unicode());
            r.quoteGroup = qint8(brackets[0]);
        }
    }
    // Without the parity shortcut, every bracket delimiter is a plain hard byte.
    if (!r.hasQuote) {
        for (qsizetype gi : brackets) {
            addHard(s.AllStyles[gi].BracketStart);
            addHard(s.AllStyles[gi].BracketEnd);
        }
    }
    std::sort(hard.begin(), hard.end());
    hard.erase(std::unique(hard.begin(), hard.end()), hard.end());
    if (r.hasQuote
        && (std::find(hard.begin(), hard.end(), r.quote) != hard.end()
            || (r.hasPair && (r.pair[0] == r.quote || r.pair[1] == r.quote)))) {
        // The quote doubles as another delimiter: lines with it get the full scan.
        r.hasQuote = false;
        hard.push_back(r.quote);
        // The quote is dropped from parity tracking, so every closing bracket becomes hard as
        // well.
        for (qsizetype gi : brackets) addHard(s.AllStyles[gi].BracketEnd);
        std::sort(hard.begin(), hard.end());
        hard.erase(std::unique(hard.begin(), hard.end()), hard.end());
    }
    // Too many bytes to compare per word in the wide classifiers: the rules are returned unusable.
    if (qsizetype(hard.size()) > MaxHard) return r;
    r.hardCount = int(hard.size());
    std::copy(hard.begin(), hard.end(), r.hard);
    r.usable = true;
    return r;
}

// Lines are read from first. stopAt_ is set to ownedEnd only when data goes on past it, so lines
// starting there are left to the next range. MidLine skips the partial first line, and AfterCr
// drops an LF at first.
ByteLinePass::ByteLinePass(const LogScanner& scanner, const ByteRules& rules, LogEncoding encoding, qint64 first,
                           ScanState state, LineBegin begin, qint64 ownedEnd, qint64 dataEnd)
    : scanner_(scanner),
      rules_(rules),
      decoder_(encoding),
      state_(state),
      next_(first),
      lineStart_(first),
      ownedEnd_(ownedEnd),
      dataEnd_(dataEnd),
      skipping_(begin == LineBegin::MidLine),
      afterCr_(begin == LineBegin::AfterCr),
      textEnd_(first),
      stopAt_(ownedEnd < dataEnd ? ownedEnd : std::numeric_limits<qint64>::max()),
      packed_(state.pack()),
      table_(classTable(rules)),
      classify_(classifierFor(activeBytePath()))
{
    // Lines of a few dozen bytes, as logs have.
    run_.reserve(qsizetype(std::clamp<qint64>((std::min(ownedEnd, dataEnd) - first) / 64, 0, 1 << 20)));
}

void ByteLinePass::feed(const char* data, qsizetype n, int lookahead)
{
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype at = 0; at < n && !done_;) {
        const qsizetype piece = std::min(PieceBytes, n - at);
        // Each piece's lookahead is the first byte of the next piece, so a CR LF or pair split
        // between pieces is still judged. The last piece gets the caller's lookahead, where a
        // negative value means none.
        feedPiece(d + at, piece, at + piece < n ? int(d[at + piece]) : lookahead);
        at += piece;
    }
}

// Lines holding a hard byte are scanned in full. Other lines keep the state, except that an odd
// quote count toggles the quote group outside block comments. Example: a line with two quotes has
// parity 0 and leaves the state unchanged.
void ByteLinePass::endLine(qint64 end, const unsigned char* d, qint64 base)
{
    const qint64 length = end - lineStart_;
    if (Q_UNLIKELY(hardSeen_)) {
        scanLine(end, d, base);
    } else {
        if (quotes_ && !state_.inBlockComment) {
            state_.bracketGroup = state_.bracketGroup >= 0 ? qint8(-1) : rules_.quoteGroup;
            packed_ = state_.pack();
        }
        longest_ = std::max(longest_, qsizetype(length));
    }
    run_.push(lineStart_, packed_);
    hardSeen_ = 0;
    quotes_ = 0;
}

// A line that began in an earlier piece is read from carry_, which first receives this piece's
// bytes up to end.
void ByteLinePass::scanLine(qint64 end, const unsigned char* d, qint64 base)
{
    const qint64 length = end - lineStart_;
    QByteArrayView bytes;
    if (lineStart_ >= base) {
        bytes = QByteArrayView(d + (lineStart_ - base), length);
    } else {
        if (end > base) carry_.append(reinterpret_cast<const char*>(d), end - base);
        bytes = QByteArrayView(carry_).first(length);
    }
    decoder_.decode(bytes, &text_);
    state_ = scanner_.endState(text_, state_);
    packed_ = state_.pack();
    longest_ = std::max(longest_, text_.size());
}

void ByteLinePass::feedPiece(const unsigned char* d, qsizetype n, int lookahead)
{
    if (done_ || n <= 0) return;
    const qint64 base = next_;
    next_ += n;
    // Example: n = 130 gives words = 3, full = 2 and a 2-byte tail.
    const qsizetype words = (n + 63) / 64;
    const qsizetype full = n / 64;
    // The wide classifiers write whole words over; the byte-at-a-time one ORs into every word,
    // so it needs them all cleared, as do the tail and the lookahead word.
    const Classifier wide = classify_;
    // The extra word takes the lookahead bit when n is a multiple of 64, and serves as the next
    // word (nx) for the last one.
    if (masks_.size() < size_t(words) + 1) masks_.resize(size_t(words) + 1);
    std::fill(masks_.begin() + (wide ? full : 0), masks_.begin() + words + 1, Masks{});
    const std::array<quint8, 256>& table = table_;
    if (wide) wide(rules_, d, full, masks_.data());
    else classifyBytes(table, d, full * 64, 0, masks_.data());
    classifyBytes(table, d + full * 64, n - full * 64, full * 64, masks_.data());
    if (lookahead >= 0) {
        const unsigned char la = uchar(lookahead);
        classifyBytes(table, &la, 1, n, masks_.data());
    }
    if (afterCr_) {
        afterCr_ = false;
        if (d[0] == '\n') {
            // The LF of a CR LF cut by where these bytes begin.
            masks_[0].lf &= ~quint64(1);
            lineStart_ = base + 1;
            if (lineStart_ >= stopAt_) {
                done_ = true;
                return;
            }
        }
    }

    quint64 from = ~quint64(0);  // bits of the word not yet counted into the line being read
    for (qsizetype w = 0; w < words; ++w) {
        const Masks& m = masks_[size_t(w)];
        const Masks& nx = masks_[size_t(w) + 1];
        const qsizetype bits = std::min<qsizetype>(64, n - 64 * w);
        // Masks off the bits beyond n in the last word.
        quint64 valid = bits == 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
        int nulBit = -1;
        // Bytes from the first NUL on are ignored.
        if (m.nul & valid) {
            nulBit = std::countr_zero(m.nul & valid);
            valid &= (quint64(1) << nulBit) - 1;
        }
        // A CR just before each byte, for the length of a CR LF break.
        const quint64 crBefore = m.cr << 1 | (w > 0 ? masks_[size_t(w) - 1].cr >> 63 : quint64(prevCr_));
        // Last byte of each break: every LF, and a CR that no LF follows.
        quint64 ends = (m.lf | (m.cr & ~((m.lf >> 1) | (nx.lf << 63)))) & valid;
        // Hard bits: any hard byte, plus a p0 whose following byte is p1.
        const quint64 hard = (m.hard | (m.p0 & ((m.p1 >> 1) | (nx.p1 << 63)))) & valid;
        const quint64 quote = m.quote & valid;
        while (ends) {
            const int i = std::countr_zero(ends);
            // Bits 0 to i. Example: i = 3 gives 0b1111.
            const quint64 upto = i == 63 ? ~quint64(0) : (quint64(2) << i) - 1;
            const qint64 at = base + 64 * w + i;
            // In a MidLine pass, the first break ends a line that began before first, so that line
            // is dropped.
            if (skipping_) {
                skipping_ = false;
                hardSeen_ = 0;
                quotes_ = 0;
            } else {
                // Only bytes from after the previous break up to this one count toward the line.
                hardSeen_ |= hard & upto & from;
                quotes_ ^= parity(quote & upto & from);
                // The line's end excludes its break. For a CR LF, crBefore at the LF's bit takes
                // the CR off too.
                endLine(at - qint64((m.lf & crBefore) >> i & 1), d, base);
            }
            lineStart_ = at + 1;
            from = ~upto;
            ends &= ends - 1;
            if (lineStart_ >= stopAt_) {
                done_ = true;
                return;
            }
        }
        // Bits after the word's last break carry into the line that the next word continues.
        if (!skipping_) {
            hardSeen_ |= hard & from;
            quotes_ ^= parity(quote & from);
        }
        from = ~quint64(0);
        if (nulBit >= 0) {
            const qint64 z = base + 64 * w + nulBit;
            // Text that ends right after a break adds no empty line.
            if (!skipping_ && z > lineStart_) endLine(z, d, base);
            textEnd_ = z;
            endedAtNul_ = reachedEnd_ = done_ = true;
            return;
        }
    }
    // Remembered for the crBefore of the next piece's first byte.
    prevCr_ = d[n - 1] == '\r';
    if (skipping_ && next_ >= stopAt_) {
        // No break in the whole range: the line over it belongs to a range before.
        done_ = true;
        return;
    }
    // Keeps the bytes of the unfinished line, so that scanLine can see the whole line when it ends
    // in a later piece.
    if (!skipping_ && lineStart_ < next_) {
        if (lineStart_ >= base) {
            carry_.clear();
            carry_.append(reinterpret_cast<const char*>(d) + (lineStart_ - base), next_ - lineStart_);
        } else {
            carry_.append(reinterpret_cast<const char*>(d), n);
        }
    } else {
        carry_.clear();
    }
}

void ByteLinePass::finish()
{
    if (done_) return;
    // A trailing line with no break is ended at next_. Passing carry_ with base lineStart_ makes
    // scanLine read carry_ as that line.
    done_ = reachedEnd_ = true;
    textEnd_ = next_;
    if (!skipping_ && next_ > lineStart_) {
        endLine(next_, reinterpret_cast<const unsigned char*>(carry_.constData()), lineStart_);
        lastLineOpen_ = true;
        lineStart_ = next_;
    }
    // Records whether the data stops right after a CR, so a following LF can be handled as part of
    // a CR LF.
    endsAfterCr_ = afterCr_ || (prevCr_ && !lastLineOpen_);
    carry_.clear();
}
