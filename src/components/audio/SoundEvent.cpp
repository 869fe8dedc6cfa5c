/*
 * Starts a sound on a channel of its own, sets the channel up and then passes the play on to a
 * linked event of the same node. play() follows the links by recursion, stop() and stopLoop() by a
 * loop, and each keeps a list of events reached so that a ring of links ends. m_playCounter joins
 * the two sides: play() raises it and stop() lowers it, which is how a single-instance event knows
 * when its last user has gone. Event subscriptions wait for SceneLoaded, and the channel group for
 * Created.
 */
#include "components/audio/SoundEvent.h"

#include "audio/SoundManager.h"
#include "components/audio/RealTime.h"
#include "components/audio/SoundPositioner.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace KRN {

namespace {

// A uniform draw in [0, 1] from the process-wide sequence.
double draw() { return double(std::rand()) / 2147483647.0; }

// The sound events of one chain already reached by the current play: a
// link back into the chain ends it.
std::vector<const SoundEvent*>& chain()
{
    // Shared by the nested play() calls, so each sees the events above it. Each call that pushes
    // itself also pops itself, which leaves the list empty between plays. No lock guards it, so
    // plays must stay on one thread.
    static std::vector<const SoundEvent*> events;
    return events;
}

void registerEnums()
{
    // These labels also serve as channel group names: setSoundType() looks up the label of a type
    // and puts its sounds in that group. Renaming one here therefore changes the group too; "none"
    // and "positional" get their groups in another way.
    Enum* types = Enum::getOrCreate("SoundType", SoundEvent::SoundTypeId);
    types->add("none", Sound::none);
    types->add("sfx", Sound::sfx);
    types->add("environment", Sound::environment);
    types->add("positional", Sound::positional);
    types->add("music", Sound::music);
    types->add("menu", Sound::menu);
    types->add("video", Sound::video);
    Enum* speakers = Enum::getOrCreate("SpeakerType", SoundEvent::SpeakerTypeId);
    speakers->add("default", Sound::Default);
    speakers->add("tv", Sound::tv);
    speakers->add("drc", Sound::drc);
    speakers->add("drc + tv", Sound::drcAndTv);
}

} // namespace

void SoundEvent::declareProperties(ComponentProperties<SoundEvent>& p)
{
    registerEnums();
    p.accessor<PropertyType::Sound>("sound", &SoundEvent::sound, &SoundEvent::setSound, &Def::sound);
    p.accessor("playEvent", &SoundEvent::playEvent, &SoundEvent::setPlayEvent, &Def::playEvent);
    p.accessor("stopEvent", &SoundEvent::stopEvent, &SoundEvent::setStopEvent, &Def::stopEvent);
    p.accessor("volume", &SoundEvent::volume, &SoundEvent::setVolume, &Def::volume, "min=0 max=1 step=0.05");
    p.accessor("pan", &SoundEvent::pan, &SoundEvent::setPan, &Def::pan, "min=-1 max=1 step=0.1");
    p.accessor("pitch", &SoundEvent::pitch, &SoundEvent::setPitch, &Def::pitch, "min=0 max=10 step=0.1");
    p.accessor("variations", &SoundEvent::variations, &SoundEvent::setVariations, &Def::variations);
    p.field("offsetRange", &SoundEvent::m_offsetRange, &Def::offsetRange);
    p.accessor<SoundTypeId>("soundType", &SoundEvent::soundType, &SoundEvent::setSoundType, &Def::soundType);
    p.field<SpeakerTypeId>("speakerType", &SoundEvent::m_speakerType, &Def::speakerType);
    p.accessor("distances", &SoundEvent::distances, &SoundEvent::setDistances, &Def::distances);
    p.field("priority", &SoundEvent::m_priority, &Def::priority);
    p.field("singleInstance", &SoundEvent::m_singleInstance, &Def::singleInstance);
    p.field("minInterval", &SoundEvent::m_minInterval, &Def::minInterval);
    p.accessor<PropertyType::Name>("linkedSoundName", &SoundEvent::linkedSoundName, &SoundEvent::setLinkedSoundName,
                                   &Def::linkedSoundName);
    p.callback("play", &SoundEvent::playOnce);
    p.callback("stop", &SoundEvent::stop);
    p.callback("stopLoop", &SoundEvent::stopLoop);
    p.wo("playAt", &SoundEvent::playAt, "min=0 max=1");
}

void SoundEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_groupName = Symbol();
        m_playEvent = m_stopEvent = Symbol();
        m_playBound = m_stopBound = EventHandle();
        m_positional = false;
        m_playCounter = 0;
        // Far enough in the past that the first play passes any ordinary minimum interval: at time
        // 0 the elapsed time is already 10000000 s.
        m_lastStart = -10000000.0;
        m_linkNotified = false;
        m_resource = nullptr;
        break;
    case InitStage::Created:
        // A type set before this stage was only stored, because the group name may need the
        // owner's full name. Setting it again now works out the group.
        setSoundType(m_soundType);
        break;
    case InitStage::SceneLoaded:
        bind(&m_playBound, m_playEvent, true);
        bind(&m_stopBound, m_stopEvent, false);
        break;
    default:
        break;
    }
}

void SoundEvent::deInit()
{
    // Stopped while the handles still refer to their channels; once the list is cleared, this
    // component could no longer reach them.
    stopChannels();
    m_slots.clear(); // each handle detaches from its channel
    m_playBound = m_stopBound = EventHandle();
    Super::deInit();
}

// ---- Settings

Sound* SoundEvent::getSound(Symbol name)
{
    return Singleton<SoundManager>::exists() ? the<SoundManager>()->get(FixedSymbolize(name.c_str())) : nullptr;
}

void SoundEvent::setResolved(Symbol name, Sound* sound)
{
    m_sound = name;
    m_resource = sound;
    // The generation is stored along with the pointer, and resource() trusts the pointer only as
    // long as the two numbers agree.
    m_resourceGeneration = Singleton<SoundManager>::exists() ? the<SoundManager>()->resourceGeneration() : 0;
}

void SoundEvent::setSound(Symbol name) { setResolved(name, name.empty() ? nullptr : getSound(name)); }

Sound* SoundEvent::resource()
{
    if (m_sound.empty() || !Singleton<SoundManager>::exists())
        return nullptr;
    // Something was unloaded since the lookup, so the pointer may be stale. setSound() looks the
    // name up again and stores the new generation, so one change costs one lookup.
    if (the<SoundManager>()->resourceGeneration() != m_resourceGeneration)
        setSound(m_sound);
    return m_resource;
}

// Moves one event subscription; before SceneLoaded only the name is kept.
void SoundEvent::bind(EventHandle* bound, Symbol name, bool play)
{
    EventManager* events = the<EventManager>();
    if (play)
        events->rebind<SoundEvent, &SoundEvent::onPlay>(this, owner(), bound, name);
    else
        events->rebind<SoundEvent, &SoundEvent::onStop>(this, owner(), bound, name);
}

void SoundEvent::setPlayEvent(Symbol name)
{
    m_playEvent = name;
    if (initStage() >= InitStage::SceneLoaded && owner())
        bind(&m_playBound, name, true);
}

void SoundEvent::setStopEvent(Symbol name)
{
    m_stopEvent = name;
    if (initStage() >= InitStage::SceneLoaded && owner())
        bind(&m_stopBound, name, false);
}

void SoundEvent::setSoundType(uint32_t type)
{
    m_soundType = type;
    if (initStage() < InitStage::Created || !owner())
        return;
    if (type == Sound::positional) {
        // The whole name, however long: the node's positioner registers the same.
        m_groupName = Symbolize((std::string(owner()->fullName().c_str()) + ".positional").c_str());
        m_positional = true;
        return;
    }
    m_positional = false;
    if (type == Sound::none) {
        // Sounds without a type go straight to the master group, not to one named after the label
        // "none".
        m_groupName = FixedSymbolize("master");
        return;
    }
    const Enum* types = Enum::get(SoundTypeId);
    const FixedSymbol label = types ? types->getLabel(type) : FixedSymbol();
    m_groupName = label;
}

void SoundEvent::setDistances(V2f distances)
{
    m_distances = distances;
    const float height = Singleton<SoundManager>::exists() ? the<SoundManager>()->listenerDistance() : 10.0f;
    // The settings are distances on the plane, but the listener sits at a height above it, so the
    // channel needs the slanted length. With a height of 10, a distance of 5 becomes sqrt(25 +
    // 100), about 11.18, while 150 becomes about 150.33. m_distances keeps the plane values for
    // the getter and the debug circle.
    m_distances3D = V2f(std::sqrt(distances.x * distances.x + height * height),
                        std::sqrt(distances.y * distances.y + height * height));
}

