/*
 * Looks up the node's body at the Created stage and corrects its speed on each update; a body that
 * no longer resolves is skipped.
 */
#include "components/box2d/Box2dMaintainVelocity.h"

#include "components/box2d/ControllerSupport.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dMaintainVelocity)

void Box2dMaintainVelocity::declareProperties(ComponentProperties<Box2dMaintainVelocity>& p)
{
    p.field("velocity", &Box2dMaintainVelocity::m_velocity, &Def::velocity);
}

void Box2dMaintainVelocity::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body = PoolHandle();
    else if (stage == InitStage::Created)
        m_body = Controllers::bodyOf(owner());
}

void Box2dMaintainVelocity::update(UpdateStage::Enum)
{
    Box2dBody* body = Controllers::body(m_body);
    if (!body)
        return;
    const V2f v = body->velocity();
    // The argument is the wanted velocity minus the present one: for v = (3, 4) and speed 10 it is
    // (6, 8) - (3, 4) = (3, 4).
    body->applyImpulseAtCenter(Controllers::direction(v) * m_velocity - v, true);
}

} // namespace KRN
