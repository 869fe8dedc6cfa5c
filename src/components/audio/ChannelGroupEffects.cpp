/*
 * Three components that act on channel groups through the SoundManager. ReverbEffect instances
 * share one count of live instances, which decides whether the reverb is bypassed, and only live
 * ones write its parameters. FadeGroupVolume interpolates a volume in update and switches itself
 * off at the end. MuteChannelGroup sets the mute from the clock's pause state, once at level start
 * and again on each pause event.
 */
#include "components/audio/ChannelGroupEffects.h"

#include "audio/SoundManager.h"
#include "components/audio/RealTime.h"
#include "core/EventManager.h"
#include "core/GameClock.h"

namespace KRN {

namespace {

double realTime() { return AudioRealTime::now(); }

} // namespace

// ---- ReverbEffect

void ReverbEffect::declareProperties(ComponentProperties<ReverbEffect>& p)
{
    p.field("channelGroup", &ReverbEffect::m_channelGroup, &Def::channelGroup);
    p.accessor("dryLevel", &ReverbEffect::dryLevel, &ReverbEffect::setDryLevel, &Def::dryLevel, "min=0 max=1 step=0.1");
    p.accessor("wetLevel", &ReverbEffect::wetLevel, &ReverbEffect::setWetLevel, &Def::wetLevel, "min=0 max=2 step=0.1");
    p.accessor("room", &ReverbEffect::room, &ReverbEffect::setRoom, &Def::room, "min=0 max=1 step=0.05");
    p.accessor("decayTime", &ReverbEffect::decayTime, &ReverbEffect::setDecayTime, &Def::decayTime, "min=0.1 max=20");
    p.accessor("delay", &ReverbEffect::delay, &ReverbEffect::setDelay, &Def::delay, "min=0 max=0.1 step=0.002");
    p.accessor("diffusion", &ReverbEffect::diffusion, &ReverbEffect::setDiffusion, &Def::diffusion,
               "min=0 max=1 step=0.1");
    p.accessor("density", &ReverbEffect::density, &ReverbEffect::setDensity, &Def::density, "min=0 max=1 step=0.1");
    p.callback("switchOn", &ReverbEffect::switchOn);
    p.callback("switchOff", &ReverbEffect::switchOff);
}

namespace {

SoundManager::ChannelGroup* target(Symbol name)
{
    // Returning null here lets callers test one pointer and then use the SoundManager without a
    // check of their own.
    if (!Singleton<SoundManager>::exists())
        return nullptr;
    return the<SoundManager>()->getChannelGroup(name.empty() ? Symbol(FixedSymbolize("master")) : name);
}

} // namespace

void ReverbEffect::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_live = false;
    } else if (stage == InitStage::SceneLoaded) {
        SoundManager::ChannelGroup* group = target(m_channelGroup);
        // Added only if the group has none yet, so several instances on one group share a single
        // reverb.
        if (group && !the<SoundManager>()->getDSPEffect(group, DSP::SfxReverb))
            the<SoundManager>()->addDSPEffect(group, DSP::SfxReverb, true);
        // An instance switched on before this stage was counted, but its parameters were held
        // back; they are written now.
        if (m_live)
            useParameters();
        // Needed for instances that are not live as well: a reverb just added must be bypassed
        // while the count is 0, and must sound if another instance is already live.
        updateBypass();
    }
}

void ReverbEffect::deInit()
{
    // A live instance that goes away no longer holds the reverb on.
    if (m_live) {
        // Cleared along with the count, so that this instance cannot be subtracted twice.
        m_live = false;
        if (referenceCount > 0)
            --referenceCount;
        if (initStage() >= InitStage::SceneLoaded)
            updateBypass();
    }
    Super::deInit();
}

void ReverbEffect::updateBypass()
{
    // The count spans all instances: with two live, switching one off leaves 1 and the reverb
    // stays on; only at 0 is it bypassed.
    if (SoundManager::ChannelGroup* group = target(m_channelGroup))
        the<SoundManager>()->setDSPBypass(group, DSP::SfxReverb, referenceCount == 0);
}

void ReverbEffect::write(int parameter, float value)
{
    // An instance that is not live only stores its values, so it cannot disturb what a live one
    // has written.
    if (!m_live)
        return;
    if (SoundManager::ChannelGroup* group = target(m_channelGroup))
        the<SoundManager>()->setDSPParameter(group, DSP::SfxReverb, DSP::Parameter(parameter), value);
}

void ReverbEffect::setDryLevel(float level)
{
    m_dryLevel = level;
    // The field keeps the linear level, so the getter returns what was set; only the effect
    // receives millibels.
    write(DSP::DryLevel, SoundManager::levelToMillibels(level));
}

void ReverbEffect::setWetLevel(float level)
{
    m_wetLevel = level;
    // This level may go up to 2 by its property range, not 1, and has its own conversion.
    write(DSP::WetLevel, SoundManager::wetLevelToMillibels(level));
}

void ReverbEffect::setRoom(float level)
{
    m_room = level;
    write(DSP::Room, SoundManager::levelToMillibels(level));
}

