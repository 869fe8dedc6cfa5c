/*
 * Moves a node in a straight line by fixed steps. move records the start and the distance, and
 * update counts that distance down until it snaps the node onto the goal and sends the event.
 */
#include "components/box2d/MoveTo.h"

#include "components/box2d/ControllerSupport.h"
#include "core/EventManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(MoveTo)

void MoveTo::declareProperties(ComponentProperties<MoveTo>& p)
{
    p.field("moveTo", &MoveTo::m_moveTo, &Def::moveTo);
    p.field("speed", &MoveTo::m_speed, &Def::speed, "step=0.1 min=0");
    p.callback("move", &MoveTo::move).unsaved();
}

void MoveTo::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = PoolHandle();
        m_moving = false;
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
        owner()->setDynamic(true);
    } else if (stage == InitStage::SceneLoaded) {
        m_moving = false;
    }
}

void MoveTo::move()
{
    if (!active() || m_moving || !owner())
        return;
    m_moving = true;
    m_start = owner()->position();
    m_remaining = glm::length(m_moveTo - m_start);
}

void MoveTo::update(UpdateStage::Enum)
{
    if (!m_moving)
        return;
    Node* node = owner();
    // A fixed tick of travel: the time scale plays no part.
    const V2f step = Controllers::direction(m_moveTo - m_start) * (0.0055555557f * m_speed);
    m_remaining -= glm::length(step);
    Box2dBody* body = node->isPhysical() ? Controllers::body(m_body) : nullptr;
    if (body) {
        body->setModelPosition(node->position() + step);
    } else {
        node->setPosition(node->position() + step);
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
    // The last step may overshoot and leave a negative remainder; the exact placement below
    // corrects that. A zero-length trip ends on its first update.
    if (m_remaining >= 1e-6f)
        return;
    node->setPosition(m_moveTo);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    // Cleared before the event, so a listener can call move again.
    m_moving = false;
    the<EventManager>()->emitNodeEvent(node, "moveDone", this);
}

} // namespace KRN
