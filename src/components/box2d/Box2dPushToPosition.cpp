/*
 * Steers a body towards a fixed point by recomputing its velocity each update from its present
 * speed and the direction from the owner's position to the target.
 */
#include "components/box2d/Box2dPushToPosition.h"

#include "components/box2d/ControllerSupport.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPushToPosition)

void Box2dPushToPosition::declareProperties(ComponentProperties<Box2dPushToPosition>& p)
{
    p.field("acceleration", &Box2dPushToPosition::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Box2dPushToPosition::m_maxSpeed, &Def::maxSpeed);
    p.field("target", &Box2dPushToPosition::m_target, &Def::target);
}

void Box2dPushToPosition::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body = PoolHandle();
    else if (stage == InitStage::Created)
        m_body = Controllers::bodyOf(owner());
}

void Box2dPushToPosition::update(UpdateStage::Enum)
{
    Box2dBody* body = Controllers::body(m_body);
    if (!body)
        return;
    // With the default cap of 130 and acceleration of 1, a body knocked up to 200 drops to 131 in
    // one update, and one at rest starts at 1.
    const float speed = std::min(m_maxSpeed, body->velocityLength()) + m_acceleration;
    body->setVelocity(Controllers::direction(m_target - owner()->position()) * speed);
}

} // namespace KRN
