/*
 * Finds a needle's bytes in a buffer, and counts or finds line breaks (CR, LF, CR LF) in raw
 * bytes, with a plain byte loop and, on x86, AVX2 and AVX-512 loops. The wide loops handle whole
 * 32- or 64-byte steps only and hand back where they stopped as a negative value, -(position + 1).
 * The public entry then finishes the rest with the byte loop, so each path gives the same answer.
 * ByteFinder keeps a lowered needle for case-insensitive search, and a per-position check confirms
 * each candidate the wide loops report.
 */
#include "viewer/ByteSearch.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_HAVE_WIDE_PATHS 1
#endif

namespace {
// ASCII only: bytes above 0x7F and non-letters are returned as they are.
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }
// Folds case by setting bit 5, so both 'A' and 'a' test as letters; '@' becomes '`' and fails.
inline bool isLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// `limit` is how far bytes may be read, so a CR at end - 1 can look at the byte after it. When end
// < limit, the loop runs to end and a CR just before end is decided by its follower. Otherwise the
// last byte is counted on its own. For "a\r" + "\nb" split at the CR, the first range counts 0 and
// the LF in the next range counts 1.
qint64 countBytewise(const char* p, const char* end, const char* limit)
{
    // An LF is a break; a CR is one unless an LF follows it (CR LF counts once).
    qint64 breaks = 0;
    const char* stop = end < limit ? end : end - 1;
    for (; p < stop; ++p) breaks += (p[0] == '\n') | ((p[0] == '\r') & (p[1] != '\n'));
    // A CR at the very last readable byte counts as a break: nothing is there to pair it with. The
    // p <= stop test skips this when the range was empty.
    if (stop < end && p <= stop) breaks += *stop == '\n' || *stop == '\r';
    return breaks;
}

qsizetype findBreakBytewise(const char* data, qsizetype from, qsizetype size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = from; i < size; ++i) {
        const unsigned char c = u[i];
        // The c <= '\r' test rules out most bytes with one comparison before the three exact
        // tests.
        if (c <= '\r' && (c == '\n' || c == '\r' || c == 0)) return i;
    }
    return size;
}

#ifdef VESK_HAVE_WIDE_PATHS
#define VESK_AVX2 __attribute__((target("avx2,popcnt,bmi")))
#define VESK_AVX512 __attribute__((target("avx512f,avx512bw,popcnt,bmi")))

// Where the needle's first and last bytes both stand (letters folded by setting bit 5, which
// only letters survive); the caller checks the whole needle there.
VESK_AVX2 qsizetype findAvx2(const char* data, qsizetype size, qsizetype i, qsizetype n, char first, char last,
                             bool fold, const ByteFinder& f, bool (*check)(const ByteFinder&, const char*))
{
    const __m256i firstWanted = _mm256_set1_epi8(first);
    const __m256i lastWanted = _mm256_set1_epi8(last);
    // The data is ORed with 0x20 only where the needle's byte is a letter. The needle is already
    // lower case, so 'E' in the data matches 'e'. Non-letters that change under the OR only give
    // extra candidates, and check() rejects those.
    const __m256i firstFold = _mm256_set1_epi8(fold && isLetter(first) ? 0x20 : 0);
    const __m256i lastFold = _mm256_set1_epi8(fold && isLetter(last) ? 0x20 : 0);
    // Both loads must stay inside size. The second starts at i + n - 1, so 32 bytes from there
    // need i + n - 1 + 32 <= size.
    for (; i + n - 1 + 32 <= size; i += 32) {
        const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)), firstFold);
        const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + n - 1)), lastFold);
        quint32 mask = quint32(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, firstWanted),
                                                                     _mm256_cmpeq_epi8(b, lastWanted))));
        while (mask) {
            const int bit = std::countr_zero(mask);
            if (check(f, data + i + bit)) return i + bit;
            mask &= mask - 1;
        }
    }
    return -(i + 1);  // not found before i: the caller goes on byte by byte from there
}

VESK_AVX512 qsizetype findAvx512(const char* data, qsizetype size, qsizetype i, qsizetype n, char first, char last,
                                 bool fold, const ByteFinder& f, bool (*check)(const ByteFinder&, const char*))
{
    const __m512i firstWanted = _mm512_set1_epi8(first);
    const __m512i lastWanted = _mm512_set1_epi8(last);
    const __m512i firstFold = _mm512_set1_epi8(fold && isLetter(first) ? 0x20 : 0);
    const __m512i lastFold = _mm512_set1_epi8(fold && isLetter(last) ? 0x20 : 0);
    for (; i + n - 1 + 64 <= size; i += 64) {
        const __m512i a = _mm512_or_si512(_mm512_loadu_si512(data + i), firstFold);
        const __m512i b = _mm512_or_si512(_mm512_loadu_si512(data + i + n - 1), lastFold);
        // A bit is set where the first byte matches at i + bit and the last byte matches at i +
        // bit + n - 1.
        quint64 mask = _mm512_cmpeq_epi8_mask(a, firstWanted) & _mm512_cmpeq_epi8_mask(b, lastWanted);
        while (mask) {
            const int bit = std::countr_zero(mask);
            if (check(f, data + i + bit)) return i + bit;
            mask &= mask - 1;
        }
    }
    return -(i + 1);
}

// Each step reads 33 bytes: here, and next for the byte after each. So the loop needs end - p >
// 32, and it leaves 1 to 32 bytes for countBytewise, which applies the limit rule at the end.
VESK_AVX2 qint64 countAvx2(const char* p, const char* end, const char* limit)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    qint64 breaks = 0;
    for (; end - p > 32; p += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i feeds = _mm256_cmpeq_epi8(here, lf);
        // A CR counts only when the next byte is not LF; the LF of a CR LF pair is counted by
        // itself.
        const __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(here, cr));
        breaks += std::popcount(quint32(_mm256_movemask_epi8(_mm256_or_si256(feeds, lone))));
    }
    return breaks + countBytewise(p, end, limit);
}

