#pragma once
// Strings to numbers without an allocation per string: the strings sit end to end in one
// arena and the table is open addressing over their hashes. The session builder looks up
// names on the session lines of every log of a store; a node per name cost more than reading
// the line.
//
// Clearing is one increment: a slot of an older generation is empty. A reader of a whole
// store clears the table once per log, and wiping its room each time cost more than the
// lookups.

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
            if (s.generation != generation_)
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
        place({hash, arena_.size(), key.size(), value, generation_});
        arena_.append(key);
        ++used_;
    }

    void clear()
    {
        if (used_ == 0)
            return;
        arena_.clear();
        used_ = 0;
        // A table grown large for one log is not kept for the next ones.
        if (slots_.size() > kKeptSlots || ++generation_ == 0) {
            slots_.clear();
            generation_ = 1;
        }
    }

private:
    static constexpr std::size_t kKeptSlots = 1 << 16;

    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
        int value = -1;
        std::uint32_t generation = 0; // the table's generation when it was filled
    };

    void place(const Slot& slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].generation == generation_)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
        for (const Slot& s : old) {
            if (s.generation == generation_)
                place(s);
        }
    }

    std::vector<Slot> slots_; // a power of two, at most three quarters used
    std::string arena_;
    std::size_t used_ = 0;
    std::uint32_t generation_ = 1; // slots start at 0: empty
};

// Numbers to numbers, the same way: the session builder's pairs, keyed by the numbers of their
// two case-folded names.
class FlatNumberMap {
public:
    // The number stored for key, or -1.
    int find(std::uint64_t key) const
    {
        if (slots_.empty())
            return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = spread(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.generation != generation_)
                return -1;
            if (s.key == key)
                return s.value;
        }
    }

    // Stores value for key, which must not be there yet.
    void insert(std::uint64_t key, int value)
    {
        if ((used_ + 1) * 4 > slots_.size() * 3)
            grow();
        place({key, value, generation_});
        ++used_;
    }

    void clear()
    {
        if (used_ == 0)
            return;
        used_ = 0;
        if (slots_.size() > kKeptSlots || ++generation_ == 0) {
            slots_.clear();
            generation_ = 1;
        }
    }

private:
    static constexpr std::size_t kKeptSlots = 1 << 16;

    struct Slot {
        std::uint64_t key = 0;
        int value = -1;
        std::uint32_t generation = 0;
    };

    // Keys are two small numbers side by side, either of which may stay the same from one key
    // to the next: every bit of the key must reach the low bits the table uses (MurmurHash3's
    // last step).
    static std::size_t spread(std::uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        key *= 0xC4CEB9FE1A85EC53ull;
        key ^= key >> 33;
        return std::size_t(key);
    }

    void place(const Slot& slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = spread(slot.key) & mask;
        while (slots_[i].generation == generation_)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
        for (const Slot& s : old) {
            if (s.generation == generation_)
                place(s);
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::uint32_t generation_ = 1;
};

} // namespace History
