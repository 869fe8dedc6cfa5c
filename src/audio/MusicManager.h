#pragma once

#include "core/Signal.h"
#include "core/Singleton.h"

namespace KRN {

using Event = Signal1<void, void*>;

// The musical clock: beats and bars over the sound system's sample clock. So
// far it holds tempo and metre; beat tracking and the "music" configuration
// come with the sound system's clock.
class MusicManager {
public:
    // Tempo 120 beats per minute, 4 beats per bar.
    void init();
    // Derives the beat from the sound clock and signals beats and bars.
    void update();

    // Looks up the level's global events "onBeat" and "onBar" for the beat
    // signals (a level without them gets none).
    void levelLoaded();
    // Forgets both events (the level that owned them unloads).
    void stop();
    Event* beatEvent() const { return m_onBeat; }
    Event* barEvent() const { return m_onBar; }

    float bpm() const { return m_bpm; }
    unsigned beatsPerBar() const { return m_beatsPerBar; }

private:
    float m_bpm = 120.0f;
    unsigned m_beatsPerBar = 4;
    Event* m_onBeat = nullptr;
    Event* m_onBar = nullptr;
};

} // namespace KRN
