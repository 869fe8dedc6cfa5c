#include "memory/ObjectPool.h"

#include "core/Fatal.h"

namespace KRN {

IdPool::~IdPool() { IdPool::cleanup(); }

void IdPool::freeArrays()
{
    delete[] m_ids;
    delete[] m_positions;
    m_ids = nullptr;
    m_positions = nullptr;
    m_size = 0;
    m_count = 0;
}

void IdPool::cleanup()
{
    if (m_size > 0)
        freeArrays();
}

void IdPool::init(unsigned int n)
{
    // A bare id pool may be re-initialised directly; do not leak the old arrays.
    freeArrays();
    if (n > PoolHandle::MaxSlots) {
        KRN_LOG("IdPool: size %u cut to %u, the most a 16-bit slot index can address", n, PoolHandle::MaxSlots);
        n = PoolHandle::MaxSlots;
    }
    if (n == 0)
        return;
    m_size = n;
    m_ids = new u32[n];
    m_positions = new u32[n];
    reset();
}

void IdPool::setSize(unsigned int n)
{
    cleanup();
    if (n > 0)
        init(n);
}

void IdPool::reset()
{
    for (u32 i = 0; i < m_size; ++i) {
        m_ids[i] = i;
        m_positions[i] = i;
    }
    m_count = 0;
}

u32 IdPool::fetchId()
{
    if (m_count >= m_size)
        KRN_FATAL("Pool is full (size: %d)!!! Make it bigger!!!", static_cast<int>(m_size));
    u32 id = m_ids[m_count];
    ++m_count;
    if (m_count > m_maxAllocations)
        m_maxAllocations = m_count;
    return id;
}

void IdPool::freeId(unsigned int id)
{
    // Releasing an id twice (or one never handed out) would hand one slot to
    // two objects later; refuse it instead of corrupting the free list.
    if (!isUsed(id)) {
        KRN_LOG("IdPool: id %u is not in use (size %u, count %u); not released", id, m_size, m_count);
        return;
    }
    --m_count;
    u32 p = m_positions[id];
    u32 last = m_ids[m_count];
    m_positions[id] = m_count;
    m_positions[last] = p;
    m_ids[p] = last;
    m_ids[m_count] = id;
}

} // namespace KRN
