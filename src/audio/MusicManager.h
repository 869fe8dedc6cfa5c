#pragma once

#include "core/Singleton.h"

namespace KRN {

// The musical clock: beats and bars over the sound system's sample clock. So
// far it holds tempo and metre; beat tracking and the "music" configuration
// come with the sound system's clock.
class MusicManager {
public:
    // Tempo 120 beats per minute, 4 beats per bar.
    void init();
    // Derives the beat from the sound clock and signals beats and bars.
    void update();

    float bpm() const { return m_bpm; }
    unsigned beatsPerBar() const { return m_beatsPerBar; }

private:
    float m_bpm = 120.0f;
    unsigned m_beatsPerBar = 4;
};

} // namespace KRN
