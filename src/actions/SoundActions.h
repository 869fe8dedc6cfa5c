#pragma once

#include "actions/Tween.h"
#include "base/Symbol.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Component;
class SoundChannel;

namespace Actions {

// Sound actions switch and fade the effects and volumes of the sound
// system's channel groups, looked up by name at every step: a group that
// does not exist (or lacks the effect) is left alone, and so is everything
// while there is no sound system. "master" is the root group; the low-pass
// filter and the pitch shifter are the groups' DSP effects.

// Switches the low-pass filter of a group off (bypass) or on.
class BypassLowpass : public Oneshot {
    KRN_ACTION_CLASS
public:
    BypassLowpass(Symbol group, bool bypass) : m_group(group), m_bypass(bypass) {}
    void trigger() override;

private:
    Symbol m_group;
    bool m_bypass;
};

// Switches the pitch shifter of "master" off (bypass) or on.
class BypassPitchShift : public Oneshot {
    KRN_ACTION_CLASS
public:
    explicit BypassPitchShift(bool bypass) : m_bypass(bypass) {}
    void trigger() override;

private:
    bool m_bypass;
};

// Sets a group's volume; on "master", "music" and "sfx" the user volume in
// force.
class SetGroupVolume : public Oneshot {
public:
    SetGroupVolume(Symbol group, float volume) : m_group(group), m_volume(volume) {}
    void trigger() override;

private:
    Symbol m_group;
    float m_volume;
};

// A fade of one sound value from a start to a target. Reversed, the two
// swap.
class SoundFade : public Tween<float> {
public:
    void start() override;

protected:
    SoundFade(float duration, float start, float target) : Tween(start, target, duration) {}
    // Sets the start from the sound system when the fade takes it from there.
    virtual void takeStart() {}
};

// A group's low-pass cutoff (Hz); a start below 0 is the group's cutoff
// when the fade starts.
class FadeLowpassCutoff : public SoundFade {
    KRN_ACTION_CLASS
public:
    FadeLowpassCutoff(Symbol group, float duration, float target, float start = -1.0f)
        : SoundFade(duration, start, target), m_group(group)
    {
    }

protected:
    void takeStart() override;
    void apply(float cutoff) override;

private:
    Symbol m_group;
};

// A group's volume, from where it is when the fade starts; on "master",
// "music" and "sfx" the user volume in force.
class FadeGroupVolume : public SoundFade {
    KRN_ACTION_CLASS
public:
    FadeGroupVolume(Symbol group, float duration, float target) : SoundFade(duration, 0.0f, target), m_group(group) {}

protected:
    void takeStart() override;
    void apply(float volume) override;

private:
    Symbol m_group;
};

// The pitch factor of the pitch shifter of "master".
class FadePitchShift : public SoundFade {
    KRN_ACTION_CLASS
public:
    FadePitchShift(float duration, float from, float to) : SoundFade(duration, from, to) {}

protected:
    void apply(float pitch) override;
};

// One playing channel's volume, from where it is when the fade starts. The
// channel belongs to a component (a sound event, a music chunk) and lives as
// long as it: the fade reaches the channel only while that component, held
// by handle, is alive.
class FadeSoundVolume : public SoundFade {
    KRN_ACTION_CLASS
public:
    FadeSoundVolume(Component* owner, SoundChannel* channel, float duration, float target);

protected:
    void takeStart() override;
    void apply(float volume) override;

private:
    // The channel while its owner lives, else null.
    SoundChannel* channel() const;

    PoolHandle m_owner;
    SoundChannel* m_channel;
};

} // namespace Actions
} // namespace KRN
