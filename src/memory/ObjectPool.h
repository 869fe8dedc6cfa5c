#pragma once

#include "math/Types.h"
#include "memory/Poison.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace KRN {

// A 64-bit handle to a pooled object: slot index in bits 0-15, component type
// id in bits 16-31 (0 for nodes and tasks), generation in bits 32-63. The
// value 0 names nothing. Owners resolve a handle by comparing its generation
// with the one stored in the slot's object, so a handle kept past a release
// and reuse of the slot stops resolving.
class PoolHandle {
public:
    constexpr PoolHandle() = default;
    constexpr explicit PoolHandle(u64 value) : m_value(value) {}
    static constexpr PoolHandle make(u32 generation, u16 typeId, u16 index)
    {
        return PoolHandle((u64(generation) << 32) | (u64(typeId) << 16) | u64(index));
    }

    constexpr u64 value() const { return m_value; }
    constexpr u16 index() const { return u16(m_value & 0xffffu); }
    constexpr u16 typeId() const { return u16((m_value >> 16) & 0xffffu); }
    constexpr u32 generation() const { return u32(m_value >> 32); }
    constexpr bool isNull() const { return m_value == 0; }
    constexpr explicit operator bool() const { return m_value != 0; }

    // Keeps index and type id; a generation of 0 never resolves.
    constexpr void setGeneration(u32 generation)
    {
        m_value = (u64(generation) << 32) | (m_value & 0xffffffffu);
    }

    constexpr bool operator==(const PoolHandle& o) const { return m_value == o.m_value; }
    constexpr bool operator!=(const PoolHandle& o) const { return m_value != o.m_value; }
    constexpr bool operator<(const PoolHandle& o) const { return m_value < o.m_value; }

    static constexpr u32 MaxSlots = 65536;

private:
    u64 m_value = 0;
};

static_assert(sizeof(PoolHandle) == 8);

// The base part of every pooled object (node, component, task): its own handle.
class PooledObject {
public:
    PoolHandle handle;
};

// One per pool, held by the pool's owner. Each allocation takes the next
// value; 0 is skipped when the counter wraps so a live handle never has it.
class GenerationCounter {
public:
    u32 next()
    {
        if (++m_value == 0)
            m_value = 1;
        return m_value;
    }
    u32 current() const { return m_value; }
    void set(u32 value) { m_value = value; }

private:
    u32 m_value = 0;
};

// Constant-time id allocator. ids[0..count) are the ids in use, ids[count..size)
// the free ones in the order they will be handed out; positions[id] is where
// id sits in ids. The last released id is the first reused.
class IdPool {
public:
    IdPool() = default;
    IdPool(const IdPool&) = delete;
    IdPool& operator=(const IdPool&) = delete;

    virtual void cleanup();
    virtual ~IdPool();
    virtual void setSize(unsigned int n);

    void init(unsigned int n);
    // Every id free again, handed out from 0 on. A pool of objects empties
    // its elements with it and refuses (fatally) while any is in use: a slot
    // still held would be handed out again as fresh.
    virtual void reset();
    u32 fetchId();
    // Whether fetchId would hand out an id now rather than stop.
    bool canFetch() const;
    // How many ids fetchId would hand out now: the free ones, less those
    // released in the running pass.
    u32 room() const;
    void freeId(unsigned int id);

    // A pass over the objects in use (an update stage) runs between these
    // two calls; passes may nest. An id released during a pass is not handed
    // out again before the pass ends (a pool with no other free id is full):
    // an object may release itself and allocate another of its class inside
    // its own method, which must not rebuild the object whose method runs.
    // For the same reason its slot is poisoned only when the pass ends.
    void beginPass();
    void endPass();

    bool isUsed(unsigned int id) const { return id < m_size && m_positions[id] < m_count; }
    // The ids in use, count() of them, in iteration order.
    const u32* usedIds() const { return m_ids; }
    u32 size() const { return m_size; }
    u32 count() const { return m_count; }
    // Highest count seen since the pool was built; resizes and resets keep it.
    u32 maxAllocations() const { return m_maxAllocations; }
    // Ids handed out since the last reset are all below this.
    u32 handedOut() const { return m_handedOut; }
    u32 savedMaxAllocations() const { return m_savedMaxAllocations; }
    void setSavedMaxAllocations(u32 value) { m_savedMaxAllocations = value; }

