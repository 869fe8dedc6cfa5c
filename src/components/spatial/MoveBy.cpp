/*
 * Plays a move between two fixed ends as a share of elapsed time. doMove and snap fix the origin,
 * doMove sets the start time and direction, and update computes each position afresh from these,
 * so no error adds up over frames. The stop event ends the move without "moveDone".
 */
#include "components/spatial/MoveBy.h"

#include "components/spatial/MotionSupport.h"
#include "core/GameClock.h"

namespace KRN {

KRN_REGISTER_COMPONENT(MoveBy)

namespace {

float unscaledNow() { return float(the<GameClock>()->realTime()); }

} // namespace

void MoveBy::declareProperties(ComponentProperties<MoveBy>& p)
{
    p.field("moveBy", &MoveBy::m_moveBy, &Def::moveBy);
    p.field("duration", &MoveBy::m_duration, &Def::duration, "step=0.1 min=0");
    p.field("stopEvent", &MoveBy::m_stopEvent, &Def::stopEvent);
    p.callback("move", &MoveBy::moveForth).unsaved();
    p.callback("moveBack", &MoveBy::moveBack).unsaved();
    p.callback("snap", &MoveBy::snap).unsaved();
    p.callback("snapBack", &MoveBy::snapBack).unsaved();
}

void MoveBy::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied) {
        m_moving = m_backwards = m_hasOrigin = false;
    } else if (stage == InitStage::Created) {
        owner()->setDynamic(true);
    } else if (stage == InitStage::LevelStarted) {
        setStopEvent(m_stopEvent);
    }
}

void MoveBy::setStopEvent(Symbol name)
{
    Motion::setStopEvent<MoveBy, &MoveBy::onStopEvent>(this, &m_stopEvent, &m_stopBound, name);
}

// Only the event path checks active(); the "move" and "moveBack" callbacks reach doMove directly.
void MoveBy::onEvent(void*)
{
    if (active())
        doMove(false);
}

void MoveBy::setPosition(V2f position) { Motion::placeNode(owner(), position); }

void MoveBy::doMove(bool backwards)
{
    if (!owner())
        return;
    // The origin is taken once and kept until the next DefApplied, so repeated moves and snaps
    // share the same two ends instead of drifting further by moveBy each time.
    if (!m_hasOrigin) {
        m_origin = owner()->position();
        m_hasOrigin = true;
    }
    // With a duration of 2 and a start at 10, turning back at 10.5 gives a start of 10.5 - 2 + 0.5
    // = 9. The share goes from 0.25 to 0.75, and backwards 1 - 0.75 is again 0.25 of the way.
    // Asking for the same direction again restarts it from its beginning.
    const float now = unscaledNow();
    // Turning mid-way: the elapsed share t becomes 1 - t.
    if (m_moving && m_backwards != backwards)
        m_startTime = now - m_duration + (now - m_startTime);
    else
        m_startTime = now;
    m_backwards = backwards;
    m_moving = true;
}

void MoveBy::update(UpdateStage::Enum)
{
    if (!m_moving)
        return;
    // No duration: the move is over as soon as it starts.
    const float t = m_duration > 0.0f ? (unscaledNow() - m_startTime) / m_duration : 1.0f;
    if (t < 1.0f) {
        setPosition(m_origin + m_moveBy * (m_backwards ? 1.0f - t : t));
        return;
    }
    // The end is set outright, since the frame that passes it has a share above 1.
    setPosition(m_backwards ? m_origin : m_origin + m_moveBy);
    m_moving = false;
    the<EventManager>()->emitNodeEvent(owner(), "moveDone", this);
}

void MoveBy::snap()
{
    if (!owner())
        return;
    m_moving = false;
    if (!m_hasOrigin) {
        m_origin = owner()->position();
        m_hasOrigin = true;
    }
    setPosition(m_origin + m_moveBy);
    the<EventManager>()->emitNodeEvent(owner(), "moveDone", this);
}

// Without an earlier move or snap there is no origin to return to, so nothing moves and no event
// is sent.
void MoveBy::snapBack()
{
    if (!m_hasOrigin || !owner())
        return;
    m_moving = false;
    setPosition(m_origin);
    the<EventManager>()->emitNodeEvent(owner(), "moveDone", this);
}

void MoveBy::onStopEvent(void*)
{
    m_moving = false;
    if (const Node::Def* def = Motion::createdPose(owner())) {
        owner()->setPosition(def->position);
        owner()->setDirty();
    }
}

void MoveBy::setActive(bool active)
{
    // Activation leaves the node where it is; only deactivation puts it back.
    if (!active)
        onStopEvent(nullptr);
    Super::setActive(active);
}

} // namespace KRN
