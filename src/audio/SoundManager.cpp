/*
 * Owns the mixer and everything that hangs on it: the named channel groups, their volumes and
 * effects, the listeners that follow cameras, the sample clock and the loaded sounds. init builds
 * the mixer, then the groups, then the settings that act on them; update moves the listeners and
 * lets the mixer deliver its end notices; stop clears a level's share, and shutdown takes the rest
 * down with the mixer last. Most methods return quietly while there is no mixer or no group of the
 * name. Group pointers are shared between the name map, the level set and the effect map, so
 * releasing a group has to clean all three.
 */
#include "audio/SoundManager.h"

#include "audio/SoundChannel.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/ResourceFiles.h"
#include "platform/os/Logger.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

namespace KRN {

namespace {

// A camera whose listener id is set becomes a listener here.
const bool g_cameraListenersInstalled = [] {
    // Runs during static initialisation, as the initialiser of the constant; the lambdas look the
    // manager up only when a camera calls them.
    Camera2D::SoundListeners& listeners = Camera2D::soundListeners();
    listeners.set = [](const Camera2D* camera, bool listening) {
        SoundManager* sound = the<SoundManager>();
        if (listening)
            sound->registerListener(camera);
        else
            sound->unregisterListener(camera);
    };
    listeners.forget = [](const Camera2D* camera) {
        // A camera can be forgotten after the manager is gone, hence the check that set does
        // without.
        if (Singleton<SoundManager>::exists())
            the<SoundManager>()->unregisterListener(camera);
    };
    return true;
}();

Mixer::EffectType effectType(DSP::Type type)
{
    switch (type) {
    case DSP::Lowpass:
        return Mixer::EffectType::Lowpass;
    case DSP::Highpass:
        return Mixer::EffectType::Highpass;
    case DSP::ParamEq:
        return Mixer::EffectType::ParamEq;
    case DSP::SfxReverb:
        return Mixer::EffectType::SfxReverb;
    case DSP::PitchShift:
        return Mixer::EffectType::PitchShift;
    }
    // Reached only by a value outside the enumeration.
    return Mixer::EffectType::Lowpass;
}

// The parameter's index in the effect it belongs to.
int parameterIndex(DSP::Parameter parameter)
{
    // Indexed by the DSP::Parameter value, so the order here must follow that enumeration:
    // DSP::Delay is 8 and picks the ninth entry, ReverbDelay. A new parameter needs an entry here
    // and a new upper bound in the return below, which gives -1 for values out of range.
    static const int indices[] = {
        Mixer::Param::Cutoff,     Mixer::Param::Center,     Mixer::Param::Bandwidth, Mixer::Param::Gain,
        Mixer::Param::DryLevel,   Mixer::Param::ReverbLevel, Mixer::Param::Room,     Mixer::Param::DecayTime,
        Mixer::Param::ReverbDelay, Mixer::Param::Diffusion, Mixer::Param::Density,   Mixer::Param::RoomHF,
        Mixer::Param::RoomLF,     Mixer::Param::PitchFactor,
    };
    return parameter >= 0 && parameter <= DSP::Pitch ? indices[parameter] : -1;
}

bool readBool(const TiXmlElement* element, const char* name, bool fallback)
{
    const char* text = element->Attribute(name);
    if (!text)
        return fallback;
    // Starts as the fallback, so a read that stores nothing leaves the default in force.
    bool value = fallback;
    StringUtils::read(text, ' ', value);
    return value;
}

bool paused()
{
    // Without a game clock the game counts as running.
    return Singleton<GameClock>::exists() && the<GameClock>()->paused();
}

} // namespace

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    // The other singletons may be destroyed before this one, so each is checked before it is used.
    if (Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
    unsubscribePause();
    // Sounds go while their mixer still exists.
    unloadAll();
    m_system.reset();
}

// ---- Life cycle

void SoundManager::init()
{
    // A repeated init starts over: the old mixer and its groups go before a new one is made.
    if (m_system)
        shutdown();
    m_system = std::make_unique<Mixer::System>(1000);
    // Holders of Sound pointers compare this number, so a new mixer also makes them look their
    // sounds up again.
    ++s_resourceGeneration;
    const Mixer::OutputKind output = m_system->startOutput(s_output);
    m_sampleRate = Mixer::System::SampleRate;
    KRN_LOG("Inited SoundManager: samplerate (%u), numChannelsOut (%i), maxChannelsIn (%i), bits (%i)", m_sampleRate,
            int(Mixer::System::OutputChannels), 2, 32);
    KRN_LOG("Sound output: %s", output == Mixer::OutputKind::Automatic ? "audio device"
                                : output == Mixer::OutputKind::Null    ? "none (null output at wall-clock pace)"
                                                                       : "offline");
    m_masterGroup = m_system->masterGroup();
    // The start of the wall-clock span that shutdown compares with the mixed samples.
    m_started = std::chrono::steady_clock::now();

    const FixedSymbol empty;
    // Parents come before children, because registerChannelGroup looks the parent up at once and
    // attaches nothing when it is not found. "master" with an empty parent names the mixer's own
    // root group instead of creating one.
    registerChannelGroup(FixedSymbolize("master"), empty, true);
    registerChannelGroup(FixedSymbolize("sfx"), FixedSymbolize("master"), true);
    registerChannelGroup(FixedSymbolize("menu"), FixedSymbolize("sfx"), true);
    registerChannelGroup(FixedSymbolize("environment"), FixedSymbolize("sfx"), true);
    registerChannelGroup(FixedSymbolize("music"), FixedSymbolize("master"), true);
    registerChannelGroup(FixedSymbolize("video"), FixedSymbolize("master"), true);

    m_muteOnPause = false;
    m_listenerDistance = 10.0f;
    setNumListeners(1);
    // setNumListeners orients only the listeners it adds, so listener 0 is given its axes here in
    // case the mixer already had it.
    setListenerOrientation(V3f(0, 0, 1), V3f(0, 1, 0), 0);

    m_frozen = false;
    // The frozen counts were measured on the previous mixer's clock and mean nothing on the new
    // one.
    m_frozenTotal = m_frozenAt = 0;
    m_masterVolumes = V3f(1.0f);
    m_volume = m_musicVolume = m_sfxVolume = 1.0f;
    m_savedVolume = m_savedMusicVolume = m_savedSfxVolume = 1.0f;
    // Needs the groups registered above: a volume for an unknown group name goes nowhere.
    applyVolumes();
    setDefaultResourceName(FixedSymbolize("defaultSound"));

    // Comes after the members have their start values, since those are handed to the property
    // registration.
    registerProperties();
    subscribePause();
}

void SoundManager::registerProperties()
{
    PropertyRegistrar<SoundManager> p("SoundManager");
    p.member("muteOnPause", &SoundManager::m_muteOnPause, m_muteOnPause);
    p.rw("masterVolumes", &SoundManager::masterVolumes, &SoundManager::setMasterVolumes, m_masterVolumes,
         "min=0 max=1 step=0.05");
    // The three user volumes are bound to the saved values, not the current ones, so a temporary
    // setVolume does not show up in the configured setting.
    p.rw("volume", &SoundManager::savedVolume, &SoundManager::setSavedVolume, m_savedVolume, "min=0 max=1 step=0.05");
    p.rw("musicVolume", &SoundManager::savedMusicVolume, &SoundManager::setSavedMusicVolume, m_savedMusicVolume,
         "min=0 max=1 step=0.05");
    p.rw("sfxVolume", &SoundManager::savedSfxVolume, &SoundManager::setSavedSfxVolume, m_savedSfxVolume,
         "min=0 max=1 step=0.05");
    p.member("listenerDistance", &SoundManager::m_listenerDistance, m_listenerDistance);
    p.rw("dopplerScale", &SoundManager::dopplerScale, &SoundManager::setDopplerScale, dopplerScale());
    p.rw("distanceFactor", &SoundManager::distanceFactor, &SoundManager::setDistanceFactor, distanceFactor());

    ConfigurationManager* config = the<ConfigurationManager>();
    for (const char* key : {"muteOnPause", "masterVolumes", "volume", "musicVolume", "sfxVolume", "listenerDistance",
                            "dopplerScale", "distanceFactor"}) {
        // The key "volume" is tied to the property "SoundManager.volume"; each key in the list
        // must match a property name registered above.
        const std::string property = std::string("SoundManager.") + key;
        config->addConfigurationProperty(key, property.c_str(), this, "sound", true, true);
    }
}

void SoundManager::update()
{
    if (!m_system)
        return;
    // A registered camera is skipped while it is unused or has no listener id. The sign check
    // matters because the id is cast to unsigned: -1 would address listener 4294967295.
    for (const Camera2D* camera : m_listeners)
        if (camera->used() && camera->listenerID() >= 0)
            setListenerPosition(camera->position(), camera->velocity(), u32(camera->listenerID()));
    m_system->update();
}

void SoundManager::stop()
{
    // The pause handler goes with the level; reconfigure or init connects it again.
    unsubscribePause();
    // Lets the next level log its own missing sounds, even those of the same name.
    m_missingTold.clear();
    if (m_masterGroup) {
        m_masterGroup->stop();
        // A copy, because releaseChannelGroup erases from m_levelGroups and would invalidate the
        // iterator of a loop over the set itself.
        const std::set<ChannelGroup*> level = m_levelGroups;
        for (ChannelGroup* group : level)
            releaseChannelGroup(group);
    }
    m_listeners.clear();
}

void SoundManager::shutdown()
{
    // Has to run while the mixer exists: unload has it deliver the end notices of the sounds being
    // dropped.
    unloadAll();
    stop();
    if (m_system) {
        // How well the output kept time: without a device the null output
        // should have mixed as much as the wall clock says.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        // Must come before the mixer is reset, since mixerClock gives 0 without one. 441000
        // samples at 44100 Hz are logged as 10 s.
        KRN_LOG("Sound clock: %.3f s mixed in %.3f s", double(mixerClock()) / m_sampleRate, wall);
        // stop has already dropped the entries of the level groups, so what is left belongs to
        // persistent groups and the master. The effects go before the groups they are attached to.
        for (auto& group : m_dspEffects)
            for (auto& entry : group.second)
                m_system->releaseEffect(entry.second);
        m_dspEffects.clear();
        // The master group came from the mixer and was not created here, so it is not released by
        // hand.
        for (auto& entry : m_channelGroups)
            if (entry.second != m_masterGroup)
                m_system->releaseChannelGroup(entry.second);
        m_system->stopOutput();
    }
    // These maps hold plain pointers into the mixer, so they are emptied together with it.
    m_channelGroups.clear();
    m_levelGroups.clear();
    m_masterGroup = nullptr;
    m_system.reset();
    m_frozen = false;
}

void SoundManager::freeze()
{
    // A second freeze must not move m_frozenAt, or the time frozen so far would count as running
    // time.
    if (m_frozen)
        return;
    m_frozen = true;
    if (m_masterGroup)
        m_masterGroup->setPaused(true);
    // Holds the DSP clock at the moment of freezing. m_frozenTotal itself is left alone until
    // unfreeze.
    m_frozenAt = mixerClock() - m_frozenTotal;
}

void SoundManager::unfreeze()
{
    if (!m_frozen)
        return;
    m_frozen = false;
    // Chosen so that the DSP clock resumes at m_frozenAt. Frozen at 100000 and resumed at mixer
    // time 144100, the total is 44100 and the clock reads 100000 again. A second freeze at 200000
    // stores 155900; resuming at 210000 gives 54100, which is both pauses added up.
    m_frozenTotal = mixerClock() - m_frozenAt;
    if (m_masterGroup)
        m_masterGroup->setPaused(false);
}

void SoundManager::subscribePause()
{
    EventManager* events = the<EventManager>();
    Event* event = events->getEvent(FixedSymbolize("pauseToggled"));
    // The handler is connected to the event and the manager is also listed as its subscriber;
    // unsubscribePause undoes both.
    event->connectMethod<SoundManager, &SoundManager::onPauseToggled>(this);
    events->addSubscriber(this, event);
    m_pauseSubscribed = true;
}

void SoundManager::unsubscribePause()
{
    if (!m_pauseSubscribed || !Singleton<EventManager>::exists())
        return;
    EventManager* events = the<EventManager>();
    if (Event* event = events->findEvent(FindSymbol("pauseToggled"))) {
        event->disconnect(this);
        events->removeSubscriber(this, event);
    }
    m_pauseSubscribed = false;
}

void SoundManager::onPauseToggled(void*)
{
    // Takes the state from the game clock instead of flipping the mute, so a repeated event does
    // no harm.
    if (m_muteOnPause && m_masterGroup)
        m_masterGroup->setMute(paused());
}

void SoundManager::activateVideoPlayback(bool on)
{
    // Video and the other sound take turns: sfx and music pause while the video group runs, and
    // the reverse when it is switched off.
    for (const char* name : {"sfx", "music"})
        if (ChannelGroup* group = getChannelGroup(FindSymbol(name)))
            group->setPaused(on);
    if (ChannelGroup* video = getChannelGroup(FindSymbol("video")))
        video->setPaused(!on);
}

// ---- Channel groups

void SoundManager::registerChannelGroup(Symbol name, Symbol parent, bool persistent)
{
    if (!m_system)
        return;
    if (parent.empty() && name == FindFixedSymbol("master")) {
        m_channelGroups[name] = m_masterGroup;
        // The group carries a bare pointer to its name's text, which channelGroupName reads back,
        // so that text must live as long as the group does.
        m_masterGroup->setUserData(const_cast<char*>(name.c_str()));
        return;
    }
    ChannelGroup* parentGroup = getChannelGroup(parent);
    // A name already taken keeps its group, along with the parent and persistence it was first
    // given.
    if (getChannelGroup(name))
        return;
    // A persistent group outlives the level's names: its name is made fixed.
    if (persistent)
        name = FixedSymbolize(name.c_str());
    ChannelGroup* group = m_system->createChannelGroup(name.c_str());
    m_channelGroups[name] = group;
    if (parentGroup)
        parentGroup->addGroup(group);
    // Membership in this set is what makes a group a level group: stop releases its members and
    // isPersistentChannelGroup tests it.
    if (!persistent)
        m_levelGroups.insert(group);
    group->setUserData(const_cast<char*>(name.c_str()));
}

void SoundManager::releaseChannelGroup(Symbol name)
{
    if (ChannelGroup* group = getChannelGroup(name))
        releaseChannelGroup(group);
}

void SoundManager::releaseChannelGroup(ChannelGroup* group)
{
    // The master group is refused, as the whole tree hangs on it.
    if (!group || !m_system || group == m_masterGroup)
        return;
    m_dspEffects.erase(group); // the mixer releases a group's effects with it
    // Read before the release, because the name is found through the group's user data.
    const Symbol name = channelGroupName(group);
    m_system->releaseChannelGroup(group);
    // The entry is erased only when it still refers to this group, so a different group under the
    // same name is kept.
    auto it = m_channelGroups.find(name);
    if (it != m_channelGroups.end() && it->second == group)
        m_channelGroups.erase(it);
    m_levelGroups.erase(group);
}

SoundManager::ChannelGroup* SoundManager::getChannelGroup(Symbol name) const
{
    auto it = m_channelGroups.find(name);
    return it == m_channelGroups.end() ? nullptr : it->second;
}

Symbol SoundManager::channelGroupName(ChannelGroup* group) const
{
    const char* text = group ? static_cast<const char*>(group->userData()) : nullptr;
    return text ? AssignToSymbol(text) : Symbol();
}

bool SoundManager::isPersistentChannelGroup(Symbol name) const
{
    ChannelGroup* group = getChannelGroup(name);
    // An unknown name counts as not persistent.
    return group && !m_levelGroups.count(group);
}

void SoundManager::muteChannelGroup(Symbol name, bool mute)
{
    if (ChannelGroup* group = getChannelGroup(name))
        group->setMute(mute);
}

void SoundManager::addToChannelGroup(SoundChannel* channel, Symbol group)
{
    if (channel)
        channel->channel.setChannelGroup(getChannelGroup(group));
}

void SoundManager::set2DAttributes(V2f position, V2f velocity, Symbol group)
{
    if (ChannelGroup* g = getChannelGroup(group))
        g->override3DAttributes(V3f(position, 0.0f), V3f(velocity, 0.0f));
}

void SoundManager::setSpeakerType(SoundChannel* channel, Sound::SpeakerType type)
{
    // Only the type drc has an effect, a mute; for other types the channel is left as it is, and
    // nothing here unmutes it.
    if (channel && type == Sound::drc)
        channel->channel.setMute(true);
}

// ---- Volumes

void SoundManager::setGroupVolume(const char* name, float volume)
{
    if (ChannelGroup* group = getChannelGroup(FindSymbol(name)))
        group->setVolume(volume);
}

void SoundManager::applyVolumes()
{
    // Each user volume is scaled by one component of the master volumes: x for master, y for
    // music, z for sfx. An sfx volume of 0.5 with z at 0.8 sets the group to 0.4.
    if (m_masterGroup)
        m_masterGroup->setVolume(m_volume * m_masterVolumes.x);
    setGroupVolume("music", m_musicVolume * m_masterVolumes.y);
    setGroupVolume("sfx", m_sfxVolume * m_masterVolumes.z);
}

void SoundManager::setMasterVolumes(V3f volumes)
{
    m_masterVolumes = volumes;
    applyVolumes();
}

void SoundManager::setVolume(float volume)
{
    // Sets the current volume only. After setSavedVolume(0.8) and setVolume(0.2) the group follows
    // 0.2, while savedVolume still gives 0.8. Music and sfx work the same way.
    m_volume = volume;
    if (m_masterGroup)
        m_masterGroup->setVolume(m_volume * m_masterVolumes.x);
}

void SoundManager::setMusicVolume(float volume)
{
    m_musicVolume = volume;
    setGroupVolume("music", m_musicVolume * m_masterVolumes.y);
}

void SoundManager::setSfxVolume(float volume)
{
    m_sfxVolume = volume;
    setGroupVolume("sfx", m_sfxVolume * m_masterVolumes.z);
}

void SoundManager::setSavedVolume(float volume)
{
    m_savedVolume = volume;
    setVolume(volume);
}

void SoundManager::setSavedMusicVolume(float volume)
{
    m_savedMusicVolume = volume;
    setMusicVolume(volume);
}

void SoundManager::setSavedSfxVolume(float volume)
{
    m_savedSfxVolume = volume;
    setSfxVolume(volume);
}

float SoundManager::getVolume(Symbol group) const
{
    ChannelGroup* g = getChannelGroup(group);
    // The group's own volume, with the master factor already in it, unlike sfxVolume and
    // musicVolume, which give the unscaled value.
    return g ? g->volume() : 0.0f;
}

void SoundManager::setVolume(Symbol group, float volume)
{
    // These three go through their members, so that the next applyVolumes does not overwrite the
    // new value and the master factor is applied. Other groups have no stored volume and are set
    // directly.
    if (group == FindFixedSymbol("master"))
        setVolume(volume);
    else if (group == FindFixedSymbol("music"))
        setMusicVolume(volume);
    else if (group == FindFixedSymbol("sfx"))
        setSfxVolume(volume);
    else if (ChannelGroup* g = getChannelGroup(group))
        g->setVolume(volume);
}

// ---- 3-D settings and listeners

float SoundManager::dopplerScale() const
{
    float doppler = 1.0f;
    if (m_system)
        m_system->get3DSettings(&doppler, nullptr, nullptr);
    return doppler;
}

void SoundManager::setDopplerScale(float scale)
{
    if (!m_system)
        return;
    float doppler, distance, rolloff;
    // The mixer takes its three settings together, so the other two are read first and written
    // back unchanged. setDistanceFactor does the same.
    m_system->get3DSettings(&doppler, &distance, &rolloff);
    m_system->set3DSettings(scale, distance, rolloff);
}

float SoundManager::distanceFactor() const
{
    float distance = 1.0f;
    if (m_system)
        m_system->get3DSettings(nullptr, &distance, nullptr);
    return distance;
}

void SoundManager::setDistanceFactor(float factor)
{
    if (!m_system)
        return;
    float doppler, distance, rolloff;
    m_system->get3DSettings(&doppler, &distance, &rolloff);
    m_system->set3DSettings(doppler, factor, rolloff);
}

void SoundManager::setNumListeners(u8 count)
{
    if (!m_system)
        return;
    const unsigned current = m_system->numListeners();
    m_system->setNumListeners(count);
    // Only listeners that were added get the default axes; going from 1 to 3 touches listeners 1
    // and 2. The bound is the number the mixer reports, not the one asked for.
    for (unsigned i = current; i < m_system->numListeners(); ++i)
        setListenerOrientation(V3f(0, 0, 1), V3f(0, 1, 0), i);
}

u8 SoundManager::getNumListeners() const { return m_system ? u8(m_system->numListeners()) : 1; }

void SoundManager::registerListener(const Camera2D* camera)
{
    if (!camera)
        return;
    m_listeners.insert(camera);
    // Places the listener at once instead of at the next update, with no velocity. A camera
    // without an id is still kept, and update picks it up when it gets one.
    if (camera->listenerID() >= 0)
        setListenerPosition(camera->position(), V2f(0.0f), u32(camera->listenerID()));
}

void SoundManager::unregisterListener(const Camera2D* camera) { m_listeners.erase(camera); }

void SoundManager::setListenerPosition(V2f position, V2f velocity, u32 listener)
{
    if (!m_system)
        return;
    // Read, changed and written back, so that the orientation survives a move;
    // setListenerOrientation keeps the position in the same way.
    Mixer::Listener l = m_system->listener(listener);
    // The listener stands off the plane of the sounds. With m_listenerDistance at 4, a sound 3
    // units to the side of the camera is 5 units away. A changed distance takes effect when the
    // position is next set.
    l.position = V3f(position, m_listenerDistance);
    l.velocity = V3f(velocity, 0.0f);
    m_system->setListener(listener, l);
}

V3f SoundManager::getListenerPosition(u32 listener) const
{
    return m_system ? m_system->listener(listener).position : V3f(0.0f);
}

void SoundManager::setListenerOrientation(V3f forward, V3f up, u32 listener)
{
    if (!m_system)
        return;
    Mixer::Listener l = m_system->listener(listener);
    l.forward = forward;
    l.up = up;
    m_system->setListener(listener, l);
}

void SoundManager::dumpListenerPositions() const
{
    for (u32 i = 0; i < getNumListeners(); ++i) {
        const V3f p = getListenerPosition(i);
        KRN_LOG("Listener %u position: %5.2f %5.2f %5.2f", i, double(p.x), double(p.y), double(p.z));
    }
}

// ---- Effects

Mixer::Effect* SoundManager::effect(ChannelGroup* group, DSP::Type type) const
{
    // Null for a group without effects or without this type; the setters then do nothing and
    // getDSPParameter gives 0.
    auto g = m_dspEffects.find(group);
    if (g == m_dspEffects.end())
        return nullptr;
    auto e = g->second.find(type);
    return e == g->second.end() ? nullptr : e->second;
}

void SoundManager::addDSPEffect(ChannelGroup* group, DSP::Type type, bool bypass)
{
    if (!group || !m_system)
        return;
    // A second effect of a type is attached too; only the newest is addressed.
    Mixer::Effect* dsp = m_system->createEffect(effectType(type));
    // Set before the effect is attached, so a bypassed effect is not heard in between.
    dsp->setBypass(bypass);
    group->addEffect(dsp);
    m_dspEffects[group][type] = dsp;
}

Mixer::Effect* SoundManager::getDSPEffect(ChannelGroup* group, DSP::Type type) const { return effect(group, type); }

void SoundManager::setDSPBypass(ChannelGroup* group, DSP::Type type, bool bypass)
{
    if (Mixer::Effect* dsp = effect(group, type))
        dsp->setBypass(bypass);
}

float SoundManager::getDSPParameter(ChannelGroup* group, DSP::Type type, DSP::Parameter parameter) const
{
    Mixer::Effect* dsp = effect(group, type);
    return dsp ? dsp->parameter(parameterIndex(parameter)) : 0.0f;
}

void SoundManager::setDSPParameter(ChannelGroup* group, DSP::Type type, DSP::Parameter parameter, float value)
{
    if (Mixer::Effect* dsp = effect(group, type))
        dsp->setParameter(parameterIndex(parameter), value);
}

// A level of 1 gives 0, 0.5 about -693 and 0.1 about -2303. The test also keeps zero and negative
// levels away from the logarithm.
float SoundManager::levelToMillibels(float level) { return level > 0.0f ? 1000.0f * std::log(level) : -10000.0f; }

float SoundManager::wetLevelToMillibels(float level)
{
    // Both branches give 0 at a level of 1, so the curve has no jump there. Above it the rise is
    // linear: 1.5 gives 1000.
    return level >= 1.0f ? (level - 1.0f) * 2000.0f : levelToMillibels(level);
}

void SoundManager::setMasterReverb(DSP::Parameter parameter, float value)
{
    // Has an effect only after an SfxReverb was added to the master group with addDSPEffect.
    setDSPParameter(m_masterGroup, DSP::SfxReverb, parameter, value);
}

void SoundManager::setReverbDryMix(float level) { setMasterReverb(DSP::DryLevel, levelToMillibels(level)); }
void SoundManager::setReverbWetMix(float level) { setMasterReverb(DSP::WetLevel, wetLevelToMillibels(level)); }
void SoundManager::setReverbRoom(float level) { setMasterReverb(DSP::Room, levelToMillibels(level)); }
// Diffusion and density are scaled to percent, so 0.5 becomes 50; the levels around them go
// through the millibel conversion.
void SoundManager::setReverbDiffusion(float level) { setMasterReverb(DSP::Diffusion, level * 100.0f); }
void SoundManager::setReverbDensity(float level) { setMasterReverb(DSP::Density, level * 100.0f); }
void SoundManager::setReverbRoomHF(float level) { setMasterReverb(DSP::RoomHF, levelToMillibels(level)); }
void SoundManager::setReverbRoomLF(float level) { setMasterReverb(DSP::RoomLF, levelToMillibels(level)); }

// ---- Clock

u64 SoundManager::mixerClock() const { return m_system ? m_system->dspClock() : 0; }

u64 SoundManager::getDSPClock() const { return mixerClock() - m_frozenTotal; }

u64 SoundManager::timeInSamples(float seconds, bool absolute) const
{
    // The half sample rounds to the nearest whole one for positive times: 0.00002 s is 0.882
    // samples, becomes 1.382 and is cut to 1.
    const float n = float(m_sampleRate) * seconds + 0.5f;
    // Goes through a signed type because seconds may be negative, and a negative float must not be
    // converted straight to unsigned. NaN and infinity count as 0.
    const int64_t whole = std::isfinite(n) ? int64_t(n) : 0;
    return absolute ? u64(int64_t(getDSPClock()) + whole) : u64(whole);
}

float SoundManager::samplesInTime(u64 samples, bool relative) const
{
    // The unsigned difference is read as signed, so times in the past come out negative: sample
    // 1000 at clock 45100 is -44100 samples, or -1 s.
    if (relative)
        return float(double(int64_t(samples - getDSPClock())) / double(m_sampleRate));
    return float(double(samples) / double(m_sampleRate));
}

// -1 tells a missing mixer from one with nothing playing.
int SoundManager::getChannelsPlaying() const { return m_system ? m_system->channelsPlaying() : -1; }

// ---- Resources

Sound* SoundManager::get(FixedSymbol name) const
{
    if (Sound* sound = getIfLoaded(name))
        return sound;
    Sound* stand = ResourceManager<Sound>::get(name);
    // insert reports whether the name was new, which limits the log to one line per name until
    // stop clears the set. An empty name is not logged.
    if (!name.empty() && m_missingTold.insert(name).second)
        KRN_LOG("Sound '%s' is not loaded; %s", name.c_str(),
                stand ? "the default sound plays in its place" : "nothing plays");
    return stand;
}

Sound* SoundManager::load(FixedSymbol name, const Sound::Def* def)
{
    // A loaded name wins: the new definition is ignored and the sound already there is returned.
    if (getIfLoaded(name))
        return get(name);
    auto* sound = new Sound(m_system.get());
    if (def)
        sound->setDef(*def);
    sound->loadFromFile(sound->filename().c_str());
    // A failed read is only logged. The sound is registered all the same, without data, so the
    // name then counts as loaded.
    if (!sound->data() && !sound->filename().empty())
        KRN_LOG("Cannot read sound file '%s' of sound %s", sound->filename().c_str(), name.c_str());
    return registerResource(name, sound);
}

SoundManager::iterator SoundManager::unload(FixedSymbol name)
{
    // Raised before the end notices are delivered, so code that runs from them already sees the
    // new number. It rises even when the name was not loaded.
    ++s_resourceGeneration;
    if (Sound* sound = getIfLoaded(name)) {
        // Its channels stop and their owners hear of it now, while the
        // sound they count their plays on still exists.
        sound->unload();
        // The mixer's update hands out the end notices; only then does the base class let go of
        // the sound.
        if (m_system)
            m_system->update();
    }
    return ResourceManager<Sound>::unload(name);
}

// Restores the pause handler that stop disconnected; neither argument is used.
void SoundManager::reconfigure(FixedSymbol, const Sound::Def*) { subscribePause(); }

Sound::Def* SoundManager::createDefFromXml(const TiXmlElement* element, const char* firstFolder,
                                           const char* secondFolder) const
{
    // The caller owns the result. Without an element it holds the defaults, and each missing
    // attribute leaves its field as it was.
    auto* def = new Sound::Def();
    if (!element)
        return def;
    const char* filename = element->Attribute("filename");
    if (filename && *filename)
        def->filename = FixedSymbolize(ResourceFiles::resolve(firstFolder, secondFolder, filename).c_str());
    def->loop = readBool(element, "loop", def->loop);
    def->stream = readBool(element, "stream", def->stream);
    def->forceSoftware = readBool(element, "forceSoftware", def->forceSoftware);
    return def;
}

void SoundManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent || scope.empty())
        return;
    for (const Sound* sound : resourcesOfScope(scope)) {
        TiXmlElement element("sound");
        element.SetAttribute("name", sound->name().c_str());
        // Stored relative to the sounds folder, the form createDefFromXml resolves below its two
        // folders.
        element.SetAttribute("filename", ResourceFiles::relativeToFolder(sound->def()->filename.c_str(), "/sounds/"));
        const Sound::Def& def = *sound->def();
        // A flag is written only when it differs from the default, which keeps the elements short.
        if (def.loop != Sound::_defaultDef.loop)
            element.SetAttribute("loop", def.loop ? "true" : "false");
        if (def.stream != Sound::_defaultDef.stream)
            element.SetAttribute("stream", def.stream ? "true" : "false");
        if (def.forceSoftware != Sound::_defaultDef.forceSoftware)
            element.SetAttribute("forceSoftware", def.forceSoftware ? "true" : "false");
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent->InsertEndChild(element);
    }
}

} // namespace KRN
