/*
 * Sorts tree texts by the locale's collation. CollationOrder builds one sort key per text,
 * splitting the work over two threads for large lists. It then stable-sorts index positions by
 * comparing those keys. SortByCollation rebuilds the list in that order.
 */
#include "CollationSort.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <thread>

namespace LogStore {

namespace {

// At exactly 20,000 texts, the new thread keys positions 10,000 to 19,999 while the calling thread
// keys 0 to 9,999; below that, one pass keys them all.
constexpr qsizetype kParallelKeysFrom = 20000;

} // namespace

QCollator TreeCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    return collator;
}

std::vector<int> CollationOrder(const QStringList& texts, const QCollator& collator)
{
    // Sort keys are most of the cost; large lists make them on two threads.
    std::vector<std::optional<QCollatorSortKey>> keys(std::size_t(texts.size()));
    const auto makeKeys = [&](qsizetype from, qsizetype to) {
        // A copy would share the underlying collator; each thread makes its own.
        QCollator own(collator.locale());
        own.setCaseSensitivity(collator.caseSensitivity());
        own.setNumericMode(collator.numericMode());
        own.setIgnorePunctuation(collator.ignorePunctuation());
        for (qsizetype i = from; i < to; ++i)
            keys[std::size_t(i)].emplace(own.sortKey(texts[i]));
    };
    // Each key slot is filled once, by exactly one of the two ranges, so the threads write
    // separate elements and need no lock; join comes before any key is read.
    const qsizetype half = texts.size() / 2;
    if (texts.size() >= kParallelKeysFrom) {
        std::thread other(makeKeys, half, texts.size());
        makeKeys(0, half);
        other.join();
    } else {
        makeKeys(0, texts.size());
    }
    std::vector<int> order(std::size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[std::size_t(a)]->compare(*keys[std::size_t(b)]) < 0; });
    return order;
}

void SortByCollation(QStringList& texts, const QCollator& collator)
{
    const std::vector<int> order = CollationOrder(texts, collator);
    QStringList sorted;
    sorted.reserve(texts.size());
    for (int i : order)
        sorted.append(texts[i]);
    texts = std::move(sorted);
}

} // namespace LogStore