void SoundEvent::setVolume(float volume)
{
    m_volume = volume;
    const double r = draw();
    // The spread is cut at the limits before the draw, so results do not pile up at an end: volume
    // 0.9 with a half spread of 0.2 draws evenly from 0.7 to 1.0. One draw serves all channels of
    // the event.
    const float lo = std::max(volume - m_halfSpread.x, 0.0f), hi = std::min(volume + m_halfSpread.x, 1.0f);
    const float v = float(lo + (hi - lo) * r);
    for (SoundChannel& slot : m_slots)
        slot.setVolume(v);
}

void SoundEvent::setPan(float pan)
{
    m_pan = pan;
    const double r = draw();
    const float lo = std::max(pan - m_halfSpread.y, -1.0f), hi = std::min(pan + m_halfSpread.y, 1.0f);
    const float p = float(lo + (hi - lo) * r);
    for (SoundChannel& slot : m_slots)
        slot.setPan(p);
}

void SoundEvent::setPitch(float pitch)
{
    m_pitch = pitch;
    const double r = draw();
    // Pitch has no limits here: 1.0 with a half spread of 0.1 gives 0.9 to 1.1.
    const float p = float(double(pitch) + double(m_halfSpread.z) * (2.0 * r - 1.0));
    for (SoundChannel& slot : m_slots)
        slot.setPitch(p);
}

// ---- Playing

SoundEvent* SoundEvent::linked()
{
    if (m_linkedSoundName.empty() || !owner())
        return nullptr;
    Component* c = owner()->getComponentByType(_info.type, true, m_linkedSoundName, false, false);
    // The flag is shared with the warning about looping links, so an event gives one notice in all
    // until it is initialised again.
    if (!c && !m_linkNotified) {
        m_linkNotified = true;
        const std::string text = std::string("No linked SoundEvent named '") + m_linkedSoundName.c_str() + "'";
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
    }
    return static_cast<SoundEvent*>(c);
}

void SoundEvent::play(float factor)
{
    if (!active())
        return;
    const double now = AudioRealTime::now();
    const double elapsed = now - m_lastStart;
    // A single-instance event starts only when its counter is 0. The default interval of -1 lets
    // each start through. A refused play still goes on to the linked event and the counter below.
    const bool pass = (!m_singleInstance || m_playCounter == 0) && elapsed >= double(m_minInterval);
    Sound* sound = pass ? resource() : nullptr;
    if (sound) {
        SoundManager* sounds = the<SoundManager>();
        // A channel that has finished is used again before the list grows. The list type matters:
        // adding an entry leaves the other channels at their addresses.
        auto slot = std::find_if(m_slots.begin(), m_slots.end(), [](const SoundChannel& s) { return !s.isPlaying(); });
        if (slot == m_slots.end())
            slot = m_slots.emplace(m_slots.end());
        SoundChannel& channel = *slot;
        sound->play(&channel, true);
        sounds->addToChannelGroup(&channel, m_groupName);
        sounds->setSpeakerType(&channel, Sound::SpeakerType(m_speakerType));

        // Four draws are made at each start, even where a spread is zero, so the settings do not
        // change how far the shared random sequence moves on.
        const double r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw();
        // A range of (0, 200000) and a draw of 0.25 give 50000 microseconds, or 0.05 s. The
        // default range gives 0 and skips the seek.
        const double offset = double(m_offsetRange.x) + double(m_offsetRange.y - m_offsetRange.x) * r1;
        if (offset > 0.000001)
            channel.setPosition(float(offset));
        // The factor scales the volume before the spread is added: factor 0.5, volume 0.8 and a
        // half spread of 0.1 draw from 0.3 to 0.5.
        const float v = factor * m_volume;
        const double vlo = std::max(v - m_halfSpread.x, 0.0f), vhi = std::min(v + m_halfSpread.x, 1.0f);
        const float volume = float(vlo + (vhi - vlo) * r2);
        const double plo = std::max(m_pan - m_halfSpread.y, -1.0f), phi = std::min(m_pan + m_halfSpread.y, 1.0f);
        const float pan = float(plo + (phi - plo) * r3);
        // The spread is taken in samples per second and divided by the rate again, so it acts as a
        // plain ratio. At 44100 Hz a half spread of 0.1 is 4410; a draw of 0.75 gives 2205 / 44100
        // = 0.05, so pitch 1.0 becomes 1.05.
        const double rate = sound->getSampleRate(), spread = double(m_halfSpread.z) * rate;
        const float pitch = float((2.0 * spread * r4 - spread) / rate + double(m_pitch));
        channel.setVolume(volume);
        channel.setPan(pan);
        channel.setPitch(pitch);
        channel.setPositioned(m_positional);
        if (m_positional && owner()) {
            channel.setDistances(m_distances3D.x, m_distances3D.y);
            // The node's world position: the positioner puts its group there too.
            const SoundPositioner* positioner = owner()->getComponent<SoundPositioner>();
            // Without a positioner the sound still plays at the node's place, with no velocity.
            const V2f velocity = positioner ? positioner->soundVelocity() : V2f(0.0f);
            channel.set2dAttributes(owner()->worldPosition(), velocity);
        }
        channel.setPriority(m_priority);
        // Released last, with group, volume, pitch and position in place; sooner, the beginning
        // could be heard with settings not yet made.
        channel.setPaused(false);
        // Noted only for a real start, so refused plays do not prolong the wait: with an interval
        // of 0.5 s, a start at 0 and a refusal at 0.3 still allow a start at 0.5.
        m_lastStart = now;
        // The linked event is scaled by the volume drawn here, so it follows the variation: 0.5
        // here and a linked volume of 0.8 give 0.4 before its own spread. If nothing started, the
        // incoming factor is passed on unchanged.
        factor = volume;
    }

    if (!m_linkedSoundName.empty()) {
        std::vector<const SoundEvent*>& reached = chain();
        reached.push_back(this);
        if (SoundEvent* next = linked()) {
            if (std::find(reached.begin(), reached.end(), next) == reached.end()) {
                next->play(factor);
            } else if (!m_linkNotified) {
                m_linkNotified = true;
                const std::string text = std::string("Linked sound events loop back to '") + next->name().c_str() + "'";
                Notices::notify(WarnLevel::Warning, text.c_str(), this);
            }
        }
        reached.pop_back();
    }
    // Plays that started no sound count as well, so that each has a stop to match it. Only a play
    // on an inactive component goes uncounted.
    ++m_playCounter;
}

