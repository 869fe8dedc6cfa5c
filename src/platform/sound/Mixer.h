#pragma once

// Our software mixer: the sound library the audio subsystem plays through.
//
// A System mixes up to its channel count of Channels, each playing one Sound,
// through a tree of ChannelGroups (volume, pause and mute inherited down the
// tree, Effects on a group's sub-mix) into 44.1 kHz stereo. Its DSP clock
// counts the frames it has mixed; channels can be told to start at an exact
// clock value. Positioned (3-D) channels are attenuated and panned against
// the nearest listener. A peak limiter on the master output keeps every
// sample within full scale, however many loud channels play at once.
//
// Threads: the output (a device stream or the null output) pulls blocks on
// its own thread; everything else runs on the main thread. One mutex guards
// the mixer state; every public operation that reads or writes it takes it.
// What never changes after creation (a sound's format, a group's name, an
// effect's type, the channel count) is read without it, and the output is
// started and stopped outside it, since its thread takes it to mix. A
// channel's end is only queued while mixing: its callback runs in update(),
// on the caller's thread, outside the lock, so a callback may use the mixer
// freely.
//
// Values the mixer cannot use (a volume, pan, position, speed, orientation,
// distance, scale or effect parameter that is not finite, a negative or
// swapped pair of distances, a listener past the last, an unknown effect
// parameter, a play position past the end, a group made its own ancestor)
// are refused where they are set: the setter returns false, keeps what was
// there and logs why ("Mixer: refused ..."). A refusal of one kind (one
// setter and what it refuses, whatever the values or the object) is logged
// the first time, then at most once a second of the mixer's clock with the
// count of those since (RefusalLog); update() writes the count of a kind that
// has waited a second, and the mixer's end what still waits. Every value it
// accepts mixes to finite samples. A stale channel handle refuses nothing:
// its channel has ended.

#include "math/Types.h"
#include "platform/sound/Effects.h"
#include "platform/sound/RefusalLog.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace KRN::Mixer {

class System;
class ChannelGroup;
class Sound;
class OutputDriver;
class Handles;
class Renderer;
class Spatializer;
struct Voice;

// Mode bits of sounds and channels.
enum Mode : uint32_t {
    LoopOff = 0x1,
    LoopNormal = 0x2,
    Mode2D = 0x8,
    Mode3D = 0x10,
    Software = 0x40,
    CreateStream = 0x80,
    LinearSquareRolloff = 0x400000,
};

enum class TimeUnit { Milliseconds, Samples };

// Where mixed blocks go. Offline: nowhere by itself; the owner calls mix()
// (tests, benchmarks). Null: a thread mixes at wall-clock pace and drops
// the result. Automatic: the audio device when one opens, else Null.
enum class OutputKind { Offline, Null, Automatic };

// Told on the main thread, in System::update, that a channel ended (ran out,
// was stopped or was taken for another sound).
using EndCallback = void (*)(void* userData);

// An effect on a channel group's sub-mix.
class Effect {
public:
    EffectType type() const { return m_type; }
    bool bypass() const;
    void setBypass(bool bypass);
    // Unknown indices read 0; an unknown index or a value not finite is refused.
    float parameter(int index) const;
    bool setParameter(int index, float value);
    static int parameterCount(EffectType type);

private:
    friend class ChannelGroup;
    friend class Handles;
    friend class Renderer;
    Effect(System* system, EffectType type);
    void configure();
    void process(float* frames, uint32_t count);

    System* m_system;
    EffectType m_type;
    bool m_bypass = false;
    bool m_dirty = true;
    ChannelGroup* m_group = nullptr;
    float m_params[14] = {};
    Biquad m_biquad;
    std::unique_ptr<Reverb> m_reverb;
    PitchShifter m_pitch;
};

class ChannelGroup {
public:
    const std::string& name() const { return m_name; }
    void* userData() const;
    void setUserData(void* data);
    float volume() const;
    // Clamped to 0 .. 1, as a channel's is.
    bool setVolume(float volume);
    bool paused() const;
    void setPaused(bool paused);
    bool muted() const;
    void setMute(bool mute);
    // Makes child a child of this group (taking it from its previous
    // parent); refused for no group, the master group, or this group or one
    // of its ancestors.
    bool addGroup(ChannelGroup* child);
    ChannelGroup* parent() const;
    // Stops every channel of this group and of its child groups.
    void stop();
    // Appends an effect to the group's chain (taking it from any other
    // group); refused for no effect.
    bool addEffect(Effect* effect);
    // Places every channel of this group and of its child groups.
    bool override3DAttributes(V3f position, V3f velocity);
    int numChannels() const;

private:
    friend class Handles;
    friend class Renderer;
    ChannelGroup(System* system, std::string name);
    template <class F>
    auto locked(F&& f) const;

