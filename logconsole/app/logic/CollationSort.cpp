#include "CollationSort.h"

#include <algorithm>
#include <numeric>

namespace LogStore {

QCollator TreeCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    return collator;
}

std::vector<int> CollationOrder(const QStringList& texts, const QCollator& collator)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(std::size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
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
