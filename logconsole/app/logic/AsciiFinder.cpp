#include "AsciiFinder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

inline bool IsLetter(char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

} // namespace

AsciiFinder::AsciiFinder(QByteArray needle) : needle_(needle.toLower()) {}

bool AsciiFinder::matchesAt(const char* at) const
{
    for (qsizetype i = 0; i < needle_.size(); ++i) {
        if (Lower(at[i]) != needle_[i])
            return false;
    }
    return true;
}

qsizetype AsciiFinder::find(const char* data, qsizetype size, qsizetype from) const
{
    const qsizetype n = needle_.size();
    if (n == 0 || size - from < n)
        return -1;
    const char first = needle_.front();
    const char last = needle_.back();
    qsizetype i = from;
#if defined(__SSE2__)
    // Candidates are where the first and the last byte both match (letters folded by
    // setting bit 5, which only letters survive): a whole match is checked only there.
    const __m128i firstWanted = _mm_set1_epi8(first);
    const __m128i lastWanted = _mm_set1_epi8(last);
    const __m128i firstFold = _mm_set1_epi8(IsLetter(first) ? 0x20 : 0);
    const __m128i lastFold = _mm_set1_epi8(IsLetter(last) ? 0x20 : 0);
    for (; i + n - 1 + 16 <= size; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), firstFold);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1)), lastFold);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firstWanted),
                                                                 _mm_cmpeq_epi8(b, lastWanted))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (matchesAt(data + i + bit))
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + n <= size; ++i) {
        if (Lower(data[i]) == first && matchesAt(data + i))
            return i;
    }
    return -1;
}

qint64 CountLineBreaks(const char* begin, const char* end, const char* limit)
{
    // An LF is a break; a CR is one unless an LF follows it (CR LF counts once).
    // Branch-free so that the compiler can count many bytes at a time.
    qint64 breaks = 0;
    const char* p = begin;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; end - p > 16; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i feeds = _mm_cmpeq_epi8(here, lineFeed);
        const __m128i loneReturns = _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(here, carriageReturn));
        breaks += __builtin_popcount(unsigned(_mm_movemask_epi8(_mm_or_si128(feeds, loneReturns))));
    }
#endif
    const char* stop = end < limit ? end : end - 1;
    for (; p < stop; ++p)
        breaks += (p[0] == '\n') | ((p[0] == '\r') & (p[1] != '\n'));
    if (stop < end && p <= stop)
        breaks += *stop == '\n' || *stop == '\r';
    return breaks;
}