    System* m_system;
    std::string m_name;
    void* m_userData = nullptr;
    float m_volume = 1.0f;
    bool m_paused = false;
    bool m_muted = false;
    ChannelGroup* m_parent = nullptr;
    std::vector<ChannelGroup*> m_children;
    std::vector<Effect*> m_effects;
    std::vector<Voice*> m_voices;
    std::vector<float> m_scratch; // the sub-mix when the group has live effects
};

// Decoded sample data (or an open stream) of one sound file.
class Sound {
public:
    uint32_t mode() const { return m_mode; }
    // Length in milliseconds and in frames; the file's own rate.
    uint32_t lengthMs() const;
    uint64_t lengthFrames() const { return m_frames; }
    float defaultFrequency() const { return float(m_rate); }
    unsigned channels() const { return m_channels; }
    // Random spreads of each play: frequency in Hz (0 up to the highest
    // channel frequency), volume (0 .. 1) and pan (0 .. 2), clamped.
    bool setVariations(float frequency, float volume, float pan);

    struct Data; // shared with the channels that play it

private:
    friend class System;
    explicit Sound(System* system) : m_system(system) {}

    System* m_system;
    std::shared_ptr<Data> m_data;
    std::string m_path;
    uint32_t m_mode = 0;
    uint64_t m_frames = 0;
    unsigned m_rate = 44100;
    unsigned m_channels = 1;
    float m_frequencyVariation = 0, m_volumeVariation = 0, m_panVariation = 0;
};

// A handle of a playing channel: its slot and the slot's generation. A
// handle whose channel has ended is stale: its operations do nothing and
// return false, its getters give 0.
class Channel {
public:
    Channel() = default;
    bool valid() const; // the channel still exists
    explicit operator bool() const { return valid(); }

    bool isPlaying() const { return valid(); }
    bool stop();
    bool setPaused(bool paused);
    bool paused() const;
    bool setMute(bool mute);
    bool muted() const;
    // -1 loops for ever, 0 plays the current pass to its end, n more passes.
    bool setLoopCount(int count);
    int loopCount() const;
    // Clamped to 0 .. 1.
    bool setVolume(float volume);
    float volume() const;
    // Clamped to -1 .. 1.
    bool setPan(float pan);
    float pan() const;
    // Above 0, at most 64 times the mixing rate.
    bool setFrequency(float hz);
    float frequency() const;
    bool setPriority(int priority);
    int priority() const;
    // A position past the sound's end is refused.
    bool setPosition(uint64_t value, TimeUnit unit);
    uint64_t position(TimeUnit unit) const;
    // The channel sounds from this mixer clock on (0: at once).
    bool setStartClock(uint64_t clock);
    uint64_t startClock() const;
    uint32_t mode() const;
    bool setMode(uint32_t mode);
    // Null leaves that one as it is.
    bool set3DAttributes(const V3f* position, const V3f* velocity);
    V3f position3D() const;
    // Full level up to the minimum, silent from the maximum on: 0 <= minimum
    // <= maximum, both finite. A minimum of 0 is full level on the source
    // only; equal distances switch from full to silent there.
    bool set3DMinMaxDistance(float minimum, float maximum);
    // How much the direction pans (0: the channel's own pan only), clamped to 0 .. 1.
    bool set3DPanLevel(float level);
    bool setChannelGroup(ChannelGroup* group); // null: the master group
    ChannelGroup* channelGroup() const;
    Sound* currentSound() const;
    bool setUserData(void* data);
    void* userData() const;
    bool setCallback(EndCallback callback);

    bool operator==(const Channel& other) const = default;
    // The mixer the handle belongs to; null for a handle that never had a channel.
    System* system() const { return m_system; }

private:
    friend class System;
    Channel(System* system, uint32_t slot, uint32_t generation) : m_system(system), m_slot(slot), m_generation(generation)
    {
    }
    template <class F>
    auto with(F&& f) const;

    System* m_system = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

struct Listener {
    V3f position{0, 0, 0}, velocity{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
};

class System {
public:
    static constexpr unsigned SampleRate = 44100;
    static constexpr unsigned OutputChannels = 2;
    static constexpr unsigned MaxListeners = 8;
    static constexpr uint32_t BlockFrames = 256;

