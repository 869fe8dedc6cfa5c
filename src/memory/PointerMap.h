#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace KRN {

// A hash map from non-null pointers to small values, open-addressed with
// linear probing in one array: an insert or a look-up touches one or two
// neighbouring slots and allocates nothing until the array grows. For the
// indexes a level load fills once per node (names, template links), where
// the list nodes of std::unordered_map cost an allocation and a cache miss
// each. Its order means nothing.
//
// How a key picks its first slot:
// - Spread: every bit of the address is mixed in; neighbouring keys land
//   anywhere.
// - Nearby: keys in one 128-byte block of memory land within eight slots of
//   each other, at their order in the block. For keys made one after another
//   in address order (a text chunk's names): their inserts and look-ups then
//   share cache lines of the array instead of missing once each. Keys closer
//   than 16 bytes share a first slot and lengthen the runs, so it suits keys
//   that are about that far apart or more.
enum class PointerHash { Spread, Nearby };

template <typename Key, typename Value, PointerHash Hash = PointerHash::Spread>
class PointerMap {
    static_assert(std::is_pointer_v<Key>, "keys are pointers");

public:
    PointerMap() = default;
    PointerMap(const PointerMap&) = delete;
    PointerMap& operator=(const PointerMap&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Null when the key is not in the map.
    Value* find(Key key)
    {
        if (!key || m_size == 0)
            return nullptr;
        Slot& slot = probe(key);
        return slot.key ? &slot.value : nullptr;
    }
    const Value* find(Key key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(Key key) const { return find(key) != nullptr; }

    // Starts fetching the slot where the key's probe begins: a caller that
    // knows a key early hides the cache miss of its later insert or find.
    // Inlined early on purpose: the compiler takes a function that only
    // prefetches for one without effects and drops the calls to it. The
    // address is reckoned as a number, as an empty map has no array: it then
    // prefetches near zero, which is harmless, as a prefetch never faults.
    [[gnu::always_inline]] void prefetch(Key key) const
    {
        const uintptr_t slot = reinterpret_cast<uintptr_t>(m_slots.get()) + homeOf(key) * sizeof(Slot);
        __builtin_prefetch(reinterpret_cast<const void*>(slot));
    }

    // Adds the pair unless the key is there already (its value stays);
    // false then, and for a null key.
    bool insert(Key key, Value value)
    {
        if (!key)
            return false;
        // At most half full, so that a probe for a missing key ends soon.
        if (2 * (m_size + 1) > m_capacity)
            rehash(m_capacity ? 2 * m_capacity : MinCapacity);
        Slot& slot = probe(key);
        if (slot.key)
            return false;
        slot.key = key;
        slot.value = std::move(value);
        ++m_size;
        return true;
    }

    // Room for n keys without growing.
    void reserve(size_t n)
    {
        size_t capacity = m_capacity ? m_capacity : MinCapacity;
        while (capacity < 2 * n)
            capacity *= 2;
        if (capacity > m_capacity)
            rehash(capacity);
    }

    bool erase(Key key)
    {
        if (!key || m_size == 0)
            return false;
        Slot* slot = &probe(key);
        if (!slot->key)
            return false;
        // Later keys of the same run move back into the hole, so that every
        // probe still reaches its key without crossing an empty slot.
        size_t hole = size_t(slot - m_slots.get());
        *slot = Slot{};
        --m_size;
        for (size_t i = next(hole); m_slots[i].key; i = next(i)) {
            const size_t home = homeOf(m_slots[i].key);
            // It stays when its home lies within (hole, i], cyclically.
            const bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!stays) {
                m_slots[hole] = std::move(m_slots[i]);
                m_slots[i] = Slot{};
                hole = i;
            }
        }
        return true;
    }

    // Keeps the array: the next level fills it again. This walk and the
    // next stop at the last key, so that a small level after a large one
    // does not pay for the array's size.
    void clear()
    {
        for (size_t i = 0, left = m_size; left > 0; ++i)
            if (m_slots[i].key) {
                m_slots[i] = Slot{};
                --left;
            }
        m_size = 0;
    }

    template <typename F>
    void forEach(F&& f) const
    {
        for (size_t i = 0, left = m_size; left > 0; ++i)
            if (m_slots[i].key) {
                f(m_slots[i].key, m_slots[i].value);
                --left;
            }
    }

private:
    struct Slot {
        Key key = nullptr;
        Value value{};
    };
    static constexpr size_t MinCapacity = 64;

    size_t next(size_t i) const { return (i + 1) & (m_capacity - 1); }

    // Fibonacci hashing: the product's top bits mix every bit of what is
    // hashed, the whole address or (Nearby) its 128-byte block, to which the
    // key's 16-byte step within the block is added.
    size_t homeOf(Key key) const
    {
        const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(key));
        if constexpr (Hash == PointerHash::Spread) {
            return size_t((address * 0x9e3779b97f4a7c15ull) >> m_dropBits);
        } else {
            const uint64_t mixed = (address >> 7) * 0x9e3779b97f4a7c15ull;
            return (size_t(mixed >> m_dropBits) + size_t((address >> 4) & 7)) & (m_capacity - 1);
        }
    }

    // The slot holding the key, or the empty slot where it would go.
    Slot& probe(Key key)
    {
        size_t i = homeOf(key);
        while (m_slots[i].key && m_slots[i].key != key)
            i = next(i);
        return m_slots[i];
    }

    void rehash(size_t capacity)
    {
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        const size_t oldCapacity = m_capacity;
        m_slots = std::make_unique<Slot[]>(capacity);
        m_capacity = capacity;
        unsigned shift = 0;
        while ((size_t(1) << shift) < capacity)
            ++shift;
        m_dropBits = 64 - shift;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key) {
                Slot& slot = probe(old[i].key);
                slot = std::move(old[i]);
            }
    }

    std::unique_ptr<Slot[]> m_slots;
    size_t m_capacity = 0; // a power of two
    // 64 less log2 of the capacity: the hash's top bits pick the slot. Less
    // than 64 also while the map is empty, so that homeOf stays defined.
    unsigned m_dropBits = 63;
    size_t m_size = 0;
};

} // namespace KRN
