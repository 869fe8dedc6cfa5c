/*
 * Carries out the sound actions: one-shots set a value in the sound system when triggered, fades
 * write one at each step. The group actions fetch the sound manager anew in each call, while
 * FadeSoundVolume writes straight to its channel once the owner's handle resolves. A fade settles
 * its beginning in start(); from then on the inherited step() passes interpolated values to
 * apply().
 */
#include "actions/SoundActions.h"

#include "audio/SoundChannel.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentRef.h"

namespace KRN::Actions {

KRN_REGISTER_ACTION(BypassLowpass)
KRN_REGISTER_ACTION(BypassPitchShift)
KRN_REGISTER_ACTION(FadeLowpassCutoff)
KRN_REGISTER_ACTION(FadeGroupVolume)
KRN_REGISTER_ACTION(FadePitchShift)
KRN_REGISTER_ACTION(FadeSoundVolume)

namespace {

SoundManager* soundActionsManager()
{
    return Singleton<SoundManager>::exists() ? Singleton<SoundManager>::instance() : nullptr;
}

Symbol masterGroupName() { return FixedSymbolize("master"); }

} // namespace

void BypassLowpass::trigger()
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setDSPBypass(sounds->getChannelGroup(m_group), DSP::Lowpass, m_bypass);
}

void BypassPitchShift::trigger()
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setDSPBypass(sounds->getChannelGroup(masterGroupName()), DSP::PitchShift, m_bypass);
}

void SetGroupVolume::trigger()
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setVolume(m_group, m_volume);
}

void SoundFade::start()
{
    FiniteTimeAction::start();
    takeStart();
    // Must follow takeStart(), which is why Tween::start() is bypassed above. A volume fade built
    // from 0 to 1 holds a difference of 1; if 0.2 is read as the start, the difference becomes
    // 0.8, and without this it would end at 1.2.
    m_span.aim();
}

void FadeLowpassCutoff::takeStart()
{
    SoundManager* sounds = soundActionsManager();
    // A cutoff of 0 or more, given or captured earlier, is kept when the action starts again.
    if (m_span.from < 0.0f && sounds)
        if (SoundManager::ChannelGroup* group = sounds->getChannelGroup(m_group))
            m_span.from = sounds->getDSPParameter(group, DSP::Lowpass, DSP::Cutoff);
}

void FadeLowpassCutoff::apply(float cutoff)
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setDSPParameter(sounds->getChannelGroup(m_group), DSP::Lowpass, DSP::Cutoff, cutoff);
}

void FadeGroupVolume::takeStart()
{
    // Read at every start, so after a reverse only the swapped target counts.
    if (SoundManager* sounds = soundActionsManager())
        m_span.from = sounds->getVolume(m_group);
}

void FadeGroupVolume::apply(float volume)
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setVolume(m_group, volume);
}

void FadePitchShift::apply(float pitch)
{
    if (SoundManager* sounds = soundActionsManager())
        sounds->setDSPParameter(sounds->getChannelGroup(masterGroupName()), DSP::PitchShift, DSP::Pitch, pitch);
}

FadeSoundVolume::FadeSoundVolume(Component* owner, SoundChannel* channel, float duration, float target)
    : SoundFade(duration, 0.0f, target), m_owner(handleOf(owner)), m_channel(channel)
{
}

SoundChannel* FadeSoundVolume::channel() const
{
    return m_channel && resolveComponent<Component>(m_owner) ? m_channel : nullptr;
}

void FadeSoundVolume::takeStart()
{
    if (const SoundChannel* c = channel())
        m_span.from = c->getVolume();
}

void FadeSoundVolume::apply(float volume)
{
    if (SoundChannel* c = channel())
        c->setVolume(volume);
}

} // namespace KRN::Actions
