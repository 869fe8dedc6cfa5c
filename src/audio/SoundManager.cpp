#include "audio/SoundManager.h"

namespace KRN {

void SoundManager::init() {}
void SoundManager::update() {}
void SoundManager::stop() {}
void SoundManager::shutdown() { m_frozen = false; }

} // namespace KRN
