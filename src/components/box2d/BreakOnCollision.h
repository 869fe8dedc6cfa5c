#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// Breaks its node into pieces when a collision event of the node fires: one
// new dynamic root node per fixture component, named "<node>_part_<i>" (cut
// at 127 characters), carrying a copy of the body, that fixture, its shape
// source (the node's Path, or the children whose names begin with the
// fixture's pathNode) and the components listed in copyComponents. Each
// piece moves as its part of the object did the frame before the impact.
// Then the node is deactivated, and the first component of each class in
// keepActive is activated again (an effect that plays the break). The node
// itself stays in the scene. Last it sends "break" on its node (payload the
// component), so level data can react with the pieces in hand.
//
// In play mode (a save user is set) the pieces are nodes of the level; when
// the broken object is saved with the level's progress (its root is
// persistent, as a unique object's is) they are unique objects saved with it.
// In edit mode they are plain nodes.
// Without a body or a matching collision event the component stays inert.
class BreakOnCollision : public Component {
    KRN_COMPONENT(BreakOnCollision, Component, UpdateStage::FrameDraw)
public:
    struct Def : Component::Def {
        std::vector<FixedSymbol> copyComponents; // class names, exact class
        std::vector<FixedSymbol> keepActive;     // class names
        Symbol collisionEventComponent;          // empty: the node's first CollisionEvent
    };

    static void declareProperties(ComponentProperties<BreakOnCollision>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    const std::vector<FixedSymbol>& copyComponents() const { return m_copyComponents; }
    void setCopyComponents(const std::vector<FixedSymbol>& names);
    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    void setCollisionEventComponent(Symbol name);

    // The break; the payload is not read.
    void onCollision(void* payload);

    // The piece nodes of the last break, in creation order; a handle whose
    // node is gone resolves to null.
    const std::vector<PoolHandle>& pieces() const { return m_pieces; }

    V2f lastVelocity() const { return m_lastVelocity; }
    float lastAngularVelocity() const { return m_lastAngularVelocity; }

private:
    std::vector<FixedSymbol> m_copyComponents;
    std::vector<FixedSymbol> m_keepActive;
    Symbol m_collisionEventComponent;

    PoolHandle m_body;
    std::vector<PoolHandle> m_componentsToCopy;
    std::vector<PoolHandle> m_pieces;
    V2f m_lastVelocity{0.0f, 0.0f};
    float m_lastAngularVelocity = 0.0f;
};

} // namespace KRN
