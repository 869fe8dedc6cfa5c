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
template <typename Key, typename Value>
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

    // Keeps the array: the next level fills it again.
    void clear()
    {
        for (size_t i = 0; i < m_capacity; ++i)
            m_slots[i] = Slot{};
        m_size = 0;
    }

    template <typename F>
    void forEach(F&& f) const
    {
        for (size_t i = 0; i < m_capacity; ++i)
            if (m_slots[i].key)
                f(m_slots[i].key, m_slots[i].value);
    }

private:
    struct Slot {
        Key key = nullptr;
        Value value{};
    };
    static constexpr size_t MinCapacity = 64;

    size_t next(size_t i) const { return (i + 1) & (m_capacity - 1); }

    // Fibonacci hashing: the product's top bits mix every bit of the address.
    size_t homeOf(Key key) const
    {
        const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9e3779b97f4a7c15ull;
        return size_t(mixed >> (64 - m_shift));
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
        m_shift = 0;
        while ((size_t(1) << m_shift) < capacity)
            ++m_shift;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key) {
                Slot& slot = probe(old[i].key);
                slot = std::move(old[i]);
            }
    }

    std::unique_ptr<Slot[]> m_slots;
    size_t m_capacity = 0; // a power of two, 2^m_shift
    unsigned m_shift = 0;
    size_t m_size = 0;
};

} // namespace KRN
