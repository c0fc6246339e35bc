#pragma once
// Strings to numbers without an allocation per string: the strings sit end to end in one
// arena and the table is open addressing over their hashes. The session builder looks up
// names on the session lines of every log of a store; a node per name cost more than reading
// the line.
//
// Clearing is one increment: a slot of an older generation is empty. A reader of a whole
// store clears its tables once per log, and wiping their room each time cost more than the
// lookups.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace History {

// The room both tables below share: open addressing over a power of two of slots, at most
// three quarters used. A Slot has `value` (the number stored) and `generation`; slotHash
// gives a filled slot's hash again when the room grows.
template <class Slot, std::size_t (*slotHash)(const Slot&)>
class GenerationSlots {
public:
    // The value of the first filled slot from `hash` on that `matches`, or -1.
    template <class Matches>
    int find(std::size_t hash, Matches&& matches) const
    {
        if (slots_.empty())
            return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.generation != generation_)
                return -1;
            if (matches(s))
                return s.value;
        }
    }

    void insert(Slot slot)
    {
        if ((used_ + 1) * 4 > slots_.size() * 3)
            grow();
        slot.generation = generation_;
        place(slot);
        ++used_;
    }

    // False when there was nothing to clear.
    bool clear()
    {
        if (used_ == 0)
            return false;
        used_ = 0;
        // A table grown large for one log is not kept for the next ones.
        if (slots_.size() > kKeptSlots || ++generation_ == 0) {
            slots_.clear();
            generation_ = 1;
        }
        return true;
    }

private:
    static constexpr std::size_t kKeptSlots = 1 << 16;

    void place(const Slot& slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slotHash(slot) & mask;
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
    std::uint32_t generation_ = 1; // slots start at 0: empty
};

class FlatStringMap {
public:
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

    // The number stored for key, or -1.
    int find(std::string_view key, std::size_t hash) const
    {
        return slots_.find(hash, [&](const Slot& s) {
            return s.hash == hash && s.length == key.size() && arena_.compare(s.offset, s.length, key) == 0;
        });
    }

    // Stores value for key, which must not be there yet.
    void insert(std::string_view key, std::size_t hash, int value)
    {
        slots_.insert({hash, arena_.size(), key.size(), value, 0});
        arena_.append(key);
    }

    void clear()
    {
        if (slots_.clear())
            arena_.clear();
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
        int value = -1;
        std::uint32_t generation = 0; // the table's generation when it was filled
    };
    static std::size_t hashOfSlot(const Slot& s) { return s.hash; }

    GenerationSlots<Slot, &FlatStringMap::hashOfSlot> slots_;
    std::string arena_;
};

// Numbers to numbers, the same way: the session builder's pairs, keyed by the numbers of their
// two case-folded names.
class FlatNumberMap {
public:
    // The number stored for key, or -1.
    int find(std::uint64_t key) const
    {
        return slots_.find(spread(key), [&](const Slot& s) { return s.key == key; });
    }

    // Stores value for key, which must not be there yet.
    void insert(std::uint64_t key, int value) { slots_.insert({key, value, 0}); }

    void clear() { slots_.clear(); }

private:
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
    static std::size_t hashOfSlot(const Slot& s) { return spread(s.key); }

    GenerationSlots<Slot, &FlatNumberMap::hashOfSlot> slots_;
};

} // namespace History
