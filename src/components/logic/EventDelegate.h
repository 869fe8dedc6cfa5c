#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

// Hears its event on its own node and emits the same event name, resolved
// against the node whose full name is "node", with the payload unchanged.
// The node is looked up at SceneLoaded and when "node" is set; once it is
// removed, or when none was found, names are resolved without a node (a bare
// name is then the global event) and names that need a node are ignored. A
// forwarding that would emit the very event being handled is dropped, so a
// delegate aimed at its own event ends instead of recursing.
class EventDelegate : public OnEvent {
    KRN_COMPONENT(EventDelegate, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        Symbol node; // full name of the target node
    };

    static void declareProperties(ComponentProperties<EventDelegate>& p);

    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    Symbol node() const { return m_node; }
    void setNode(Symbol name);
    // The node found for "node" while it lives; null otherwise.
    Node* target() const;

private:
    void findTarget();

    Symbol m_node;
    PoolHandle m_target;
};

} // namespace KRN