void ReverbEffect::setDecayTime(float seconds)
{
    m_decayTime = seconds;
    write(DSP::DecayTime, seconds);
}

void ReverbEffect::setDelay(float seconds)
{
    m_delay = seconds;
    write(DSP::Delay, seconds);
}

void ReverbEffect::setDiffusion(float level)
{
    m_diffusion = level;
    // The effect takes a percentage: 0.5 is written as 50. Density works the same way.
    write(DSP::Diffusion, level * 100.0f);
}

void ReverbEffect::setDensity(float level)
{
    m_density = level;
    write(DSP::Density, level * 100.0f);
}

void ReverbEffect::useParameters()
{
    // Each setter gets its own field back, purely for the write to the effect. m_live must already
    // be true, or write drops them all.
    setDryLevel(m_dryLevel);
    setWetLevel(m_wetLevel);
    setRoom(m_room);
    setDecayTime(m_decayTime);
    setDelay(m_delay);
    setDiffusion(m_diffusion);
    setDensity(m_density);
}

void ReverbEffect::setLive(bool live)
{
    // Keeps it to one count per instance: a second switchOn in a row changes nothing, so a single
    // switchOff is enough to undo it.
    if (live == m_live)
        return;
    // Set before useParameters, since write tests this flag.
    m_live = live;
    if (live) {
        ++referenceCount;
        // Before SceneLoaded the reverb may not be on the group yet, so only the count changes and
        // init catches up later.
        if (initStage() >= InitStage::SceneLoaded)
            useParameters();
    } else if (referenceCount > 0) {
        --referenceCount;
    }
    // Comes last, so the bypass follows the new count and the parameters are in place before the
    // reverb is heard.
    if (initStage() >= InitStage::SceneLoaded)
        updateBypass();
}

KRN_REGISTER_COMPONENT(ReverbEffect)

// ---- FadeGroupVolume

void FadeGroupVolume::declareProperties(ComponentProperties<FadeGroupVolume>& p)
{
    p.field("group", &FadeGroupVolume::m_group, &Def::group);
    p.field("volume", &FadeGroupVolume::m_volume, &Def::volume, "min=0 max=1 step=0.05 ");
    p.field("duration", &FadeGroupVolume::m_duration, &Def::duration, "min=0 step=0.05 ");
    p.callback("fade", &FadeGroupVolume::fade);
}

void FadeGroupVolume::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_startTime = 0.0f;
        m_startVolume = 0.0f;
    } else if (stage == InitStage::Created && Singleton<SoundManager>::exists()) {
        // A fade that runs before "fade" was called starts from where the group is.
        m_startVolume = the<SoundManager>()->getVolume(m_group);
    }
}

void FadeGroupVolume::fade()
{
    // Time and volume are both taken afresh, so calling fade during a running fade continues from
    // the volume reached, without a jump.
    m_startTime = float(realTime());
    m_startVolume = the<SoundManager>()->getVolume(m_group);
    // Sets update going again, which deactivates the component at the end of each fade.
    setActive(true);
}

void FadeGroupVolume::update(UpdateStage::Enum)
{
    SoundManager* sounds = the<SoundManager>();
    // With a duration of 2, a start of 1.0 and a target of 0.2, half a second gives t = 0.25 and a
    // volume of 0.8. A duration of 0 gives infinity or NaN; both fail the comparison below, so the
    // target volume is set at once.
    const float t = (float(realTime()) - m_startTime) / m_duration;
    if (t <= 1.0f) {
        sounds->setVolume(m_group, m_startVolume + t * (m_volume - m_startVolume));
        return;
    }
    // Past the end, or no duration at all.
    sounds->setVolume(m_group, m_volume);
    // Stops the writes, so that later volume changes from elsewhere are not overwritten by a
    // finished fade.
    setActive(false);
}

KRN_REGISTER_COMPONENT(FadeGroupVolume)

// ---- MuteChannelGroup

void MuteChannelGroup::declareProperties(ComponentProperties<MuteChannelGroup>& p)
{
    p.field("channelGroup", &MuteChannelGroup::m_channelGroup, &Def::channelGroup);
    p.field("activeInPause", &MuteChannelGroup::m_activeInPause, &Def::activeInPause);
}

void MuteChannelGroup::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::LevelStarted)
        return;
    // The event only reports changes, so the state at level start has to be applied by hand. The
    // null payload does no harm, as the handler reads the clock instead.
    onPauseToggled(nullptr);
    EventManager* events = the<EventManager>();
    Event* event = events->getEvent(FixedSymbolize("pauseToggled"));
    event->connectMethod<MuteChannelGroup, &MuteChannelGroup::onPauseToggled>(this);
    events->addSubscriber(this, event);
}

void MuteChannelGroup::onPauseToggled(void*)
{
    // Without a GameClock the game counts as running.
    const bool paused = Singleton<GameClock>::exists() && the<GameClock>()->paused();
    // Muted when the two differ: with activeInPause set, a running game gives false != true and
    // mutes, and a paused one gives true != true and sounds.
    the<SoundManager>()->muteChannelGroup(m_channelGroup, paused != m_activeInPause);
}

KRN_REGISTER_COMPONENT(MuteChannelGroup)

} // namespace KRN
