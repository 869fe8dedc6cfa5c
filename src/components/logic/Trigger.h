#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// A physics sensor area on its node and the set of nodes inside it.
//
// What is here: the set of nodes inside (held by handle, in the order they
// came in; a node destroyed meanwhile drops out) and the stay event: with
// "sendStayEvent" on, every update in TickPostPhysics sends the node event
// "onStay" (prefixed with the component's name and "_" when it has one) once
// per node inside, with the node as payload, except on the tick it came in.
// Filling the set from its fixtures' contacts, node filters and the enter
// and leave events come with the rest of the trigger logic; until then
// enter and leave put nodes in and out.
class Trigger : public Component {
    KRN_COMPONENT(Trigger, Component, UpdateStage::TickPostPhysics)
public:
    struct Def : Component::Def {
        bool sendStayEvent = false;
    };

    static void declareProperties(ComponentProperties<Trigger>& p);

    // Allocated: nothing inside. Created: the stay event is resolved.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    bool sendStayEvent() const { return m_sendStayEvent; }
    void setSendStayEvent(bool on) { m_sendStayEvent = on; }

    // The node comes inside (once; again after it left).
    void enter(Node* node);
    void leave(Node* node);

    // The nodes inside now, in the set's order.
    void nodesInside(std::vector<Node*>* out) const;
    u32 numNodesInside() const;
    bool hasIntruders() const { return numNodesInside() > 0; }

    // "onStay", or "<name>_onStay" for a named trigger: the node event the
    // stay signal is.
    Symbol stayEventName() const;

private:
    struct Inside {
        PoolHandle node;
        bool entered; // came in since the last update: no stay yet
    };

    std::vector<Inside> m_inside;
    bool m_sendStayEvent = false;
    EventHandle m_stayEvent;
};

} // namespace KRN
