/*
 * Measures the distance between two nodes on each update and turns the moment of coming close into
 * a single event. The target is held as a pool handle found by name, and m_reached is the latch
 * between updates: it is set with the send and cleared when the target is missing or out of range.
 */
#include "components/logic/ReachedEvent.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <cmath>

namespace KRN {

void ReachedEvent::declareProperties(ComponentProperties<ReachedEvent>& p)
{
    p.field("event", &ReachedEvent::m_event, &Def::event);
    p.field("distance", &ReachedEvent::m_distance, &Def::distance);
    p.accessor<PropertyType::Name>("target", &ReachedEvent::target, &ReachedEvent::setTarget, &Def::target);
}

void ReachedEvent::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::DefApplied)
        m_reached = false;
    else if (stage == InitStage::SceneLoaded)
        findTarget();
}

void ReachedEvent::setTarget(Symbol name)
{
    m_target = name;
    // Earlier on the name is only stored; init does the search at SceneLoaded.
    if (initStage() >= InitStage::SceneLoaded)
        findTarget();
}

void ReachedEvent::findTarget()
{
    Node* found = m_target.empty() ? nullptr : Node::find(m_target);
    m_targetNode = found ? found->handle : PoolHandle();
}

Node* ReachedEvent::targetNode() const { return NodeManager::getNode(m_targetNode); }

void ReachedEvent::update(UpdateStage::Enum)
{
    Node* to = targetNode();
    if (!to) {
        m_reached = false;
        return;
    }
    const V2f p = owner()->pivotWorldPosition();
    const V2f q = to->pivotWorldPosition();
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    // The comparison below is strict: with distance 3, a target 2 units away is reached, while one
    // exactly 3 away is not and re-arms the latch.
    const float d = std::sqrt(dx * dx + dy * dy);
    // Not a number counts as out of reach.
    if (!(m_distance > d)) {
        m_reached = false;
        return;
    }
    // With an empty event the latch stays open, so a name set while the target is already near is
    // sent on the next update.
    if (m_reached || m_event.empty())
        return;
    // Latched before the emit, so a listener that asks reached() gets true. Nothing of this
    // component is touched after the emit.
    m_reached = true;
    if (Event* event = the<EventManager>()->getEvent(owner(), m_event.c_str()))
        event->emit(this);
}

KRN_REGISTER_COMPONENT(ReachedEvent)

} // namespace KRN
