/*
 * Turns a node a little each frame and moves it so that its pivot stays put. onEvent only sets the
 * flag that update checks; update first adjusts the speed, then rotates, then corrects the
 * position. stop just clears the flag, while the stop event and setActive go through restore.
 */
#include "components/spatial/Rotate.h"

#include "components/spatial/MotionSupport.h"
#include "core/GameClock.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Rotate)

void Rotate::declareProperties(ComponentProperties<Rotate>& p)
{
    p.field("speed", &Rotate::m_speed, &Def::speed, "step=0.1");
    p.field("acceleration", &Rotate::m_acceleration, &Def::acceleration, "step=0.1");
    p.field("maxSpeed", &Rotate::m_maxSpeed, &Def::maxSpeed, "step=0.1");
    p.field("stopEvent", &Rotate::m_stopEvent, &Def::stopEvent);
    p.callback("rotate", &Rotate::trigger).unsaved();
    p.callback("stop", &Rotate::stop).unsaved();
}

void Rotate::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied && owner()) {
        owner()->setDynamic(true);
    } else if (stage == InitStage::SceneLoaded) {
        m_rotating = false;
        setStopEvent(m_stopEvent);
    }
}

void Rotate::setStopEvent(Symbol name)
{
    Motion::setStopEvent<Rotate, &Rotate::onStopEvent>(this, &m_stopEvent, &m_stopBound, name);
}

void Rotate::onEvent(void*)
{
    if (active())
        m_rotating = true;
}

void Rotate::update(UpdateStage::Enum)
{
    if (!m_rotating)
        return;
    Node* node = owner();
    const float dt = float(the<GameClock>()->dt());
    // With speed 10, acceleration 30, maxSpeed 20 and a dt of 0.5 the sum 25 is cut to 20, after
    // which the test fails and the speed holds. The default maxSpeed of 0 never lets acceleration
    // act.
    if (std::fabs(m_speed) < std::fabs(m_maxSpeed))
        m_speed = std::min(m_maxSpeed, std::max(-m_maxSpeed, m_speed + m_acceleration * dt));

    // Must be read before the rotation changes. For an unscaled, parentless node at (0, 0) with
    // pivot (1, 0), a quarter turn takes the pivot to (0, 1); the shift (1, -1) brings it back to
    // (1, 0).
    const V2f pivotBefore = node->pivotWorldPosition();
    const V2f pivot = node->pivot();
    node->setRotation(node->rotation() + m_speed * 0.017453292f * dt);
    Motion::markMoved(node);
    const V2f pivotAfter = node->localToGlobal(pivot);
    // Shift the node so that its pivot stays where it was in the world.
    const V2f world = V2f(node->transformation()[2]) + pivotBefore - pivotAfter;
    // The corrected point is in world units, so it is converted when the node's position is
    // relative to its parent.
    Node* parent = node->parent();
    node->setPosition(parent && node->useParentTransform() ? parent->globalToLocal(world) : world);
    Motion::markMoved(node);
}

void Rotate::restore()
{
    m_rotating = false;
    if (const Node::Def* def = Motion::createdPose(owner())) {
        owner()->setRotation(def->rotation);
        owner()->setDirty();
    }
}

void Rotate::onStopEvent(void*) { restore(); }

void Rotate::setActive(bool active)
{
    restore();
    Super::setActive(active);
}

} // namespace KRN
