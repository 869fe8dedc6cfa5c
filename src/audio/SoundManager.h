#pragma once

#include "audio/Sound.h"
#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "math/Types.h"
#include "platform/sound/Mixer.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>

class TiXmlElement;

namespace KRN {

class Camera2D;
class SoundChannel;

// The effects a channel group can carry, and their parameters. Used from
// code only (not property enums).
namespace DSP {
enum Type { Lowpass = 0, Highpass = 1, ParamEq = 2, SfxReverb = 3, PitchShift = 4 };
enum Parameter {
    Cutoff = 0,
    Center = 1,
    Bandwidth = 2,
    Gain = 3,
    DryLevel = 4,
    WetLevel = 5,
    Room = 6,
    DecayTime = 7,
    Delay = 8,
    Diffusion = 9,
    Density = 10,
    RoomHF = 11,
    RoomLF = 12,
    Pitch = 13,
};
} // namespace DSP

// The engine's sound back end over our mixer (platform/sound) and the
// resource manager of sounds ("defaultSound" stands in for a missing name).
//
// Every sound plays through the tree of named channel groups: "master" over
// "sfx" (over "menu" and "environment"), "music" and "video"; levels add
// their own, released when the level unloads. User volumes, pause muting,
// listeners at the cameras and group effects are applied here.
//
// The DSP clock: the mixer's count of mixed samples at 44.1 kHz minus the
// samples that passed while the application was frozen, so a start
// scheduled on it never lands in frozen time. timeInSamples and
// samplesInTime convert seconds; SoundChannel::setStartClock schedules a
// start on it.
class SoundManager : public ResourceManager<Sound> {
public:
    using ChannelGroup = Mixer::ChannelGroup;

    // Where the mixer's output goes, chosen before init: the audio device
    // when one opens, else a null output at wall-clock pace (Automatic, the
    // default); or Offline, where only the caller's mix() calls move the
    // clock (tests).
    static void setOutput(Mixer::OutputKind kind) { s_output = kind; }

    SoundManager();
    ~SoundManager() override;

    // The mixer (1000 channels), the group tree, listener 0, the settings
    // bound to the configuration group "sound", the pause handler.
    void init();
    // Listeners at their cameras, then the channels' end notices.
    void update();
    // Level unload: stops every channel, releases the level's groups.
    void stop();
    void shutdown() override;
    void freeze();
    void unfreeze();
    bool frozen() const { return m_frozen; }
    void onPauseToggled(void*);
    void activateVideoPlayback(bool on);

    // ---- Channel groups
    void registerChannelGroup(Symbol name, Symbol parent, bool persistent);
    void releaseChannelGroup(Symbol name);
    void releaseChannelGroup(ChannelGroup* group);
    ChannelGroup* getChannelGroup(Symbol name) const;
    Symbol channelGroupName(ChannelGroup* group) const;
    bool isPersistentChannelGroup(Symbol name) const;
    void muteChannelGroup(Symbol name, bool mute);
    // An unknown name puts the channel into the mixer's own master group.
    void addToChannelGroup(SoundChannel* channel, Symbol group);
    void set2DAttributes(V2f position, V2f velocity, Symbol group);
    void setSpeakerType(SoundChannel* channel, Sound::SpeakerType type);

    // ---- Volumes
    void setMasterVolumes(V3f volumes);
    V3f masterVolumes() const { return m_masterVolumes; }
    void setVolume(float volume);
    float volume() const { return m_volume; }
    void setMusicVolume(float volume);
    float musicVolume() const { return m_musicVolume; }
    void setSfxVolume(float volume);
    float sfxVolume() const { return m_sfxVolume; }
    void setSavedVolume(float volume);
    float savedVolume() const { return m_savedVolume; }
    void setSavedMusicVolume(float volume);
    float savedMusicVolume() const { return m_savedMusicVolume; }
    void setSavedSfxVolume(float volume);
    float savedSfxVolume() const { return m_savedSfxVolume; }
    float getVolume(Symbol group) const;
    void setVolume(Symbol group, float volume);
    bool muteOnPause() const { return m_muteOnPause; }
    void setMuteOnPause(bool mute) { m_muteOnPause = mute; }

