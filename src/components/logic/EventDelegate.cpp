/*
 * Re-emits a heard event under the same name, resolved against another node. The target is held as
 * a pool handle that findTarget sets and target() looks up for each event, so a removed node reads
 * as null instead of leaving a stale pointer.
 */
#include "components/logic/EventDelegate.h"

#include "core/Node.h"
#include "core/NodeManager.h"

namespace KRN {

void EventDelegate::declareProperties(ComponentProperties<EventDelegate>& p)
{
    p.accessor<PropertyType::Name>("node", &EventDelegate::node, &EventDelegate::setNode, &Def::node);
}

void EventDelegate::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        findTarget();
}

void EventDelegate::setNode(Symbol name)
{
    m_node = name;
    // Before SceneLoaded the name is only stored; init does the lookup once that stage is reached.
    if (initStage() >= InitStage::SceneLoaded)
        findTarget();
}

void EventDelegate::findTarget()
{
    // An empty or unknown name resets the handle, so an earlier target is not kept.
    Node* found = m_node.empty() ? nullptr : Node::find(m_node);
    m_target = found ? found->handle : PoolHandle();
}

Node* EventDelegate::target() const { return NodeManager::getNode(m_target); }

void EventDelegate::onEvent(void* payload)
{
    Node* to = target();
    if (!to && EventManager::needsNode(event().c_str()))
        return;
    EventManager* events = the<EventManager>();
    const EventHandle out = events->getEventHandle(to, event().c_str());
    // The event being handled: forwarding it would come straight back here.
    if (out.empty() || out == subscribedEvent())
        return;
    if (Event* signal = events->resolve(out))
        signal->emit(payload);
}

KRN_REGISTER_COMPONENT(EventDelegate)

} // namespace KRN
