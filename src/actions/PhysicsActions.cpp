/*
 * Drives a rigid body over time: one action feeds it an acceleration, the others move a damping
 * value towards a target. The body is looked up from its handle at each use, so a missing one
 * skips the write while timing goes on.
 */
#include "actions/PhysicsActions.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"

#include <utility>

namespace KRN::Actions {

Box2dBodyAction::Box2dBodyAction(Box2dBody* body, float duration) : FiniteTimeAction(duration), m_body(handleOf(body))
{
}

Box2dBody* Box2dBodyAction::body() const { return resolveComponent<Box2dBody>(m_body); }

void ApplyAcceleration::update(float dt)
{
    Tween::update(dt);
    if (m_elapsed > m_duration)
        finish();
}

void ApplyAcceleration::reverse()
{
    ActionBase::reverse();
    const V2f from = m_span.from;
    // Both ends swap and change sign, so the old start must be saved first: 2 to 6 becomes -6 to
    // -2.
    m_span.from = -m_span.to;
    m_span.to = -from;
    m_span.aim();
}

void ApplyAcceleration::apply(V2f acceleration)
{
    // The body's guard refuses a vector that is not finite.
    if (Box2dBody* b = body())
        b->applyForceAtCenter(acceleration, true);
}

void ChangeDamping::start()
{
    // Without a body the previous start value stays, and the span is still aimed.
    if (const Box2dBody* b = body())
        m_span.from = (b->*m_read)();
    m_span.aim();
}

void ChangeDamping::reverse()
{
    ActionBase::reverse();
    std::swap(m_span.from, m_span.to);
}

void ChangeDamping::apply(float damping)
{
    if (Box2dBody* b = body())
        (b->*m_write)(damping);
}

// The getter and setter must belong to the same damping, since start reads through one and apply
// writes through the other.
ChangeLinearDamping::ChangeLinearDamping(Box2dBody* body, float duration, float target)
    : ChangeDamping(body, duration, target, &Box2dBody::linearDamping, &Box2dBody::setLinearDamping)
{
}

ChangeAngularDamping::ChangeAngularDamping(Box2dBody* body, float duration, float target)
    : ChangeDamping(body, duration, target, &Box2dBody::angularDamping, &Box2dBody::setAngularDamping)
{
}

} // namespace KRN::Actions
