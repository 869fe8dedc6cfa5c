#include "components/logic/Trigger.h"

#include "core/Node.h"
#include "core/NodeManager.h"

#include <algorithm>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Trigger)

void Trigger::declareProperties(ComponentProperties<Trigger>& p)
{
    p.accessor("sendStayEvent", &Trigger::sendStayEvent, &Trigger::setSendStayEvent, &Def::sendStayEvent);
    p.ro("numNodesInside", &Trigger::numNodesInside, "readonly=true");
    p.ro("hasIntruders", &Trigger::hasIntruders, "readonly=true");
}

void Trigger::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_inside.clear();
        m_stayEvent = EventHandle();
    } else if (stage == InitStage::Created && owner()) {
        m_stayEvent = the<EventManager>()->getEventHandle(owner(), stayEventName().c_str());
    }
}

void Trigger::deInit()
{
    m_inside.clear();
    Super::deInit();
}

Symbol Trigger::stayEventName() const
{
    if (name().empty())
        return Symbolize("onStay");
    return Symbolize((std::string(name().c_str()) + "_onStay").c_str());
}

void Trigger::enter(Node* node)
{
    if (!node)
        return;
    for (const Inside& i : m_inside)
        if (i.node == node->handle)
            return;
    m_inside.push_back({node->handle, true});
}

void Trigger::leave(Node* node)
{
    if (!node)
        return;
    std::erase_if(m_inside, [node](const Inside& i) { return i.node == node->handle; });
}

void Trigger::nodesInside(std::vector<Node*>* out) const
{
    out->clear();
    for (const Inside& i : m_inside)
        if (Node* node = NodeManager::getNode(i.node))
            out->push_back(node);
}

u32 Trigger::numNodesInside() const
{
    u32 n = 0;
    for (const Inside& i : m_inside)
        n += NodeManager::getNode(i.node) ? 1 : 0;
    return n;
}

void Trigger::update(UpdateStage::Enum)
{
    std::erase_if(m_inside, [](const Inside& i) { return !NodeManager::getNode(i.node); });
    std::vector<PoolHandle> staying;
    for (Inside& i : m_inside) {
        if (!i.entered && m_sendStayEvent)
            staying.push_back(i.node);
        i.entered = false;
    }
    if (staying.empty() || !Singleton<EventManager>::exists())
        return;
    Event* stay = the<EventManager>()->resolve(m_stayEvent);
    if (!stay)
        return;
    // A receiver may move or destroy nodes: each is resolved as it comes.
    for (PoolHandle h : staying)
        if (Node* node = NodeManager::getNode(h))
            stay->emit(node);
}

} // namespace KRN
