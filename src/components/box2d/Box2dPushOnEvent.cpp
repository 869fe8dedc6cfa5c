/*
 * Turns a named node event into a push on the body. Loading stores the name, init passes it to
 * setEvent at SceneLoaded to make the subscription, and onEvent ignores its payload and calls the
 * same push that the callback exposes.
 */
#include "components/box2d/Box2dPushOnEvent.h"

#include "components/box2d/ControllerSupport.h"
#include "core/EventManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPushOnEvent)

void Box2dPushOnEvent::declareProperties(ComponentProperties<Box2dPushOnEvent>& p)
{
    p.field("event", &Box2dPushOnEvent::m_event, &Def::event);
    p.field("velocity", &Box2dPushOnEvent::m_velocity, &Def::velocity);
    p.field("massIndependent", &Box2dPushOnEvent::m_massIndependent, &Def::massIndependent);
    p.field("localPosition", &Box2dPushOnEvent::m_localPosition, &Def::localPosition);
    p.callback("push", &Box2dPushOnEvent::push).unsaved();
}

void Box2dPushOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = PoolHandle();
        m_subscribed = EventHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
    } else if (stage == InitStage::SceneLoaded) {
        setEvent(m_event);
    }
}

void Box2dPushOnEvent::setEvent(Symbol name)
{
    m_event = name;
    EventManager* events = the<EventManager>();
    // Before Created the name is just stored and a subscription held in m_subscribed is dropped;
    // init connects the stored name later, at SceneLoaded.
    if (initStage() < InitStage::Created) {
        events->unbind(this, &m_subscribed);
        return;
    }
    events->rebind<Box2dPushOnEvent, &Box2dPushOnEvent::onEvent>(this, owner(), &m_subscribed, name);
}

void Box2dPushOnEvent::onEvent(void*) { push(); }

// The body is looked up from its handle at each push, so a lookup that gives null makes the push
// do nothing.
void Box2dPushOnEvent::push()
{
    if (Box2dBody* body = Controllers::body(m_body))
        body->applyImpulseAtLocalPosition(m_velocity, m_localPosition, m_massIndependent);
}

} // namespace KRN
