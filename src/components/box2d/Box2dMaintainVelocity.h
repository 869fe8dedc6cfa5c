#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Holds its node's body at a fixed speed along its current direction of
// motion (a velocity change every tick); a body at rest stays at rest.
class Box2dMaintainVelocity : public Component {
    KRN_COMPONENT(Box2dMaintainVelocity, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float velocity = 1.0f; // speed, world units per second
    };

    static void declareProperties(ComponentProperties<Box2dMaintainVelocity>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

private:
    float m_velocity = 1.0f;
    PoolHandle m_body;
};

} // namespace KRN
