/*
 * Slides a node frame by frame once an event has started it. onEvent records the start point, and
 * update adds a step, then reads the node's position back to see whether the offset is covered.
 * The stop event and setActive both go through restore, which ends the slide without "moveDone".
 */
#include "components/spatial/Move.h"

#include "components/box2d/ControllerSupport.h"
#include "components/spatial/MotionSupport.h"
#include "core/GameClock.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Move)

void Move::declareProperties(ComponentProperties<Move>& p)
{
    p.field("moveBy", &Move::m_moveBy, &Def::moveBy);
    p.field("speed", &Move::m_speed, &Def::speed, "step=0.1 min=0");
    p.field("stopEvent", &Move::m_stopEvent, &Def::stopEvent);
    p.callback("move", &Move::trigger).unsaved();
}

void Move::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied && owner()) {
        owner()->setDynamic(true);
    } else if (stage == InitStage::SceneLoaded) {
        m_moving = false;
        // Until this stage only the name is held; passing it again makes the subscription, which
        // the shared helper refuses before SceneLoaded.
        setStopEvent(m_stopEvent);
    }
}

void Move::setStopEvent(Symbol name) { Motion::setStopEvent<Move, &Move::onStopEvent>(this, &m_stopEvent, &m_stopBound, name); }

void Move::onEvent(void*)
{
    if (!active() || m_moving || !owner())
        return;
    m_moving = true;
    m_start = owner()->position();
}

void Move::update(UpdateStage::Enum)
{
    if (!m_moving)
        return;
    Node* node = owner();
    const V2f step = Controllers::direction(m_moveBy) * (float(the<GameClock>()->dt()) * m_speed);
    Motion::placeNode(node, node->position() + step);
    // Squared lengths are compared: for moveBy (3, 4) the limit is 25, so 5 units travelled goes
    // on and 5.5 (30.25) ends the slide.
    const V2f travelled = node->position() - m_start;
    if (glm::dot(travelled, travelled) <= glm::dot(m_moveBy, m_moveBy))
        return;
    node->setPosition(m_start + m_moveBy);
    Motion::markMoved(node);
    // Cleared before the event goes out, so that a handler calling onEvent is not turned away by
    // its guard.
    m_moving = false;
    the<EventManager>()->emitNodeEvent(node, "moveDone", this);
}

void Move::restore()
{
    m_moving = false;
    if (const Node::Def* def = Motion::createdPose(owner())) {
        owner()->setPosition(def->position);
        owner()->setDirty();
    }
}

void Move::onStopEvent(void*) { restore(); }

void Move::setActive(bool active)
{
    restore();
    Super::setActive(active);
}

} // namespace KRN
