#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sessions {

// The logs each name was linked to since the last commit. A whole store links millions of
// times, so this is a table of its own. Each link is kept as it comes, with the name's number in
// a small table of the commit's names, and whenever many wait they are moved into lists per name
// in one counting pass. A list per name grown link by link cost a cache miss a link; all of a
// commit's links kept as they came, new memory (a page fault a page) at each commit.
class PendingLinks {
public:
    // held: links kept as they come before they are sorted in.
    explicit PendingLinks(std::size_t held = std::size_t(1) << 16) : held_(held) {}

    void add(qint64 name, qint64 log)
    {
        numbers_.push_back(numberOf(name));
        logs_.push_back(log);
        if (logs_.size() >= held_)
            sortIn();
    }

    // add(name, log) for each of the names. A name's place in the table is a cache miss, and a
    // log links hundreds of names: the places of the names a few ahead are fetched meanwhile.
    void addAll(const std::vector<qint64>& names, qint64 log)
    {
        while ((names_.size() + names.size() + 1) * 2 > slots_.size())
            grow(); // none while fetching ahead
        constexpr std::size_t kAhead = 8;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i + kAhead < names.size())
                __builtin_prefetch(&slots_[Home(names[i + kAhead]) & mask]);
            add(names[i], log);
        }
    }

    // Calls f(name, logs) for each name linked since the last clear(), by increasing name (so
    // that their rows go into the index in its order), with its logs in the order they were
    // linked; f may change the vector.
    template <class F>
    bool forEachName(F&& f)
    {
        sortIn();
        std::vector<std::uint32_t> order;
        for (std::uint32_t n = 0; n < names_.size(); ++n) {
            if (!lists_[n].empty())
                order.push_back(n);
        }
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return names_[a] < names_[b]; });
        for (const std::uint32_t n : order) {
            if (!f(names_[n], lists_[n]))
                return false;
        }
        return true;
    }

    // The names keep their numbers and their lists' room for the next commit's links: a name
    // links about as many logs in each commit of a build, so its list is not grown again. Past
    // kKeptNames, they are forgotten.
    void clear()
    {
        numbers_.clear();
        logs_.clear();
        if (names_.size() > kKeptNames) {
            std::fill(slots_.begin(), slots_.end(), Slot());
            names_.clear();
            counts_.clear();
            lists_.clear();
            return;
        }
        for (std::size_t n = 0; n < names_.size(); ++n)
            lists_[n].clear();
        std::fill(counts_.begin(), counts_.end(), 0);
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        qint64 name = 0;
        std::uint32_t number = kEmpty; // into names_
    };
    static constexpr std::size_t kKeptNames = std::size_t(1) << 18;

    // The links waiting, appended to their names' lists.
    void sortIn()
    {
        // Counted here, in one pass, rather than link by link among the look-ups.
        for (const std::uint32_t number : numbers_)
            ++counts_[number];
        start_.assign(names_.size() + 1, 0);
        for (std::size_t n = 0; n < names_.size(); ++n)
            start_[n + 1] = start_[n] + counts_[n];
        grouped_.resize(logs_.size());
        for (std::size_t i = 0; i < logs_.size(); ++i)
            grouped_[start_[numbers_[i]]++] = logs_[i];
        // start_[n] is now where name n's links end.
        for (std::size_t n = 0, from = 0; n < names_.size(); from = start_[n++]) {
            if (start_[n] > from)
                lists_[n].insert(lists_[n].end(), grouped_.begin() + std::ptrdiff_t(from), grouped_.begin() + std::ptrdiff_t(start_[n]));
        }
        std::fill(counts_.begin(), counts_.end(), 0);
        numbers_.clear();
        logs_.clear();
    }

    std::uint32_t numberOf(qint64 name)
    {
        if ((names_.size() + 1) * 2 > slots_.size())
            grow();
        Slot& slot = slotOf(name);
        if (slot.number == kEmpty) {
            slot = {name, std::uint32_t(names_.size())};
            names_.push_back(name);
            counts_.push_back(0);
            lists_.emplace_back();
        }
        return slot.number;
    }

    static std::size_t Home(qint64 name) { return std::size_t((quint64(name) * 0x9E3779B97F4A7C15ull) >> 20); }

    // The name's slot, or the empty one where it would go. A slot holds the name itself: one
    // look-up a link touches one place of the table.
    Slot& slotOf(qint64 name)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Home(name) & mask;
        while (slots_[i].number != kEmpty && slots_[i].name != name)
            i = (i + 1) & mask;
        return slots_[i];
    }

    void grow()
    {
        slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, Slot());
        for (std::size_t n = 0; n < names_.size(); ++n)
            slotOf(names_[n]) = {names_[n], std::uint32_t(n)};
    }

    std::size_t held_;
    std::vector<Slot> slots_;          // a power of two, at most half used
    std::vector<qint64> names_;        // this commit's, by number
    std::vector<std::size_t> counts_;  // links of each, waiting
    std::vector<std::uint32_t> numbers_; // each waiting link's name ...
    std::vector<qint64> logs_;           // ... and log, as they came
    std::vector<std::vector<qint64>> lists_; // each name's logs sorted in, by number
    std::vector<std::size_t> start_;     // room of sortIn()'s counting pass
    std::vector<qint64> grouped_;
};

} // namespace Sessions
