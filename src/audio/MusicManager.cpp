#include "audio/MusicManager.h"

#include "core/EventManager.h"

namespace KRN {

void MusicManager::init()
{
    m_bpm = 120.0f;
    m_beatsPerBar = 4;
}

void MusicManager::update() {}

void MusicManager::levelLoaded()
{
    EventManager* events = Singleton<EventManager>::instance();
    m_onBeat = events->findEvent(FindSymbol("onBeat"));
    m_onBar = events->findEvent(FindSymbol("onBar"));
}

void MusicManager::stop()
{
    m_onBeat = nullptr;
    m_onBar = nullptr;
}

} // namespace KRN
