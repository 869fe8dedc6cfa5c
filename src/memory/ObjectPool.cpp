#include "memory/ObjectPool.h"

#include "base/Fatal.h"

namespace KRN {

IdPool::~IdPool() { IdPool::cleanup(); }

void IdPool::freeArrays()
{
    delete[] m_ids;
    delete[] m_positions;
    delete[] m_releasedInPass;
    m_ids = nullptr;
    m_positions = nullptr;
    m_releasedInPass = nullptr;
    m_size = 0;
    m_count = 0;
    m_handedOut = 0;
    m_releasedDuringPass.clear();
}

void IdPool::cleanup()
{
    if (m_size > 0)
        freeArrays();
}

void IdPool::init(unsigned int n)
{
    // Ids in use would be handed out again as free, their objects still live.
    if (m_count != 0)
        fatalInUse("re-initialised");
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
    m_releasedInPass = new u32[n]();
    // New arrays: every place is filled.
    m_handedOut = n;
    resetIds();
}

void IdPool::setSize(unsigned int n)
{
    // An object pool would destroy its live objects behind their owners' backs.
    if (m_count != 0)
        fatalInUse("resized");
    cleanup();
    if (n > 0)
        init(n);
}

void IdPool::reset() { resetIds(); }

void IdPool::resetIds()
{
    // Ids never handed out still sit at their own place in both arrays.
    for (u32 i = 0; i < m_handedOut; ++i) {
        m_ids[i] = i;
        m_positions[i] = i;
    }
    m_count = 0;
    m_handedOut = 0;
}

u32 IdPool::fetchId()
{
    if (m_count >= m_size)
        KRN_FATAL("Pool is full (size: %d)!!! Make it bigger!!!", static_cast<int>(m_size));
    if (m_passDepth > 0 && m_releasedInPass[m_ids[m_count]] == m_pass) {
        // The first free ids were released in the running pass: hand out the
        // next one that was not; the released ones stay first in line, in
        // their order.
        u32 k = m_count + 1;
        while (k < m_size && m_releasedInPass[m_ids[k]] == m_pass)
            ++k;
        if (k == m_size)
            KRN_FATAL("Pool is full (size: %d): its free slots were released in the running update!!! Make it "
                      "bigger!!!",
                      static_cast<int>(m_size));
        const u32 other = m_ids[k];
        for (u32 j = k; j > m_count; --j) {
            m_ids[j] = m_ids[j - 1];
            m_positions[m_ids[j]] = j;
        }
        m_ids[m_count] = other;
        m_positions[other] = m_count;
    }
    u32 id = m_ids[m_count];
    ++m_count;
    // Free ids that were never handed out wait in increasing order behind
    // the released ones, so those handed out stay below the highest.
    if (id >= m_handedOut)
        m_handedOut = id + 1;
    if (m_count > m_maxAllocations)
        m_maxAllocations = m_count;
    if constexpr (Poison::enabled)
        slotTaken(id);
    return id;
}

bool IdPool::canFetch() const
{
    if (m_count >= m_size)
        return false;
    if (m_passDepth == 0)
        return true;
    for (u32 k = m_count; k < m_size; ++k)
        if (m_releasedInPass[m_ids[k]] != m_pass)
            return true;
    return false;
}

u32 IdPool::room() const
{
    if (m_passDepth == 0)
        return m_size - m_count;
    u32 n = 0;
    for (u32 k = m_count; k < m_size; ++k)
        if (m_releasedInPass[m_ids[k]] != m_pass)
            ++n;
    return n;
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
    if (m_passDepth > 0)
        m_releasedInPass[id] = m_pass;
    if constexpr (Poison::enabled) {
        if (m_passDepth > 0)
            m_releasedDuringPass.push_back(id);
        else
            slotReleased(id);
    }
}

void IdPool::fatalInUse(const char* operation) const
{
    KRN_FATAL("%s pool %s while %u of its objects are in use", m_name, operation, m_count);
}

void IdPool::beginPass()
{
    if (m_passDepth++ == 0 && ++m_pass == 0)
        m_pass = 1; // 0 marks ids never released in a pass
}

void IdPool::endPass()
{
    if (m_passDepth > 0)
        --m_passDepth;
    if constexpr (Poison::enabled) {
        if (m_passDepth > 0)
            return;
        for (u32 id : m_releasedDuringPass)
            if (id < m_size && !isUsed(id))
                slotReleased(id);
        m_releasedDuringPass.clear();
    }
}

} // namespace KRN
