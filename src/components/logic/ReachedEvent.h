#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Sends "event" (resolved against the owner node, the component as payload)
// once each time the node whose full name is "target" comes closer to the
// owner node than "distance", pivot to pivot, tested every frame in
// FrameLogic. It re-arms on the first update that finds the target at least
// that far, missing or removed. The target is looked up at SceneLoaded and
// when "target" is set.
class ReachedEvent : public Component {
    KRN_COMPONENT(ReachedEvent, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        Symbol event;
        float distance = 3.0f; // world units
        Symbol target;         // full name of the target node
    };

    static void declareProperties(ComponentProperties<ReachedEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    Symbol target() const { return m_target; }
    void setTarget(Symbol name);
    // The node found for "target" while it lives; null otherwise.
    Node* targetNode() const;
    // Sent, and the target not yet out of reach since.
    bool reached() const { return m_reached; }

private:
    void findTarget();

    Symbol m_event;
    float m_distance = 3.0f;
    Symbol m_target;
    PoolHandle m_targetNode;
    bool m_reached = false;
};

} // namespace KRN