void SoundEvent::stopChannels()
{
    for (SoundChannel& slot : m_slots)
        slot.stop();
}

void SoundEvent::stop()
{
    // Holds the count before this stop. A single-instance event played twice sees 2 at the first
    // stop and carries on, linked events included; at the second it sees 1 and goes silent.
    const int32_t noted = m_playCounter--;
    if (m_singleInstance && noted > 1)
        return;
    stopChannels();
    std::vector<const SoundEvent*> reached{this};
    for (SoundEvent* current = this; !current->m_linkedSoundName.empty();) {
        SoundEvent* next = current->linked();
        if (!next)
            return;
        if (std::find(reached.begin(), reached.end(), next) != reached.end()) {
            if (!current->m_linkNotified) {
                current->m_linkNotified = true;
                const std::string text = std::string("Linked sound events loop back to '") + next->name().c_str() + "'";
                Notices::notify(WarnLevel::Warning, text.c_str(), current);
            }
            return;
        }
        reached.push_back(next);
        // Linked events follow the same counter rule. One that is still in use ends the walk, so
        // events further along keep both their sound and their count.
        const int32_t count = next->m_playCounter--;
        if (next->m_singleInstance && count >= 2)
            return;
        next->stopChannels();
        current = next;
    }
}

void SoundEvent::stopLoop()
{
    // Starts empty because the loop adds each event itself, this one included. Counters stay as
    // they are: ending the loops does not stand in for a stop().
    std::vector<const SoundEvent*> reached;
    for (SoundEvent* current = this; current;) {
        if (std::find(reached.begin(), reached.end(), current) != reached.end())
            return;
        reached.push_back(current);
        // With no repeats left, a channel plays its current pass to the end instead of being cut
        // off.
        for (SoundChannel& slot : current->m_slots)
            slot.setLoopCount(0);
        current = current->linked();
    }
}

bool SoundEvent::isPlaying() const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [](const SoundChannel& s) { return s.isPlaying(); });
}

void SoundEvent::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::DebugDrawExtra || !m_positional || !active() || !owner())
        return;
    // Drawn with the plane distance, not the slanted one the channels use. The opacity follows the
    // volume: 0.5 gives 0.05.
    Primitives::drawCircle(owner()->worldPosition(), m_distances.y, V4f(0.2f, 1.0f, 0.2f, m_volume * 0.1f), true,
                           V2f(0.0f), Layer::Value(52), 15.0f);
}

KRN_REGISTER_COMPONENT(SoundEvent)

} // namespace KRN