    // What the pool holds, for its fatal errors (a static string).
    const char* name() const { return m_name; }
    void setName(const char* name) { m_name = name; }

protected:
    void freeArrays();
    void resetIds();
    // Where a pool of objects learns that a slot was taken or released; only
    // sanitizer builds call them (their elements' poisoning).
    virtual void slotTaken(u32) {}
    virtual void slotReleased(u32) {}
    [[noreturn]] void fatalInUse(const char* operation) const;

    u32* m_ids = nullptr;
    u32* m_positions = nullptr;
    // Per id, the pass in which it was last released (0: none).
    u32* m_releasedInPass = nullptr;
    u32 m_pass = 0;
    u32 m_passDepth = 0;
    u32 m_size = 0;
    u32 m_count = 0;
    u32 m_handedOut = 0;
    u32 m_maxAllocations = 0;
    u32 m_savedMaxAllocations = 0;
    const char* m_name = "pool";
    // Sanitizer builds: ids released during the running pass, poisoned at its end.
    std::vector<u32> m_releasedDuringPass;
};

namespace PoolDetail {
template <typename T>
inline constexpr bool isPooled = std::is_base_of_v<PooledObject, T>;
template <typename T>
inline constexpr bool isPooledPointer =
    std::is_pointer_v<T> && std::is_base_of_v<PooledObject, std::remove_cv_t<std::remove_pointer_t<T>>>;
} // namespace PoolDetail

// An IdPool with one element of T per id: element i is the object of id i.
// setSize builds all elements at once; resizing discards them, so owners
// resize only while nothing is in use. T is a pooled class (nodes,
// components) or a pointer to one (the task pool keeps heap tasks).
//
// In sanitizer builds the element of every free slot of a pooled class is
// poisoned: a pointer kept past the release of its object faults on its
// next use instead of reading the slot's next tenant or leftovers. (The
// objects of a pointer pool are heap blocks, which the sanitizer sees anyway.)
template <typename T>
class ObjectPool : public IdPool {
public:
    ObjectPool() = default;
    explicit ObjectPool(unsigned int n) { setSize(n); }
    ~ObjectPool() override { ObjectPool::cleanup(); }

    void cleanup() override
    {
        if (m_objects) {
            unpoisonSlots(0, m_built);
            delete[] m_objects;
            m_objects = nullptr;
            m_built = 0;
        }
        IdPool::cleanup();
    }

    void setSize(unsigned int n) override
    {
        IdPool::setSize(n);
        if (m_size > 0) {
            m_objects = new T[m_size]();
            m_built = m_size;
            poisonSlots(0, m_built);
        }
    }

    // As setSize while nothing is in use, but the elements already built
    // are kept when they are enough and not far too many: only those handed
    // out since the pool was last emptied are built again. A level load
    // empties every pool, and the last level used few of their slots.
    // Elements [0, returned value) were built anew.
    u32 recreate(unsigned int n)
    {
        if (n > PoolHandle::MaxSlots)
            n = PoolHandle::MaxSlots;
        if (n == 0 || n > m_built || m_built / 4 > n || m_count != 0) {
            setSize(n);
            return m_size;
        }
        const u32 used = m_handedOut;
        unpoisonSlots(0, used);
        for (u32 i = 0; i < used; ++i) {
            std::destroy_at(&m_objects[i]);
            std::construct_at(&m_objects[i]);
        }
        poisonSlots(0, used);
        if (n == m_size)
            resetIds();
        else
            IdPool::init(n); // every element is fresh: none counts as handed out
        return used;
    }

    // Empties the pool at its size; fatal while an object is in use.
    void reset() override
    {
        if (m_count != 0)
            fatalInUse("emptied");
        recreate(m_size);
    }

    // Elements built, poisoned ones past the size included.
    u32 built() const { return m_built; }

