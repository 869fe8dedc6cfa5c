/*
 * Pushes bodies that stay inside a trigger. SceneLoaded finds the trigger and subscribes onStay to
 * its stay event; from then on each event delivers one node, whose body receives a force built
 * from a direction, a distance factor and a velocity factor. No state is kept between events.
 */
#include "components/box2d/ForceField.h"

#include "components/box2d/ControllerSupport.h"
#include "core/EventManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(ForceField)

void ForceField::declareProperties(ComponentProperties<ForceField>& p)
{
    p.field("force", &ForceField::m_force, &Def::force);
    p.field("angle", &ForceField::m_angle, &Def::angle);
    p.field("minVelocity", &ForceField::m_minVelocity, &Def::minVelocity);
    p.field("minDistance", &ForceField::m_minDistance, &Def::minDistance);
    p.field("radial", &ForceField::m_radial, &Def::radial);
    p.field("massIndependent", &ForceField::m_massIndependent, &Def::massIndependent);
    p.field("trigger", &ForceField::m_trigger, &Def::trigger);
}

void ForceField::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    Trigger* trigger = Controllers::trigger(Controllers::triggerOf(owner(), m_trigger));
    if (!trigger)
        return;
    trigger->setSendStayEvent(true);
    EventManager* events = the<EventManager>();
    if (Event* stay = events->getEvent(owner(), trigger->stayEventName().c_str())) {
        // onStay is virtual, so calling through this member pointer reaches a derived class's
        // override.
        stay->connectMethod<ForceField, &ForceField::onStay>(this);
        events->addSubscriber(this, stay);
    }
}

void ForceField::onStay(void* payload)
{
    if (!active())
        return;
    Box2dBody* body = Controllers::body(Controllers::bodyOf(static_cast<Node*>(payload)));
    if (!body)
        return;
    V2f dir;
    float fall = 1.0f;
    if (m_radial) {
        const V2f r = body->position() - owner()->pivotWorldPosition();
        const float distance = glm::length(r);
        // At the pivot itself there is no radial direction to divide out.
        if (distance < FLT_EPSILON)
            return;
        // With m_minDistance 8, a body 2 units away gets 2 / 8 = 0.25 of the force.
        if (m_minDistance > 0.0f)
            fall = std::clamp(distance / m_minDistance, 0.0f, 1.0f);
        // The sign goes into dir and the magnitude stays positive, so the fading below measures
        // speed along the actual push.
        const float sign = m_force > 0.0f ? 1.0f : m_force < 0.0f ? -1.0f : 0.0f;
        dir = r / distance * sign;
    } else {
        const float a = m_angle * 0.017453292f;
        dir = V2f(std::cos(a), std::sin(a));
    }
    const float magnitude = fall * std::fabs(m_force);
    float k = 1.0f;
    const V2f v = body->velocity();
    const float speed = glm::length(v);
    // Moving at 3 along the force with m_minVelocity 4 leaves 1 - 3 / 4 = 0.25; moving against it
    // clamps to full strength.
    if (m_minVelocity > 0.0f && speed >= FLT_EPSILON)
        k = std::clamp(1.0f - glm::dot(v / speed, dir) * speed / m_minVelocity, 0.0f, 1.0f);
    body->applyForceAtCenter(dir * magnitude * k, m_massIndependent);
}

} // namespace KRN
