/*
 * Holds a body near a set velocity by applying, at each update, an impulse made from the
 * difference between the wanted and the present velocity.
 */
#include "components/box2d/Box2dPusher.h"

#include "components/box2d/ControllerSupport.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPusher)

void Box2dPusher::declareProperties(ComponentProperties<Box2dPusher>& p)
{
    p.field("velocity", &Box2dPusher::m_velocity, &Def::velocity);
    p.field("massIndependent", &Box2dPusher::m_massIndependent, &Def::massIndependent);
}

void Box2dPusher::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_body = PoolHandle();
    else if (stage == InitStage::Created)
        m_body = Controllers::bodyOf(owner());
}

// For a wanted (10, 0) and a body at (4, 0) the impulse is (6, 0); at (13, 0) it is (-3, 0), which
// brakes.
void Box2dPusher::update(UpdateStage::Enum)
{
    if (Box2dBody* body = Controllers::body(m_body))
        body->applyImpulseAtCenter(m_velocity - body->velocity(), m_massIndependent);
}

} // namespace KRN
