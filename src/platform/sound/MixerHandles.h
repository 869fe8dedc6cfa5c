#pragma once

// The mixer's handles: the channel slots that Channel handles resolve to by
// slot and generation, the groups, effects and sounds the mixer owns, and the
// channel ends queued for System::update. Its callers hold System's lock.

#include "platform/sound/Mixer.h"
#include "platform/sound/MixerStreaming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KRN::Mixer {

inline constexpr uint64_t One = uint64_t(1) << 32;
inline constexpr int DefaultPriority = 128;
inline constexpr float MaxFrequency = float(System::SampleRate) * 64.0f;

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline bool finite(V3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// "(x, y, z)", for the log.
std::string toText(V3f v);

// Decoded frames, always stored as interleaved stereo (mono duplicated), or
// only the path of a streamed file.
struct Sound::Data {
    std::vector<float> frames;
    bool stream = false;
    std::string path;
};

struct Voice {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool used = false;

    Sound* sound = nullptr;
    std::shared_ptr<Sound::Data> data;
    std::unique_ptr<StreamReader> stream;
    uint64_t frames = 0;
    uint64_t position = 0; // 32.32 source frames

    uint32_t mode = 0;
    float frequency = 44100, volume = 1, pan = 0;
    int priority = DefaultPriority;
    int loopCount = -1;
    bool paused = false, muted = false;
    uint64_t startClock = 0;
    V3f position3D{0, 0, 0}, velocity3D{0, 0, 0};
    float minDistance = 1, maxDistance = 10000, panLevel = 1;

    ChannelGroup* group = nullptr;
    void* userData = nullptr;
    EndCallback callback = nullptr;

    bool loops() const { return (mode & LoopNormal) && loopCount != 0; }
    bool pastEnd() const { return (position >> 32) >= frames; }
    // Wraps a position that ran past the end, counting the passes it
    // completed off the loop count; false when the channel ends there. Works
    // on frame indices, so no length can wrap around; a loop of length 0 ends.
    bool wrap()
    {
        const uint64_t index = position >> 32;
        if (index < frames)
            return true;
        if (frames == 0 || !loops())
            return false;
        const uint64_t passes = index / frames;
        if (loopCount > 0) {
            if (passes > uint64_t(loopCount))
                return false;
            loopCount -= int(passes);
        }
        position = ((index - passes * frames) << 32) | (position & (One - 1));
        return true;
    }
    // A stream that yields nothing more from frame index on: a looping
    // channel takes that as the sound's real end and loops there; false
    // when the channel ends.
    bool streamEndsAt(uint64_t index)
    {
        if (index == 0 || index >= frames || !loops())
            return false;
        frames = index;
        return true;
    }
    // Sample frame source for indices [base, end): the whole sound, or a stream's window.
    const float* source(uint64_t index, uint64_t* base, uint64_t* end)
    {
        if (stream) {
            stream->ensure(index);
            *base = stream->start;
            *end = stream->start + stream->count;
            return stream->window.get();
        }
        *base = 0;
        *end = frames;
        return data->frames.data();
    }
};

class Handles {
public:
    // maxChannels slots (at least one) and the master group.
    Handles(System* system, unsigned maxChannels);
    ~Handles();

    unsigned slots() const { return unsigned(m_voices.size()); }
    ChannelGroup* master() const { return m_master; }
    int playing() const { return m_playing; }

    // The live voice of a handle; null when its channel has ended.
    Voice* resolve(uint32_t slot, uint32_t generation) const;
    // A free slot, or else the least important channel ended for it, as a
    // fresh voice of the next generation, counted as playing but in no
    // group; null when every channel matters more than a new one.
    Voice* claim();
    void endVoice(Voice& voice); // queues its end, frees the slot
    void attach(Voice& voice, ChannelGroup* group);
    void detach(Voice& voice);
    void detachGroup(ChannelGroup* group);
    void stopGroup(ChannelGroup* group);
    void overrideGroup(ChannelGroup* group, V3f position, V3f velocity);

    Sound* addSound(std::unique_ptr<Sound> sound);
    // Ends the channels that play it, then frees it.
    void releaseSound(Sound* sound);
    // A new group under the master group.
    ChannelGroup* createGroup(const std::string& name);
    // Its channels and child groups go to its parent; its effects are released.
    void releaseGroup(ChannelGroup* group);
    Effect* createEffect(EffectType type);
    // Takes the effect out of its group's chain, if it is in one.
    static void unchain(Effect* effect);
    void releaseEffect(Effect* effect);

    struct PendingEnd {
        EndCallback callback;
        void* userData;
    };
    // The ends queued since the last call.
    std::vector<PendingEnd> takeEnds();
    void forgetCallbacks(void* userData);

private:
    System* m_system;
    std::vector<std::unique_ptr<Voice>> m_voices;
    std::vector<std::unique_ptr<ChannelGroup>> m_groups;
    std::vector<std::unique_ptr<Effect>> m_effects;
    std::vector<std::unique_ptr<Sound>> m_sounds;
    ChannelGroup* m_master = nullptr;
    std::vector<PendingEnd> m_pending;
    int m_playing = 0;
};

} // namespace KRN::Mixer
