/*
 * Draws the bodies inside a trigger towards the owner's pivot by applying a force to each of them
 * on every tick. The trigger is found by name once the component is Created and kept as a handle.
 * The nodes inside and their bodies are looked up anew in each update, so nothing is remembered
 * about a body that leaves.
 */
#include "components/box2d/Box2dPuller.h"

#include "components/box2d/ControllerSupport.h"

#include <algorithm>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPuller)

void Box2dPuller::declareProperties(ComponentProperties<Box2dPuller>& p)
{
    p.field("acceleration", &Box2dPuller::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Box2dPuller::m_maxSpeed, &Def::maxSpeed);
    p.field("forceFactor", &Box2dPuller::m_forceFactor, &Def::forceFactor);
    p.accessor("trigger", &Box2dPuller::trigger, &Box2dPuller::setTrigger, &Def::trigger);
}

void Box2dPuller::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_triggerComponent = PoolHandle();
    else if (stage == InitStage::Created)
        setTrigger(m_trigger);
}

void Box2dPuller::setTrigger(Symbol name)
{
    m_trigger = name;
    if (initStage() >= InitStage::Created)
        m_triggerComponent = Controllers::triggerOf(owner(), name);
}

void Box2dPuller::update(UpdateStage::Enum)
{
    Trigger* trigger = Controllers::trigger(m_triggerComponent);
    if (!trigger)
        return;
    std::vector<Node*> inside;
    trigger->nodesInside(&inside);
    const V2f pivot = owner()->pivotWorldPosition();
    for (Node* node : inside) {
        Box2dBody* body = Controllers::body(Controllers::bodyOf(node));
        if (!body)
            continue;
        const V2f v = body->velocity();
        const V2f d = Controllers::direction(pivot - body->position());
        // maxSpeed acts as a floor, so a faster body is not slowed on its way in. At rest with the
        // defaults the speed is 150 and the force 450 along d; moving at 200 along d it is 200.8,
        // which leaves a force of about 2.4.
        const float speed = std::max(m_maxSpeed, glm::length(v) + m_acceleration);
        body->applyForceAtCenter((d * speed - v) * m_forceFactor, true);
    }
}

} // namespace KRN
