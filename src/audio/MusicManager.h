#pragma once

#include "base/Singleton.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <cstdint>

namespace KRN {

// The musical clock: a grid of beats and bars laid over the sound system's
// DSP clock. Beat k covers the samples [k * beatLength, (k + 1) * beatLength)
// and bar j likewise, so every bar line is a whole multiple of the bar
// length: the grid has no phase of its own and stands still with the DSP
// clock while the application is frozen.
//
// It plays nothing. Music chunks ask it where the next beat or bar lies to
// schedule their loops sample-accurately, and once per frame it sends the
// global events "onBeat" and "onBar" (payload: the manager).
//
// Tempo and metre are the properties "MusicManager.bpm" and
// "MusicManager.beatsPerBar", bound to the configuration group "music". A
// property keeps the value written to it even when the clock rejects it
// (a tempo below 1, a metre of 0): the clock keeps its last good value.
class MusicManager {
public:
    // When music starts, stops or fades (the property enum "MusicTiming").
    enum Timing : uint32_t { direct = 0, beat = 1, bar = 2, chunk = 3 };
    static constexpr int32_t TimingEnumId = 67;
    static constexpr u64 NoClock = ~u64(0);

    // The enum "MusicTiming" and the two properties (a start-up hook).
    static void preMain();

    MusicManager() = default;
    ~MusicManager();
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

    // 120 bpm in 4/4, the configuration bound, the events looked up.
    void init();
    // Looks up (creating them when missing) the global events "onBeat" and "onBar".
    void levelLoaded();
    // Forgets both events; the level that owned them unloads.
    void stop();
    // Once per frame: "onBeat" when the beat changed since the last update,
    // then "onBar" when the bar did; at most one of each.
    void update();

    // A tempo below 1 is ignored.
    void setBpm(float bpm);
    // 0 is ignored.
    void setBeatsPerBar(u32 beats);
    void updateTimingValues();

    // The values last written through the properties, accepted or not.
    float savedBpm() const { return m_savedBpm; }
    void setSavedBpm(float bpm);
    u32 savedBeatsPerBar() const { return m_savedBeatsPerBar; }
    void setSavedBeatsPerBar(u32 beats);

    float bpm() const { return m_bpm; }
    u32 beatsPerBar() const { return m_beatsPerBar; }
    u64 beatLength() const { return m_beatLength; }
    u64 barLength() const { return m_barLength; }
    double beatSeconds() const { return m_beatSeconds; }
    // One beat at a sample rate, rounded to the nearest whole sample.
    static u64 beatLengthAt(u32 sampleRate, float bpm);

    // The next beat or bar line after now; a clock on a line counts as inside
    // the unit that begins there, so "next" is never now.
    u64 nextBeatClock() const;
    u64 nextBarClock() const;
    // n bar lines on from the start of the current bar (0: that start).
    u64 nextBarsClock(u32 n) const;
    u64 nextUnitClock(u64 unit, int n) const;
    // The same rule for a given now (the clock the caller read).
    static u64 unitClockAt(u64 now, u64 unit, int n);

    // Now plus 10 ms in samples: the "direct" start and stop.
    u64 directClock() const;
    // The DSP clock of the sound system; 0 without one.
    static u64 now();

    Event* beatEvent() const;
    Event* barEvent() const;
    u32 lastBeat() const { return m_lastBeat; }
    u32 lastBar() const { return m_lastBar; }

private:
    float m_bpm = 120.0f;
    float m_savedBpm = 120.0f;
    u32 m_beatsPerBar = 4;
    u32 m_savedBeatsPerBar = 4;
    u64 m_beatLength = 22050;
    u64 m_barLength = 88200;
    double m_beatSeconds = 0.5;
    u32 m_lastBeat = 0;
    u32 m_lastBar = 0;
    // By handle: an event unregistered during the level leaves no dangling pointer.
    EventHandle m_onBeat;
    EventHandle m_onBar;
};

} // namespace KRN