    // The PooledObject part of element i: the element itself, or for a
    // pointer pool the object the slot points at (null when empty).
    virtual PooledObject* getObjectBase(unsigned int i) const
    {
        if (i >= m_size)
            return nullptr;
        if constexpr (PoolDetail::isPooled<T>)
            return &m_objects[i];
        else if constexpr (PoolDetail::isPooledPointer<T>)
            return m_objects[i];
        else
            return nullptr;
    }

    T& operator[](unsigned int i) { return m_objects[i]; }
    const T& operator[](unsigned int i) const { return m_objects[i]; }
    T* objects() const { return m_objects; }

    // Takes the next free slot, puts a freshly built element in it and stamps
    // the element's handle with the owner's next generation. A slot not
    // handed out since the pool was built or emptied holds a freshly built
    // element already (setSize and recreate build them): a load hands out
    // thousands of those and need not build each twice.
    T* allocate(GenerationCounter& generations, u16 typeId = 0)
        requires PoolDetail::isPooled<T>
    {
        u32 generation = generations.next();
        const u32 fresh = m_handedOut;
        u32 id = fetchId();
        T* object = &m_objects[id];
        if (id < fresh) {
            std::destroy_at(object);
            std::construct_at(object);
        }
        object->handle = PoolHandle::make(generation, typeId, u16(id));
        return object;
    }

    // The element a handle names while its slot is in use and its generation
    // matches the element's own; null otherwise (null handle, index past the
    // size, free slot, stale generation).
    T* resolve(PoolHandle h) const
        requires PoolDetail::isPooled<T>
    {
        const u32 i = h.index();
        if (h.generation() == 0 || !isUsed(i) || m_objects[i].handle.generation() != h.generation())
            return nullptr;
        return &m_objects[i];
    }
    std::remove_pointer_t<T>* resolve(PoolHandle h) const
        requires PoolDetail::isPooledPointer<T>
    {
        const PooledObject* base = getObjectBase(h.index());
        if (h.generation() == 0 || !base || base->handle.generation() != h.generation())
            return nullptr;
        return m_objects[h.index()];
    }

    // Pointers to the elements in use, in iteration order; count gets their
    // number. Null when none is in use.
    std::unique_ptr<T*[]> getActiveElementArray(unsigned int* count) const
    {
        if (count)
            *count = m_count;
        if (m_count == 0)
            return nullptr;
        std::unique_ptr<T*[]> out(new T*[m_count]);
        for (u32 k = 0; k < m_count; ++k)
            out[k] = &m_objects[m_ids[k]];
        return out;
    }

    void getActiveElementArray(std::vector<T*>& out) const
    {
        out.reserve(out.size() + m_count);
        for (u32 k = 0; k < m_count; ++k)
            out.push_back(&m_objects[m_ids[k]]);
    }

    // Whether free elements are poisoned in this build.
    static constexpr bool poisonsFreeSlots = Poison::enabled && PoolDetail::isPooled<T> &&
                                             alignof(T) >= Poison::Granule && sizeof(T) % Poison::Granule == 0;

protected:
    void slotTaken(u32 id) override { unpoisonSlots(id, id + 1); }
    void slotReleased(u32 id) override { poisonSlots(id, id + 1); }

private:
    // Sizing goes through setSize so the elements follow the ids, and
    // emptying through recreate: allocate counts the slots at and above the
    // handed-out mark as freshly built.
    using IdPool::init;

    void poisonSlots([[maybe_unused]] u32 from, [[maybe_unused]] u32 to)
    {
        if constexpr (poisonsFreeSlots)
            if (to > from)
                Poison::poison(&m_objects[from], size_t(to - from) * sizeof(T));
    }
    void unpoisonSlots([[maybe_unused]] u32 from, [[maybe_unused]] u32 to)
    {
        if constexpr (poisonsFreeSlots)
            if (to > from)
                Poison::unpoison(&m_objects[from], size_t(to - from) * sizeof(T));
    }

    T* m_objects = nullptr;
    u32 m_built = 0;
};

} // namespace KRN

template <>
struct std::hash<KRN::PoolHandle> {
    size_t operator()(const KRN::PoolHandle& h) const noexcept { return std::hash<u64>()(h.value()); }
};
