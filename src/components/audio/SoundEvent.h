#pragma once

#include "audio/Sound.h"
#include "audio/SoundChannel.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

#include <list>

namespace KRN {

// Plays one sound resource on its node when told to: by its play and stop
// events, by its callbacks "play", "stop" and "stopLoop", by writing
// "playAt", or by a call of play(factor). Every start takes a channel of its
// own, varied at random in volume, pan, pitch and start offset, in the
// channel group its sound type names; positional sounds play in the node's
// "<full name>.positional" group, which the node's SoundPositioner moves.
// A minimum interval, a single-instance rule with a play counter, and a
// chain of linked sound events of the same node complete it.
class SoundEvent : public Component {
    KRN_COMPONENT(SoundEvent, Component, UpdateStage::DebugDrawExtra)
public:
    // Property type ids of the enums "SoundType" and "SpeakerType".
    static constexpr int32_t SoundTypeId = 66;
    static constexpr int32_t SpeakerTypeId = 68;

    struct Def : Component::Def {
        Symbol sound = FixedSymbolize("defaultSound");
        Symbol playEvent;
        Symbol stopEvent;
        float volume = 1.0f;
        float pan = 0.0f;
        float pitch = 1.0f;
        V3f variations{0.0f, 0.0f, 0.0f}; // full widths of the volume, pan and pitch spreads
        V2f offsetRange{0.0f, 0.0f};      // start offset bounds, microseconds
        uint32_t soundType = Sound::environment;
        uint32_t speakerType = Sound::Default;
        V2f distances{5.0f, 150.0f}; // audible range in world units
        uint8_t priority = 128;      // 0 most important
        bool singleInstance = false;
        float minInterval = -1.0f; // seconds of real time between starts
        Symbol linkedSoundName;
    };

    static void declareProperties(ComponentProperties<SoundEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Starts the sound once, its volume scaled by factor; plays the linked event.
    virtual void play(float factor);
    // Draws the audible range of a positional sound in the editor's debug view.
    virtual void update(UpdateStage::Enum stage);

    void stop();
    void stopLoop();
    bool isPlaying() const;
    void onPlay(void*) { play(1.0f); }
    void onStop(void*) { stop(); }

    Symbol sound() const { return m_sound; }
    void setSound(Symbol name);
    // The sound system's resource for a name (the default sound for an unknown one).
    static Sound* getSound(Symbol name);
    Symbol playEvent() const { return m_playEvent; }
    void setPlayEvent(Symbol name);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol name);
    float volume() const { return m_volume; }
    void setVolume(float volume);
    float pan() const { return m_pan; }
    void setPan(float pan);
    float pitch() const { return m_pitch; }
    void setPitch(float pitch);
    V3f variations() const { return m_halfSpread * 2.0f; }
    void setVariations(V3f widths) { m_halfSpread = widths * 0.5f; }
    uint32_t soundType() const { return m_soundType; }
    void setSoundType(uint32_t type);
    V2f distances() const { return m_distances; }
    void setDistances(V2f distances);
    Symbol linkedSoundName() const { return m_linkedSoundName; }
    void setLinkedSoundName(Symbol name) { m_linkedSoundName = name; }

    Symbol channelGroupName() const { return m_groupName; }
    bool positional() const { return m_positional; }
    int32_t playCounter() const { return m_playCounter; }
    V2f distances3D() const { return m_distances3D; }
    const std::list<SoundChannel>& channels() const { return m_slots; }

protected:
    // The resource of the current sound name, resolved again when the sound
    // system has unloaded anything since.
    Sound* resource();
    void setResolved(Symbol name, Sound* sound);

private:
    void playOnce() { play(1.0f); }
    void playAt(float factor) { play(factor); }
    // The sound event of the same node named by the link; null (with one
    // notice) when there is none.
    SoundEvent* linked();
    void bind(EventHandle* field, Symbol name, bool play);
    void stopChannels();

    Symbol m_sound;
    Sound* m_resource = nullptr;
    uint64_t m_resourceGeneration = 0;
    Symbol m_playEvent, m_stopEvent;
    EventHandle m_playBound, m_stopBound; // the events subscribed
    float m_volume = 1.0f, m_pan = 0.0f, m_pitch = 1.0f;
    V3f m_halfSpread{0.0f};
    V2f m_offsetRange{0.0f};
    uint32_t m_soundType = Sound::environment;
    uint32_t m_speakerType = Sound::Default;
    V2f m_distances{5.0f, 150.0f};
    V2f m_distances3D{5.0f, 150.0f};
    uint8_t m_priority = 128;
    bool m_singleInstance = false;
    float m_minInterval = -1.0f;
    Symbol m_linkedSoundName;

    std::list<SoundChannel> m_slots;
    Symbol m_groupName;
    bool m_positional = false;
    int32_t m_playCounter = 0;
    double m_lastStart = -10000000.0;
    bool m_linkNotified = false;
};

} // namespace KRN
