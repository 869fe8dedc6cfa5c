#pragma once

#include "base/Symbol.h"
#include "math/Types.h"
#include "platform/sound/Mixer.h"

#include <cstdint>

namespace KRN {

class Sound;

// The caller's handle of one playing instance of a Sound. Free (no channel)
// until Sound::play, busy until the sound system reports the channel's end
// in its update, then free again. Every operation does nothing, and every
// getter but getSampleRate gives 0, false or the empty name, while free.
//
// Not copyable: the sound system tells the handle by its address when its
// channel ends. A handle destroyed while busy detaches first, so no end
// notice reaches it afterwards; its channel plays on to its end.
class SoundChannel {
public:
    SoundChannel() = default;
    ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    Symbol soundName() const;
    bool isPlaying() const;
    void stop();
    void setPaused(bool paused);
    // -1 loops for ever, 0 plays once.
    void setLoopCount(int count);
    // Back to the start.
    void reset();
    float getVolume() const;
    void setVolume(float volume);
    float getPan() const;
    void setPan(float pan);
    // The rate of the channel's current sound; 44100 without one.
    float getSampleRate() const;
    float getPitch() const;
    // Only a pitch above 0 is applied.
    void setPitch(float pitch);
    // When the channel starts, on the mixer's clock (which includes frozen time).
    uint64_t getStartClock() const;
    // Starts the channel at a time of the DSP clock (frozen time taken out).
    void setStartClock(uint64_t clock);
    // Microseconds.
    float getPosition() const;
    void setPosition(float microseconds);
    uint32_t getPositionSample() const;
    void setPositionSample(uint32_t sample);
    // 3-D with linear-squared roll-off, or 2-D; loop bits stay.
    void setPositioned(bool on);
    void setPositionPanLevel(float level);
    void setDistances(float minimum, float maximum);
    // The velocity is not used.
    void set2dAttributes(V2f position, V2f velocity);
    void setPriority(uint8_t priority);
    // The end notice: frees the handle and counts the sound's play as ended.
    void ended();
    // Stops the channel and frees the handle now rather than in the next
    // update: for an owner going away, which no end notice may reach.
    void release();

    Mixer::Channel channel;
    Sound* sound = nullptr;
    float length = 0; // seconds
};

// The channels' end callback: the user data is the SoundChannel.
void KRN_SOUNDCALLBACK(void* userData);

} // namespace KRN
