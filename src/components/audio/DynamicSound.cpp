/*
 * Turns numbers into the volume of a sound event. The base class looks its SoundEvent up at stage
 * Created and keeps a handle; trigger() maps a parameter to a volume and playSound() hands that to
 * the event. The derived kinds supply the parameter: one from a collision event it connects to at
 * Created, the other from a float property it resolves at SceneLoaded. Until those stages have
 * run, a trigger has nothing to play or to read.
 */
#include "components/audio/DynamicSound.h"

#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/CollisionEvent.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/Property.h"

#include <algorithm>
#include <string>

namespace KRN {

namespace {

void warn(Component* component, const std::string& text)
{
    Notices::notify(WarnLevel::Warning, text.c_str(), component);
}

} // namespace

// ---- DynamicSound

void DynamicSound::declareProperties(ComponentProperties<DynamicSound>& p)
{
    p.field("parameterRange", &DynamicSound::m_parameterRange, &Def::parameterRange);
    p.field("minVolume", &DynamicSound::m_minVolume, &Def::minVolume);
    p.field("maxVolume", &DynamicSound::m_maxVolume, &Def::maxVolume);
    p.field("updateVolume", &DynamicSound::m_updateVolume, &Def::updateVolume);
    // Backed by a method instead of a field: each write runs trigger(), so writing the same value
    // twice acts twice.
    p.wo("parameter", static_cast<void (DynamicSound::*)(float)>(&DynamicSound::trigger));
}

void DynamicSound::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_soundEvent = PoolHandle();
    else if (stage == InitStage::Created)
        findSoundEvent();
}

void DynamicSound::findSoundEvent()
{
    // Cleared first, so that a failed search leaves no earlier handle behind.
    m_soundEvent = PoolHandle();
    Component* found = nullptr;
    // The name is the key of the match, so a component without a name or an owner skips the search
    // and ends in the warning.
    if (!name().empty() && owner())
        found = owner()->getComponentByType(SoundEvent::_info.type, true, name(), false, false);
    if (found) {
        m_soundEvent = found->handle;
        return;
    }
    warn(this, std::string("No matching SoundEvent component named '") + name().c_str() + "' for '" +
                   className().c_str() + "'");
}

SoundEvent* DynamicSound::soundEvent() const
{
    // Resolved again for each operation, since the component behind the handle may go away between
    // two calls.
    return static_cast<SoundEvent*>(ComponentManager::resolveHandle(m_soundEvent));
}

void DynamicSound::trigger(float parameter)
{
    if (!active())
        return;
    const float lo = m_parameterRange.x, hi = m_parameterRange.y;
    float volume = 0.0f;
    // Below the range the trigger is dropped, unless updateVolume is set: then volume 0, not
    // minVolume, is passed on, which silences a playing event without stopping it.
    if (parameter < lo) {
        if (!m_updateVolume)
            return;
    } else {
        // With the default ranges, 55 gives t = 0.5 and volume 0.55, while 200 is clamped to t = 1
        // and volume 1. An empty range would divide by zero, so there a parameter that reaches it
        // gets maxVolume.
        const float t = lo == hi ? 1.0f : std::clamp((parameter - lo) / (hi - lo), 0.0f, 1.0f);
        volume = m_minVolume + (m_maxVolume - m_minVolume) * t;
    }
    playSound(volume);
}

void DynamicSound::playSound(float volume)
{
    SoundEvent* event = soundEvent();
    if (!event)
        return;
    // Without updateVolume every trigger calls play(), even while the event is still playing.
    if (m_updateVolume && event->isPlaying())
        event->setVolume(volume);
    else
        event->play(volume);
}

void DynamicSound::stopSound()
{
    SoundEvent* event = soundEvent();
    if (event && event->isPlaying())
        event->stop();
}

bool DynamicSound::isLoop()
{
    SoundEvent* event = soundEvent();
    const Sound* sound = event ? SoundEvent::getSound(event->sound()) : nullptr;
    return sound && sound->loop();
}

KRN_REGISTER_COMPONENT(DynamicSound)

// ---- CollisionSound

void CollisionSound::declareProperties(ComponentProperties<CollisionSound>& p)
{
    p.accessor<PropertyType::Name>("collisionEventComponent", &CollisionSound::collisionEventComponent,
                                   &CollisionSound::setCollisionEventComponent, &Def::collisionEventComponent);
    p.require("CollisionEvent");
}

void CollisionSound::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_warned = false;
    else if (stage == InitStage::Created)
        setCollisionEventComponent(m_collisionEventComponent);
}

