#include "audio/MusicManager.h"

namespace KRN {

void MusicManager::init()
{
    m_bpm = 120.0f;
    m_beatsPerBar = 4;
}

void MusicManager::update() {}

} // namespace KRN
