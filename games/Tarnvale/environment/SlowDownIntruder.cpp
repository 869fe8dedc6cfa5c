/*
 * Brakes nodes that move too fast while they are inside an area. The enter and leave events keep a
 * list of node handles, and update walks it every tick, handing each node's body to slowDownBody.
 * The list is emptied both at Allocated and in deInit, so no handles carry over into another use
 * of the component.
 */
#include "Tarnvale/environment/SlowDownIntruder.h"

#include "Tarnvale/bird/Pilot.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace KorrinGames {

void SlowDownIntruder::declareProperties(KRN::ComponentProperties<SlowDownIntruder>& p)
{
    p.field("maxSpeed", &SlowDownIntruder::m_maxSpeed, &Def::maxSpeed);
    p.field("dampFactor", &SlowDownIntruder::m_dampFactor, &Def::dampFactor);
    p.field("birdDampingMultiplier", &SlowDownIntruder::m_birdDampingMultiplier, &Def::birdDampingMultiplier);
}

void SlowDownIntruder::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_intruders.clear();
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* enter = events->getEvent(owner(), "onEnter");
    enter->connectMethod<SlowDownIntruder, &SlowDownIntruder::onEnter>(this);
    events->addSubscriber(this, enter);
    KRN::Event* exit = events->getEvent(owner(), "onExit");
    exit->connectMethod<SlowDownIntruder, &SlowDownIntruder::onLeave>(this);
    events->addSubscriber(this, exit);
}

void SlowDownIntruder::deInit()
{
    m_intruders.clear();
    Super::deInit();
}

void SlowDownIntruder::onEnter(void* payload)
{
    if (const auto* node = static_cast<const KRN::Node*>(payload))
        m_intruders.push_back(node->handle);
}

void SlowDownIntruder::onLeave(void* payload)
{
    const auto* node = static_cast<const KRN::Node*>(payload);
    if (!node)
        return;
    // Removes one entry only: a node that entered twice stays listed, and braked, until its second
    // leave.
    const auto it = std::find(m_intruders.begin(), m_intruders.end(), node->handle);
    if (it != m_intruders.end())
        m_intruders.erase(it);
}

KRN::V2f SlowDownIntruder::slowDownBody(KRN::Box2dBody* body)
{
    if (!body)
        return KRN::V2f(0.0f, 0.0f);
    const KRN::V2f v = body->velocity();
    const float s = glm::length(v);
    // The negated test also stops a NaN speed. With maxSpeed at zero or more, a body at rest
    // returns here, so the division by s below is not reached with zero.
    if (!(s > m_maxSpeed))
        return KRN::V2f(0.0f, 0.0f);
    // At speed 14, maxSpeed 10 and dampFactor 10 the force is 4 * 10 = 40 against the motion; a
    // node with a Pilot gets 60 at multiplier 1.5.
    KRN::V2f force = -v / s * (s - m_maxSpeed) * m_dampFactor;
    const KRN::Node* node = body->owner();
    if (node && node->getComponent<Pilot>())
        force *= m_birdDampingMultiplier;
    body->applyForceAtCenter(force, false);
    return force;
}

void SlowDownIntruder::update(KRN::UpdateStage::Enum)
{
    // A node destroyed inside leaves without a leave event: forget it.
    std::erase_if(m_intruders, [](KRN::PoolHandle handle) { return KRN::Node::get(handle) == nullptr; });
    // Braking sends no events, so the list stays as it is meanwhile.
    for (const KRN::PoolHandle handle : m_intruders) {
        // Not null here, because the dead handles were erased just above.
        const KRN::Node* node = KRN::Node::get(handle);
        // A fixture on a child node of its body has no body to brake.
        slowDownBody(static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false)));
    }
}

KRN_REGISTER_COMPONENT(SlowDownIntruder)

} // namespace KorrinGames
