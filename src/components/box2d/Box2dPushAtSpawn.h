#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// When its root is spawned ("spawned" on the root, payload: the spawner's
// node), gives its node's body an impulse of the spawner body's velocity
// times `acceleration`, so the new object takes on the spawner's motion.
class Box2dPushAtSpawn : public Component {
    KRN_COMPONENT(Box2dPushAtSpawn, Component, 0)
public:
    struct Def : Component::Def {
        float acceleration = 1.0f; // factor on the spawner's velocity
        bool massIndependent = false;
    };

    static void declareProperties(ComponentProperties<Box2dPushAtSpawn>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* spawnerNode);

private:
    float m_acceleration = 1.0f;
    bool m_massIndependent = false;
    PoolHandle m_body;
};

} // namespace KRN