VESK_AVX512 qint64 countAvx512(const char* p, const char* end, const char* limit)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    qint64 breaks = 0;
    for (; end - p > 64; p += 64) {
        const __m512i here = _mm512_loadu_si512(p);
        const __m512i next = _mm512_loadu_si512(p + 1);
        const quint64 feeds = _mm512_cmpeq_epi8_mask(here, lf);
        const quint64 lone = _mm512_cmpeq_epi8_mask(here, cr) & ~_mm512_cmpeq_epi8_mask(next, lf);
        breaks += std::popcount(feeds | lone);
    }
    return breaks + countBytewise(p, end, limit);
}

// The first CR, LF or NUL in whole 32- or 64-byte steps from i, or -(where it stopped + 1): the
// caller looks at the rest byte by byte.
VESK_AVX2 qsizetype findBreakAvx2(const char* data, qsizetype i, qsizetype size)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i nul = _mm256_setzero_si256();
    for (; i + 32 <= size; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i hit =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)), _mm256_cmpeq_epi8(v, nul));
        const quint32 mask = quint32(_mm256_movemask_epi8(hit));
        if (mask) return i + std::countr_zero(mask);
    }
    return -(i + 1);
}

VESK_AVX512 qsizetype findBreakAvx512(const char* data, qsizetype i, qsizetype size)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    for (; i + 64 <= size; i += 64) {
        const __m512i v = _mm512_loadu_si512(data + i);
        const quint64 mask =
            _mm512_cmpeq_epi8_mask(v, lf) | _mm512_cmpeq_epi8_mask(v, cr) | _mm512_testn_epi8_mask(v, v);
        if (mask) return i + std::countr_zero(mask);
    }
    return -(i + 1);
}
#endif
}  // namespace

ByteFinder::ByteFinder(QByteArray needle, bool caseInsensitive, BytePath path)
    : needle_(caseInsensitive ? needle.toLower() : std::move(needle)),
      caseInsensitive_(caseInsensitive),
      path_(path)
{
    // Only paths this processor has, whatever was asked.
    bool ok = false;
    // A path this processor lacks falls back to Bytewise, so the wide functions never run without
    // their instructions.
    for (BytePath p : supportedBytePaths()) ok |= p == path_;
    if (!ok) path_ = BytePath::Bytewise;
}

bool ByteFinder::matchesAt(const char* at) const
{
    const qsizetype n = needle_.size();
    const char* w = needle_.constData();
    // In case-insensitive mode, only the data is lowered here, since the needle was lowered once
    // in the constructor.
    if (!caseInsensitive_) return std::memcmp(at, w, size_t(n)) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (lower(at[i]) != w[i]) return false;
    return true;
}

qsizetype ByteFinder::find(const char* data, qsizetype size, qsizetype from) const
{
    const qsizetype n = needle_.size();
    // An empty needle, a negative start, or too few bytes left to hold the needle all give -1, so
    // the loops below never read past size.
    if (n == 0 || from < 0 || size - from < n) return -1;
    const char first = needle_.front();
    const char last = needle_.back();
    qsizetype i = from;
#ifdef VESK_HAVE_WIDE_PATHS
    auto check = [](const ByteFinder& f, const char* at) { return f.matchesAt(at); };
    if (path_ != BytePath::Bytewise) {
        const qsizetype r = path_ == BytePath::Avx512
            ? findAvx512(data, size, i, n, first, last, caseInsensitive_, *this, check)
            : findAvx2(data, size, i, n, first, last, caseInsensitive_, *this, check);
        if (r >= 0) return r;
        // Decodes the stop position from the wide loop and goes on byte by byte from there.
        i = -r - 1;
    }
#endif
    if (caseInsensitive_) {
        for (; i + n <= size; ++i)
            if (lower(data[i]) == first && matchesAt(data + i)) return i;
        return -1;
    }
    for (; i + n <= size; ++i) {
        // Searches only the starts where the whole needle still fits: size - n + 1 - i positions.
        // When the first byte is found but the rest does not match, the loop's ++i moves just past
        // it.
        const void* p = std::memchr(data + i, first, size_t(size - n + 1 - i));
        if (!p) return -1;
        i = static_cast<const char*>(p) - data;
        if (matchesAt(data + i)) return i;
    }
    return -1;
}

qint64 CountLineBreaks(const char* begin, const char* end, const char* limit, BytePath path)
{
    // An empty or reversed range has no breaks, and countBytewise's end - 1 is never formed.
    if (end <= begin) return 0;
#ifdef VESK_HAVE_WIDE_PATHS
    switch (path) {
    case BytePath::Avx2: return countAvx2(begin, end, limit);
    case BytePath::Avx512: return countAvx512(begin, end, limit);
    case BytePath::Bytewise: break;
    }
#else
    (void)path;
#endif
    return countBytewise(begin, end, limit);
}

qsizetype FindLineBreak(const char* data, qsizetype from, qsizetype size, BytePath path)
{
    qsizetype i = from;
#ifdef VESK_HAVE_WIDE_PATHS
    if (path != BytePath::Bytewise) {
        const qsizetype r = path == BytePath::Avx512 ? findBreakAvx512(data, i, size) : findBreakAvx2(data, i, size);
        if (r >= 0) return r;
        i = -r - 1;
    }
#else
    (void)path;
#endif
    // Returns size when no CR, LF or NUL lies between i and size.
    return findBreakBytewise(data, i, size);
}
