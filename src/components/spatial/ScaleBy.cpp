/*
 * Runs a timed change of a node's scale as a small state machine. A trigger or callback ends in
 * doScale, which sets the direction and, when idle, the start time; update then writes the origin
 * plus a share of the offset until the share reaches 1. The origin is read at the first run and
 * kept until the next DefApplied, so repeated runs do not drift.
 */
#include "components/spatial/ScaleBy.h"

#include "components/spatial/MotionSupport.h"
#include "core/GameClock.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ScaleBy)

void ScaleBy::declareProperties(ComponentProperties<ScaleBy>& p)
{
    p.field("scaleBy", &ScaleBy::m_scaleBy, &Def::scaleBy);
    p.field("duration", &ScaleBy::m_duration, &Def::duration, "step=0.1 min=0");
    p.field("stopEvent", &ScaleBy::m_stopEvent, &Def::stopEvent);
    p.field("lockX", &ScaleBy::m_lockX, &Def::lockX);
    p.field("lockY", &ScaleBy::m_lockY, &Def::lockY);
    p.callback("scale", &ScaleBy::scaleForth).unsaved();
    p.callback("scaleBack", &ScaleBy::scaleBack).unsaved();
}

void ScaleBy::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::DefApplied) {
        m_scaling = m_backwards = m_hasOrigin = false;
        if (owner())
            owner()->setDynamic(true);
    } else if (stage == InitStage::LevelStarted) {
        setStopEvent(m_stopEvent);
    }
}

void ScaleBy::setStopEvent(Symbol name)
{
    Motion::setStopEvent<ScaleBy, &ScaleBy::onStopEvent>(this, &m_stopEvent, &m_stopBound, name);
}

void ScaleBy::onEvent(void*)
{
    if (active())
        doScale(false);
}

void ScaleBy::doScale(bool backwards)
{
    // Set ahead of the running check, so a call during a run reverses it on the old start time: at
    // t = 0.25 going forth, the share becomes 0.75.
    m_backwards = backwards;
    if (m_scaling || !owner())
        return;
    if (!m_hasOrigin) {
        m_origin = owner()->scale();
        m_hasOrigin = true;
    }
    m_startTime = float(the<GameClock>()->realTime());
    m_scaling = true;
}

void ScaleBy::write(V2f scale)
{
    Node* node = owner();
    V2f s = node->scale();
    if (m_lockY) {
        s.x = scale.x;
    } else {
        s.y = scale.y;
        if (!m_lockX)
            s.x = scale.x;
    }
    node->setScale(s);
    Motion::markMoved(node);
}

void ScaleBy::update(UpdateStage::Enum)
{
    if (!m_scaling)
        return;
    const float t =
        m_duration > 0.0f ? (float(the<GameClock>()->realTime()) - m_startTime) / m_duration : 1.0f;
    write(m_origin + m_scaleBy * (m_backwards ? 1.0f - t : t));
    if (!(t >= 1.0f))
        return;
    // The last frame tends to overshoot, say t = 1.04, so the exact end is written over it.
    write(m_backwards ? m_origin : m_origin + m_scaleBy);
    // Cleared before the event, so a doScale made in answer to it starts a new run.
    m_scaling = false;
    the<EventManager>()->emitNodeEvent(owner(), "scaleDone", this);
}

void ScaleBy::onStopEvent(void*)
{
    // Ends the run without "scaleDone" and takes the scale of the created pose, not m_origin; with
    // no such pose the scale stays where it is.
    m_scaling = false;
    if (const Node::Def* def = Motion::createdPose(owner())) {
        owner()->setScale(def->scale);
        owner()->setDirty();
    }
}

void ScaleBy::setActive(bool active)
{
    if (!active)
        onStopEvent(nullptr);
    Super::setActive(active);
}

} // namespace KRN
