#pragma once
// Strings to numbers without an allocation per string: the strings sit end to end in one
// arena and the table is open addressing over their hashes. The session builder looks up a
// name and a user/computer pair on every session line; a log of a large store meets a new pair
// on almost every session, and a node per pair cost more than reading the line.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace History {

class FlatStringMap {
public:
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

    // The number stored for key, or -1.
    int find(std::string_view key, std::size_t hash) const
    {
        if (slots_.empty())
            return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.value < 0)
                return -1;
            if (s.hash == hash && s.length == key.size() && arena_.compare(s.offset, s.length, key) == 0)
                return s.value;
        }
    }

    // Stores value for key, which must not be there yet.
    void insert(std::string_view key, std::size_t hash, int value)
    {
        if ((used_ + 1) * 4 > slots_.size() * 3)
            grow();
        place({hash, arena_.size(), key.size(), value});
        arena_.append(key);
        ++used_;
    }

    // Keeps a small table's room: a reader of a whole store clears it once per log.
    void clear()
    {
        if (used_ == 0)
            return;
        if (slots_.size() <= 4096)
            std::fill(slots_.begin(), slots_.end(), Slot());
        else
            slots_.clear();
        arena_.clear();
        used_ = 0;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
        int value = -1; // -1: empty
    };

    void place(const Slot& slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].value >= 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
        for (const Slot& s : old) {
            if (s.value >= 0)
                place(s);
        }
    }

    std::vector<Slot> slots_; // a power of two, at most three quarters used
    std::string arena_;
    std::size_t used_ = 0;
};

} // namespace History
