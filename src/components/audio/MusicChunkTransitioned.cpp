/*
 * Places an intro before the loops and an outro after them by overriding how the base picks its
 * first chunk, reports a chunk's beginning and stops. The base flag m_started tells onChunkPlay()
 * whether an intro or loop has begun or, once a stop has cleared it, the outro. m_looping tells
 * stop() whether there is sound for the outro to follow.
 */
#include "components/audio/MusicChunkTransitioned.h"

namespace KRN {

void MusicChunkTransitioned::declareProperties(ComponentProperties<MusicChunkTransitioned>& p)
{
    p.accessor("inTransition", &MusicChunkTransitioned::inTransition, &MusicChunkTransitioned::setInTransition,
               &Def::inTransition);
    p.accessor("outTransition", &MusicChunkTransitioned::outTransition, &MusicChunkTransitioned::setOutTransition,
               &Def::outTransition);
    p.accessor("transitionsLength", &MusicChunkTransitioned::transitionsLength,
               &MusicChunkTransitioned::setTransitionsLength, &Def::transitionsLength);
}

void MusicChunkTransitioned::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_looping = false;
}

void MusicChunkTransitioned::setTransitionsLength(V2u bars)
{
    m_inTransition.numBars = uint8_t(bars.x);
    m_outTransition.numBars = uint8_t(bars.y);
}

void MusicChunkTransitioned::reloadSounds()
{
    MusicChunk::reloadSounds();
    for (Chunk* chunk : {&m_inTransition, &m_outTransition}) {
        // Cleared first, so a load that finds nothing cannot leave the pointer from before the
        // reload in use.
        chunk->sound = nullptr;
        loadChunkFromName(chunk, chunk->name);
    }
}

const MusicChunk::Chunk* MusicChunkTransitioned::getFirstChunk()
{
    // Refreshed before the test, because the intro's sound pointer decides which chunk comes
    // first.
    refreshSounds();
    return m_inTransition.sound ? &m_inTransition : MusicChunk::getFirstChunk();
}

void MusicChunkTransitioned::onChunkPlay()
{
    MusicChunk::onChunkPlay();
    if (m_started)
        m_looping = true;
    else // the outro has begun
        setupStopTimer();
}

bool MusicChunkTransitioned::stop()
{
    refreshSounds(); // whether an outro exists
    if (MusicChunk::stop())
        return true;
    // An outro exists and a loop sounds; the base has cleared "started".
    if (m_looping) {
        // The outro begins exactly where the current loop ends.
        replaceNextChannel(&m_outTransition);
        // The stop timer is left to onChunkPlay(), which sets it when the outro begins.
        m_looping = false;
    } else {
        // Nothing has begun, so the waiting chunk is dropped. No outro will follow to set the
        // timer, so it is set here.
        abortNextChunk();
        setupStopTimer();
    }
    return true;
}

KRN_REGISTER_COMPONENT(MusicChunkTransitioned)

} // namespace KRN