    explicit System(unsigned maxChannels = 1000);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Starts the output; Offline starts nothing. Returns the kind in use.
    OutputKind startOutput(OutputKind kind);
    void stopOutput();
    OutputKind output() const { return m_outputKind; }

    unsigned maxChannels() const;
    // Runs the end callbacks queued since the last call, and logs the
    // refusals whose kind has waited a second.
    void update();

    // Renders frames of interleaved stereo and advances the clock by them.
    void mix(float* out, uint32_t frames);
    void mix(int16_t* out, uint32_t frames);
    uint64_t dspClock() const;

    // The longest sounds accepted, in frames at the file's own rate. A
    // decoded sound is held whole as float stereo, 8 bytes a frame: ten
    // minutes at 48 kHz (220 MB). A streamed one holds only its window; six
    // hours at 48 kHz keeps every 32.32 position far from overflowing.
    static constexpr uint64_t MaxDecodedFrames = 48000ull * 60 * 10;
    static constexpr uint64_t MaxStreamedFrames = 48000ull * 3600 * 6;

    // Null when the file cannot be read, or when its header claims or its
    // data holds more frames than the limit (logged). The mode's
    // CreateStream reads the file while playing instead of decoding it whole.
    Sound* createSound(const std::string& path, uint32_t mode);
    // Lowers the limits above (never raises them past those).
    void setFrameLimits(uint64_t decoded, uint64_t streamed);
    // Stops the channels that play it (their ends are queued), then frees it.
    void releaseSound(Sound* sound);
    // Starts the sound on a free channel (taking the least important one
    // when none is free); an invalid handle when none can be had.
    Channel playSound(Sound* sound, bool paused);
    int channelsPlaying() const;

    ChannelGroup* masterGroup() const;
    // A new group under the master group.
    ChannelGroup* createChannelGroup(const std::string& name);
    // Its channels and child groups go to its parent; its effects are released.
    void releaseChannelGroup(ChannelGroup* group);

    Effect* createEffect(EffectType type);
    void releaseEffect(Effect* effect);

    // Clamped to 1 .. MaxListeners.
    void setNumListeners(unsigned count);
    unsigned numListeners() const;
    // Forward and up need not be unit length; parallel or zero ones leave
    // the listener without a right side, and its sounds unpanned.
    bool setListener(unsigned index, const Listener& listener);
    Listener listener(unsigned index) const;
    // The Doppler scale (0 turns it off), the distance factor (world units a
    // metre, above 0) and the rolloff scale of the inverse law (0 turns it
    // off). Each value is taken or refused on its own: negative scales read
    // 0; a value not finite, or a distance factor not above 0, is refused.
    bool set3DSettings(float doppler, float distanceFactor, float rolloff);
    void get3DSettings(float* doppler, float* distanceFactor, float* rolloff) const;

    // Drops queued end callbacks for that user data (its owner is going away).
    void forgetCallbacks(void* userData);

private:
    friend class Channel;
    friend class ChannelGroup;
    friend class Effect;
    friend class Sound;

    // What a setter refuses; each kind is logged at most once a second.
    enum class Refusal {
        ListenerIndex,
        ListenerPlacement,
        DopplerScale,
        DistanceFactor,
        RolloffScale,
        SoundVariations,
        EffectParameter,
        GroupVolume,
        GroupPlacement,
        GroupParent,
        GroupEffect,
        ChannelVolume,
        ChannelPan,
        ChannelFrequency,
        ChannelPosition,
        ChannelPlacement,
        ChannelDistances,
        ChannelPanLevel,
        Count,
    };
    // Logs why a value was refused (through m_refusals, on the mixer's clock)
    // and returns false. Called outside the lock.
    bool refuse(Refusal kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The mixer is composed of its handles (the objects and channel slots),
    // its spatializer (listeners and 3-D settings) and its renderer (the
    // mixing and the clock), which uses both. The one lock guards all three.
    mutable std::mutex m_mutex;
    std::unique_ptr<Handles> m_handles;
    std::unique_ptr<Spatializer> m_spatializer;
    std::unique_ptr<Renderer> m_renderer;
    std::minstd_rand m_random{12345};
    uint64_t m_maxDecodedFrames = MaxDecodedFrames;
    uint64_t m_maxStreamedFrames = MaxStreamedFrames;

    std::unique_ptr<OutputDriver> m_output;
    OutputKind m_outputKind = OutputKind::Offline;

    RefusalLog m_refusals;
};

} // namespace KRN::Mixer
