#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Sets the body of its node's root moving towards a named node, the speed
// growing as with Box2dPushToPosition. A name that names no node leaves the
// body alone.
class Box2dPushToNode : public Component {
    KRN_COMPONENT(Box2dPushToNode, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float acceleration = 1.0f;
        float maxSpeed = 130.0f;
        Symbol target; // full node name
    };

    static void declareProperties(ComponentProperties<Box2dPushToNode>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    // Stores the name; from SceneLoaded on it is resolved at once.
    void setNode(Symbol name);
    Symbol node() const { return m_target; }

private:
    float m_acceleration = 1.0f;
    float m_maxSpeed = 130.0f;
    Symbol m_target;
    PoolHandle m_targetNode;
    PoolHandle m_body;
};

} // namespace KRN
