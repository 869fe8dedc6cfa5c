/*
 * Resolves a trigger by name once the component is created, then on each update overwrites the
 * velocity of the bodies found inside it so that they head for the owner's position. Without a
 * trigger the update does nothing.
 */
#include "components/box2d/Box2dMagnetTriggered.h"

#include "components/box2d/ControllerSupport.h"

#include <algorithm>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dMagnetTriggered)

void Box2dMagnetTriggered::declareProperties(ComponentProperties<Box2dMagnetTriggered>& p)
{
    p.field("acceleration", &Box2dMagnetTriggered::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Box2dMagnetTriggered::m_maxSpeed, &Def::maxSpeed);
    p.field("massIndependent", &Box2dMagnetTriggered::m_massIndependent, &Def::massIndependent);
    p.accessor("trigger", &Box2dMagnetTriggered::trigger, &Box2dMagnetTriggered::setTrigger, &Def::trigger);
}

void Box2dMagnetTriggered::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_triggerComponent = PoolHandle();
    else if (stage == InitStage::Created)
        setTrigger(m_trigger);
}

void Box2dMagnetTriggered::setTrigger(Symbol name)
{
    m_trigger = name;
    // Before the Created stage only the name is kept; init calls this again then to look the
    // trigger up.
    if (initStage() >= InitStage::Created)
        m_triggerComponent = Controllers::triggerOf(owner(), name);
}

void Box2dMagnetTriggered::update(UpdateStage::Enum)
{
    Trigger* trigger = Controllers::trigger(m_triggerComponent);
    if (!trigger)
        return;
    std::vector<Node*> inside;
    trigger->nodesInside(&inside);
    const V2f here = Controllers::worldPosition(owner());
    for (Node* node : inside) {
        Box2dBody* body = Controllers::body(Controllers::bodyOf(node));
        if (!body)
            continue;
        // A speed of 129.5 plus 1 is capped at 130, and a body at 200 is slowed to 130. Only the
        // length of the old velocity survives, so sideways motion is lost.
        const float speed = std::min(m_maxSpeed, body->velocityLength() + m_acceleration);
        body->setVelocity(Controllers::direction(here - body->position()) * speed);
    }
}

} // namespace KRN
