#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Box2dBody;
class Box2dFixture;

// The simple collision reaction: when point 0 of a post-solve contact of its
// node's body carries a normal impulse of at least `threshold` (per unit of
// the body's own mass with massIndependent), not within minInterval of the
// last accepted impact (on the frame clock) and, when `nodes` is set, from a
// node of one of those names, the next stage TickPostPhysics sends `event`
// on the node with this component as payload.
//
// A static or kinematic own body has no mass to divide by: its raw impulse
// is compared. Without a Box2dBody on the node the component stays inert.
class OnCollision : public Component {
    KRN_COMPONENT(OnCollision, Component, UpdateStage::TickPostPhysics)
public:
    struct Def : Component::Def {
        float minInterval = 0.5f;
        float threshold = 0.2f;
        bool massIndependent = true;
        Symbol event = FixedSymbolize("collision");
        std::vector<FixedSymbol> category; // kept as category bits
        std::vector<Symbol> nodes;         // empty: any node
    };

    static void declareProperties(ComponentProperties<OnCollision>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    virtual void onPostSolveCollision(void* record);
    // Called just before the event is sent.
    virtual void onCollision() {}
    virtual void update(UpdateStage::Enum stage);

    std::vector<FixedSymbol> category() const;
    void setCategory(const std::vector<FixedSymbol>& names);
    u16 categoryBits() const { return m_category; }
    const std::vector<Symbol>& nodes() const { return m_nodes; }
    void setNodes(const std::vector<Symbol>& nodes) { m_nodes = nodes; }

    // The last accepted impact.
    float lastImpactStrength() const { return m_lastImpactStrength; }
    float lastTime() const { return m_lastTime; }
    V2f lastPoint() const { return m_lastPoint; }
    // Null once the component is gone.
    Box2dBody* lastOtherBody() const;
    Box2dFixture* lastOtherFixture() const;
    Box2dFixture* lastOwnFixture() const;
    bool pending() const { return m_pending; }

private:
    float m_minInterval = 0.5f;
    float m_threshold = 0.2f;
    bool m_massIndependent = true;
    Symbol m_event;
    u16 m_category = 0;
    std::vector<Symbol> m_nodes;

    PoolHandle m_body;
    float m_lastImpactStrength = 0.0f;
    float m_lastTime = 0.0f;
    V2f m_lastPoint{0.0f, 0.0f};
    ComponentRef<Box2dBody> m_lastOtherBody;
    ComponentRef<Box2dFixture> m_lastOtherFixture;
    ComponentRef<Box2dFixture> m_lastOwnFixture;
    bool m_pending = false;
    bool m_listening = false;
};

} // namespace KRN
