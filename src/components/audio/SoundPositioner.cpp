/*
 * Registers a channel group named after the owner node and feeds it 2D positions. The group is
 * registered at the Created stage and released in deInit. In between, update and the node's
 * spawned event read the node's world position, unless the position is manual, while the
 * write-only properties call the setters directly. Both routes end in setPosition, which forwards
 * to the sound manager once the group has a name.
 */
#include "components/audio/SoundPositioner.h"

#include "audio/SoundManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <string>

namespace KRN {

void SoundPositioner::declareProperties(ComponentProperties<SoundPositioner>& p)
{
    p.field("manualPosition", &SoundPositioner::m_manual, &Def::manualPosition);
    p.wo("position", &SoundPositioner::setPosition);
    p.wo("positionX", &SoundPositioner::setPositionX);
    p.wo("positionY", &SoundPositioner::setPositionY);
}

void SoundPositioner::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_group = Symbol();
        m_last = V2f(0.0f);
    }
    if (stage != InitStage::Created || !owner())
        return;
    m_group = Symbolize((std::string(owner()->fullName().c_str()) + ".positional").c_str());
    the<SoundManager>()->registerChannelGroup(m_group, FixedSymbolize("environment"), false);
    updatePosition();
    EventManager* events = the<EventManager>();
    if (Event* spawned = events->getEvent(owner(), "spawned")) {
        spawned->connectMethod<SoundPositioner, &SoundPositioner::onSpawned>(this);
        events->addSubscriber(this, spawned);
    }
}

void SoundPositioner::deInit()
{
    Super::deInit();
    // An empty name means that Created never registered a group.
    if (!m_group.empty() && Singleton<SoundManager>::exists())
        the<SoundManager>()->releaseChannelGroup(m_group);
    m_group = Symbol();
}

void SoundPositioner::update(UpdateStage::Enum) { updatePosition(); }

// The physics bodies are not part of the engine yet: until they are, every
// node is at rest for its sounds. The body's velocity belongs here.
V2f SoundPositioner::soundVelocity() const { return V2f(0.0f); }

void SoundPositioner::setPosition(V2f position)
{
    // Kept even without a group, because setPositionX and setPositionY take the other coordinate
    // from here: after (3, 4), setPositionX(7) gives (7, 4).
    m_last = position;
    if (Singleton<SoundManager>::exists() && !m_group.empty())
        the<SoundManager>()->set2DAttributes(position, soundVelocity(), m_group);
}

void SoundPositioner::updatePosition()
{
    if (!m_manual && owner())
        setPosition(owner()->worldPosition());
}

KRN_REGISTER_COMPONENT(SoundPositioner)

} // namespace KRN
