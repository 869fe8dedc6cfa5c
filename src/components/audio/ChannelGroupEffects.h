#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Puts the room reverb on a channel group ("master" when none is named) and
// switches it with "switchOn" and "switchOff". The reverb is heard while at
// least one ReverbEffect anywhere is live, with the parameters a live one
// wrote last. A live instance that goes away counts as switched off.
class ReverbEffect : public Component {
    KRN_COMPONENT(ReverbEffect, Component, 0)
public:
    struct Def : Component::Def {
        Symbol channelGroup;
        float dryLevel = 1.0f;
        float wetLevel = 1.0f;
        float room = 0.0f;
        float decayTime = 1.0f; // seconds
        float delay = 0.04f;    // seconds
        float diffusion = 1.0f;
        float density = 1.0f;
    };

    static void declareProperties(ComponentProperties<ReverbEffect>& p);
    // Live instances, shared by all.
    static inline int32_t referenceCount = 0;

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void switchOn() { setLive(true); }
    void switchOff() { setLive(false); }
    void setLive(bool live);
    bool live() const { return m_live; }
    void useParameters();

    float dryLevel() const { return m_dryLevel; }
    void setDryLevel(float level);
    float wetLevel() const { return m_wetLevel; }
    void setWetLevel(float level);
    float room() const { return m_room; }
    void setRoom(float level);
    float decayTime() const { return m_decayTime; }
    void setDecayTime(float seconds);
    float delay() const { return m_delay; }
    void setDelay(float seconds);
    float diffusion() const { return m_diffusion; }
    void setDiffusion(float level);
    float density() const { return m_density; }
    void setDensity(float level);

private:
    void write(int parameter, float value);
    void updateBypass();

    Symbol m_channelGroup;
    float m_dryLevel = 1, m_wetLevel = 1, m_room = 0, m_decayTime = 1, m_delay = 0.04f, m_diffusion = 1, m_density = 1;
    bool m_live = false;
};

// Fades a channel group's volume to "volume" over "duration" seconds of
// real time once "fade" is called; on "master", "music" and "sfx" it moves
// the user volume in force (not the saved one).
class FadeGroupVolume : public Component {
    KRN_COMPONENT(FadeGroupVolume, Component, UpdateStage::FrameDraw)
public:
    struct Def : Component::Def {
        Symbol group = FixedSymbolize("master");
        float volume = 1.0f;
        float duration = 1.0f; // seconds of real time
    };

    static void declareProperties(ComponentProperties<FadeGroupVolume>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    void fade();

    float startVolume() const { return m_startVolume; }

private:
    Symbol m_group;
    float m_volume = 1.0f, m_duration = 1.0f;
    float m_startTime = 0.0f, m_startVolume = 0.0f;
};

// Mutes a channel group while the game is paused, or, with "activeInPause",
// lets it be heard only while paused.
class MuteChannelGroup : public Component {
    KRN_COMPONENT(MuteChannelGroup, Component, 0)
public:
    struct Def : Component::Def {
        Symbol channelGroup;
        bool activeInPause = false;
    };

    static void declareProperties(ComponentProperties<MuteChannelGroup>& p);

    void init(void* data, InitStage::Enum stage) override;
    void onPauseToggled(void*);

private:
    Symbol m_channelGroup;
    bool m_activeInPause = false;
};

} // namespace KRN