void CollisionSound::setCollisionEventComponent(Symbol name)
{
    m_collisionEventComponent = name;
    if (initStage() < InitStage::Created || !owner())
        return;
    Component* source = nullptr;
    if (name.empty())
        source = owner()->getComponentByType(CollisionEvent::_info.type, true, Symbol(), false, false);
    else
        for (Component* c : owner()->components())
            if (c->type() == CollisionEvent::_info.type && c->name() == name) {
                // Among components of the same name the first in the node's list wins.
                source = c;
                break;
            }
    if (!source) {
        // Warns once, however often a name without a match is set.
        if (!m_warned) {
            m_warned = true;
            warn(this, name.empty() ? std::string("No CollisionEvent component on the node")
                                    : std::string("No CollisionEvent component named '") + name.c_str() + "'");
        }
        return;
    }
    const Symbol event = static_cast<CollisionEvent*>(source)->event();
    EventManager* events = the<EventManager>();
    // A source whose event name is empty connects nothing, and does so without a warning.
    if (Event* signal = event.empty() ? nullptr : events->getEvent(owner(), event.c_str())) {
        signal->connectMethod<CollisionSound, &CollisionSound::onCollision>(this);
        events->addSubscriber(this, signal);
    }
}

void CollisionSound::onCollision(void* payload)
{
    // The payload arrives untyped, so the connected event must be sent with a Contact; a null
    // payload is ignored.
    if (active() && payload)
        trigger(static_cast<const CollisionEvent::Contact*>(payload)->impactStrength);
}

KRN_REGISTER_COMPONENT(CollisionSound)

// ---- PropertyBasedSound

void PropertyBasedSound::declareProperties(ComponentProperties<PropertyBasedSound>& p)
{
    p.accessor<PropertyType::Path>("path", &PropertyBasedSound::path, &PropertyBasedSound::setPath, &Def::path);
    p.field("continuous", &PropertyBasedSound::m_continuous, &Def::continuous);
    // The cast picks the overload without arguments, as trigger(float) is visible in this class
    // too.
    p.callback("trigger", static_cast<void (PropertyBasedSound::*)()>(&PropertyBasedSound::trigger));
}

void PropertyBasedSound::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_reference.clear();
    else if (stage == InitStage::SceneLoaded)
        updatePropertyReference();
}

void PropertyBasedSound::setPath(Symbol path)
{
    m_path = path;
    // Earlier than this the path is only stored, and init() resolves it once the scene is loaded.
    if (initStage() >= InitStage::SceneLoaded)
        updatePropertyReference();
}

void PropertyBasedSound::updatePropertyReference()
{
    int32_t found = 0;
    const HeldReference::Outcome outcome = m_reference.resolve(owner(), m_path, PropertyType::F32, true, &found);
    const std::string path = m_path.c_str();
    switch (outcome) {
    case HeldReference::Outcome::Resolved:
        return;
    case HeldReference::Outcome::Unresolved:
        warn(this, "Didn't find property '" + path + "'");
        return;
    case HeldReference::Outcome::WrongType: {
        // Read as f32 it would be read at the wrong size: it stays unresolved.
        warn(this, "Only f32 properties are supported, " + path + " is not");
        // Resolves a second time into a throwaway reference, without asking for F32, to learn
        // whether the property is unreadable as well; m_reference is not touched.
        HeldReference probe;
        if (probe.resolve(owner(), m_path, 0, true) == HeldReference::Outcome::Unreadable)
            warn(this, "Propery " + path + " is not readable!");
        return;
    }
    case HeldReference::Outcome::Unreadable:
        warn(this, "Propery " + path + " is not readable!");
        return;
    }
}

void PropertyBasedSound::trigger()
{
    if (!active())
        return;
    // The property is read at the moment of the trigger; while the reference is unresolved nothing
    // happens.
    if (const PropertyReference* reference = m_reference.get())
        DynamicSound::trigger(reference->get<float>());
}

void PropertyBasedSound::update(UpdateStage::Enum stage)
{
    // Unless updateVolume is set, a value within or above the range calls play() again on every
    // tick.
    if (stage == UpdateStage::TickLogic && m_continuous)
        trigger();
}

void PropertyBasedSound::setActive(bool active)
{
    // Must come first: trigger() tests active() and would drop the call made on activation.
    // stopSound() makes no such test, so it still works after deactivation.
    Super::setActive(active);
    if (initStage() < InitStage::LevelStarted)
        return;
    if (active)
        trigger();
    else if (isLoop())
        stopSound();
}

KRN_REGISTER_COMPONENT(PropertyBasedSound)

} // namespace KRN
