#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Sets its node's body moving towards a fixed point: the speed grows by
// `acceleration` per tick from the body's own speed and settles at maxSpeed
// + acceleration. There is no arrival: the body swings about the point.
class Box2dPushToPosition : public Component {
    KRN_COMPONENT(Box2dPushToPosition, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float acceleration = 1.0f; // speed added per tick
        float maxSpeed = 130.0f;
        V2f target{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<Box2dPushToPosition>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

private:
    float m_acceleration = 1.0f;
    float m_maxSpeed = 130.0f;
    V2f m_target{0.0f, 0.0f};
    PoolHandle m_body;
};

} // namespace KRN
