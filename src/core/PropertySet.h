#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace KRN {

class PropertyBase;

// A set of properties ordered by pointer, as std::set orders them, kept in
// one sorted array. A template link holds one, and a load makes a link for
// every object made from a template: the few properties an instance
// overrides fit in the set itself, without a heap block per property.
class PropertySet {
public:
    using value_type = PropertyBase*;
    using const_iterator = PropertyBase* const*;
    using iterator = const_iterator;
    using size_type = size_t;

    PropertySet() = default;
    PropertySet(std::initializer_list<PropertyBase*> properties)
    {
        for (PropertyBase* p : properties)
            insert(p);
    }
    PropertySet(const PropertySet& other) { assign(other); }
    PropertySet(PropertySet&& other) noexcept { take(other); }
    PropertySet& operator=(const PropertySet& other)
    {
        if (this != &other) {
            m_size = 0;
            assign(other);
        }
        return *this;
    }
    PropertySet& operator=(PropertySet&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~PropertySet() { release(); }

    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t count(PropertyBase* p) const { return find(p) != end() ? 1 : 0; }
    bool contains(PropertyBase* p) const { return count(p) != 0; }
    const_iterator find(PropertyBase* p) const
    {
        const_iterator at = lowerBound(p);
        return at != end() && *at == p ? at : end();
    }

    // True when the property was not in the set yet.
    bool insert(PropertyBase* p)
    {
        const size_t at = size_t(lowerBound(p) - data());
        if (at < m_size && data()[at] == p)
            return false;
        if (m_size == m_capacity)
            grow();
        PropertyBase** items = data();
        std::memmove(items + at + 1, items + at, (m_size - at) * sizeof(PropertyBase*));
        items[at] = p;
        ++m_size;
        return true;
    }
    // The number of properties taken out (0 or 1).
    size_t erase(PropertyBase* p)
    {
        const_iterator found = find(p);
        if (found == end())
            return 0;
        PropertyBase** items = data();
        const size_t at = size_t(found - items);
        std::memmove(items + at, items + at + 1, (m_size - at - 1) * sizeof(PropertyBase*));
        --m_size;
        return 1;
    }
    void clear() { m_size = 0; }

    friend bool operator==(const PropertySet& a, const PropertySet& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator!=(const PropertySet& a, const PropertySet& b) { return !(a == b); }

private:
    static constexpr uint32_t Inline = 5;

    PropertyBase** data() { return m_capacity > Inline ? m_heap : m_inline; }
    PropertyBase* const* data() const { return m_capacity > Inline ? m_heap : m_inline; }
    const_iterator lowerBound(PropertyBase* p) const
    {
        return std::lower_bound(begin(), end(), p, std::less<PropertyBase*>());
    }
    void grow()
    {
        const uint32_t capacity = m_capacity * 2;
        auto** items = new PropertyBase*[capacity];
        std::memcpy(items, data(), m_size * sizeof(PropertyBase*));
        release();
        m_heap = items;
        m_capacity = capacity;
    }
    // Leaves the set inline, its size as it was: the caller refills it.
    void release()
    {
        if (m_capacity > Inline)
            delete[] m_heap;
        m_capacity = Inline;
    }
    void assign(const PropertySet& other)
    {
        while (m_capacity < other.m_size)
            grow();
        std::memcpy(data(), other.data(), other.m_size * sizeof(PropertyBase*));
        m_size = other.m_size;
    }
    void take(PropertySet& other)
    {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        if (other.m_capacity > Inline)
            m_heap = other.m_heap;
        else
            std::memcpy(m_inline, other.m_inline, other.m_size * sizeof(PropertyBase*));
        other.m_size = 0;
        other.m_capacity = Inline;
    }

    uint32_t m_size = 0;
    uint32_t m_capacity = Inline;
    union {
        PropertyBase* m_inline[Inline];
        PropertyBase** m_heap;
    };
};

} // namespace KRN
