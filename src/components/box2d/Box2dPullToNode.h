#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Pulls its node's body towards the nearest node inside a Trigger of its
// node (ties: the first in the trigger's order) with a velocity change of
// maxSpeed per tick. An empty trigger keeps the last pick as the target, so
// the pull goes on after it left. `acceleration` is only kept and saved.
class Box2dPullToNode : public Component {
    KRN_COMPONENT(Box2dPullToNode, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float acceleration = 0.8f;
        float maxSpeed = 150.0f;
        Symbol trigger; // component name of the Trigger
    };

    static void declareProperties(ComponentProperties<Box2dPullToNode>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    // Stores the name; from Created on it finds the trigger (none for the
    // empty name).
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_trigger; }

private:
    float m_acceleration = 0.8f;
    float m_maxSpeed = 150.0f;
    Symbol m_trigger;
    PoolHandle m_triggerComponent;
    PoolHandle m_target;
    PoolHandle m_body;
};

} // namespace KRN