    // ---- 3-D settings and listeners
    float dopplerScale() const;
    void setDopplerScale(float scale);
    float distanceFactor() const;
    void setDistanceFactor(float factor);
    void setNumListeners(u8 count);
    u8 getNumListeners() const;
    void registerListener(const Camera2D* camera);
    void unregisterListener(const Camera2D* camera);
    const std::set<const Camera2D*>& listeners() const { return m_listeners; }
    void setListenerPosition(V2f position, V2f velocity, u32 listener);
    V3f getListenerPosition(u32 listener) const;
    void setListenerOrientation(V3f forward, V3f up, u32 listener);
    void dumpListenerPositions() const;
    float listenerDistance() const { return m_listenerDistance; }
    void setListenerDistance(float distance) { m_listenerDistance = distance; }

    // ---- Effects
    void addDSPEffect(ChannelGroup* group, DSP::Type type, bool bypass);
    Mixer::Effect* getDSPEffect(ChannelGroup* group, DSP::Type type) const;
    void setDSPBypass(ChannelGroup* group, DSP::Type type, bool bypass);
    float getDSPParameter(ChannelGroup* group, DSP::Type type, DSP::Parameter parameter) const;
    void setDSPParameter(ChannelGroup* group, DSP::Type type, DSP::Parameter parameter, float value);
    void setReverbDryMix(float level);
    void setReverbWetMix(float level);
    void setReverbRoom(float level);
    void setReverbDiffusion(float level);
    void setReverbDensity(float level);
    void setReverbRoomHF(float level);
    void setReverbRoomLF(float level);
    // Millibels of a linear level: 1000 ln(x), -10000 at or below 0.
    static float levelToMillibels(float level);
    // The wet mix: (x - 1) 2000 from 1 up, else as levelToMillibels.
    static float wetLevelToMillibels(float level);

    // ---- Clock
    u64 getDSPClock() const;
    u64 timeInSamples(float seconds, bool absolute) const;
    float samplesInTime(u64 samples, bool relative) const;
    int getChannelsPlaying() const;
    u32 sampleRate() const { return m_sampleRate; }
    // The mixer's own clock, frozen time included.
    u64 mixerClock() const;
    u64 frozenTotal() const { return m_frozenTotal; }

    // ---- Resources
    // The sound of that name, else the default sound, else null. A name the
    // running level did not load is logged, once a level.
    Sound* get(FixedSymbol name) const override;
    Sound* load(FixedSymbol name, const Sound::Def* def) override;
    iterator unload(FixedSymbol name) override;
    void reconfigure(FixedSymbol name, const Sound::Def* def) override;
    // A new definition from a "sound" element: its "filename" below the
    // first folder when that file exists, else below the second (both end
    // in "sounds/"). A name leaving its folder is refused and logged.
    Sound::Def* createDefFromXml(const TiXmlElement* element, const char* firstFolder,
                                 const char* secondFolder) const;
    // One "sound" element per loaded sound of the scope, by name.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;

    Mixer::System* system() const { return m_system.get(); }
    // Counts up whenever sounds are unloaded: holders of Sound pointers
    // resolve their names again when it changed.
    static uint64_t resourceGeneration() { return s_resourceGeneration; }

private:
    void registerProperties();
    void applyVolumes();
    void subscribePause();
    void unsubscribePause();
    void setGroupVolume(const char* name, float volume);
    Mixer::Effect* effect(ChannelGroup* group, DSP::Type type) const;
    void setMasterReverb(DSP::Parameter parameter, float value);

    static inline Mixer::OutputKind s_output = Mixer::OutputKind::Automatic;

    std::unique_ptr<Mixer::System> m_system;
    ChannelGroup* m_masterGroup = nullptr;
    std::map<ChannelGroup*, std::map<DSP::Type, Mixer::Effect*>> m_dspEffects;
    std::set<const Camera2D*> m_listeners;
    u32 m_sampleRate = 44100;
    float m_listenerDistance = 10.0f;
    std::map<Symbol, ChannelGroup*> m_channelGroups;
    std::set<ChannelGroup*> m_levelGroups;
    bool m_muteOnPause = false;
    bool m_frozen = false;
    u64 m_frozenAt = 0;
    u64 m_frozenTotal = 0;
    V3f m_masterVolumes{1.0f, 1.0f, 1.0f};
    float m_volume = 1, m_musicVolume = 1, m_sfxVolume = 1;
    float m_savedVolume = 1, m_savedMusicVolume = 1, m_savedSfxVolume = 1;
    bool m_pauseSubscribed = false;
    // The names asked for and not loaded that the log told since the level loaded.
    mutable std::set<FixedSymbol> m_missingTold;
    std::chrono::steady_clock::time_point m_started;
    static inline uint64_t s_resourceGeneration = 1; // process-wide: a new manager never repeats one
};

} // namespace KRN
