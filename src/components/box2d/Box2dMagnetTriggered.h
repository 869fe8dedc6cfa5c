#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Draws every body inside a Trigger of its node towards its node by setting
// its velocity each tick: the speed grows by `acceleration` per tick and is
// capped at maxSpeed. Nodes inside without a body are skipped;
// `massIndependent` is only kept and saved.
class Box2dMagnetTriggered : public Component {
    KRN_COMPONENT(Box2dMagnetTriggered, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float acceleration = 1.0f;
        float maxSpeed = 130.0f;
        bool massIndependent = false;
        Symbol trigger;
    };

    static void declareProperties(ComponentProperties<Box2dMagnetTriggered>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    void setTrigger(Symbol name);
    Symbol trigger() const { return m_trigger; }

private:
    float m_acceleration = 1.0f;
    float m_maxSpeed = 130.0f;
    bool m_massIndependent = false;
    Symbol m_trigger;
    PoolHandle m_triggerComponent;
};

} // namespace KRN
