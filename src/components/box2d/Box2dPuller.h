#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Pulls every body inside a Trigger of its node towards its node's pivot:
// a force of (direction * speed - v) * forceFactor per tick, scaled by the
// model mass, where the speed is at least maxSpeed and otherwise the body's
// own speed plus acceleration. Nodes inside without a body are skipped.
class Box2dPuller : public Component {
    KRN_COMPONENT(Box2dPuller, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float acceleration = 0.8f;
        float maxSpeed = 150.0f; // lowest target speed
        float forceFactor = 3.0f;
        Symbol trigger;
    };

    static void declareProperties(ComponentProperties<Box2dPuller>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    // Stores the name; from Created on it finds the trigger (the first one
    // for the empty name).
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_trigger; }

private:
    float m_acceleration = 0.8f;
    float m_maxSpeed = 150.0f;
    float m_forceFactor = 3.0f;
    Symbol m_trigger;
    PoolHandle m_triggerComponent;
};

} // namespace KRN
