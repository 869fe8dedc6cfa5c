#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Drives its node's body towards a fixed velocity: every tick an impulse of
// velocity - v. With massIndependent the impulse is scaled by the model
// mass, so a body with nothing below it gets the velocity at once.
class Box2dPusher : public Component {
    KRN_COMPONENT(Box2dPusher, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        V2f velocity{0.0f, 0.0f};
        bool massIndependent = false;
    };

    static void declareProperties(ComponentProperties<Box2dPusher>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

private:
    V2f m_velocity{0.0f, 0.0f};
    bool m_massIndependent = false;
    PoolHandle m_body;
};

} // namespace KRN
