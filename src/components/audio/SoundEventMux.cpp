/*
 * Resolves a pool of sound names to pointers when the pool is set, then at each play hands one
 * randomly chosen name and its pointer to the base SoundEvent, which does the playing.
 */
#include "components/audio/SoundEventMux.h"

#include "audio/SoundManager.h"

#include <cstdlib>

namespace KRN {

void SoundEventMux::declareProperties(ComponentProperties<SoundEventMux>& p)
{
    p.accessor<PropertyType::SymbolArray>("soundPool", &SoundEventMux::soundPool, &SoundEventMux::setSoundPool,
                                          &Def::soundPool);
}

void SoundEventMux::setSoundPool(std::vector<Symbol> names)
{
    m_pool = std::move(names);
    // Index i must mean the same sound in both vectors, since play draws one index for the name
    // and the pointer.
    m_resolved.resize(m_pool.size());
    for (size_t i = 0; i < m_pool.size(); ++i)
        m_resolved[i] = getSound(m_pool[i]);
    m_generation = SoundManager::resourceGeneration();
}

void SoundEventMux::play(float factor)
{
    if (!m_pool.empty()) {
        // Pointers resolved before sounds were unloaded are resolved again.
        if (m_generation != SoundManager::resourceGeneration())
            setSoundPool(m_pool);
        const unsigned i = unsigned(std::rand()) % unsigned(m_pool.size());
        setResolved(m_pool[i], m_resolved[i]);
    }
    SoundEvent::play(factor);
}

KRN_REGISTER_COMPONENT(SoundEventMux)

} // namespace KRN
