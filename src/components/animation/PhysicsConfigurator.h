#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

class Node;

// Sets up a physical rig (or a part of it) from its root: pushes one set of
// motor, fixture, body and collision settings down the node tree, the motor
// strength falling off with depth: the working force x (fallOff + 1)^-depth.
// A nested configurator owns its own subtree.
//
// Two forces: the saved one (maxForce, written by the property and the Def)
// and the working one, which overrideMaxForce raises or lowers for a while;
// a save ("userDataSaved", "transcendingNodeSaved") brings the saved one back.
// Settings changed after level start are applied at once.
class PhysicsConfigurator : public Component {
    KRN_COMPONENT(PhysicsConfigurator, Component, 0)
public:
    struct Def : Component::Def {
        float swayFactor = 0.2f;
        float maxForce = 30.0f;
        float maxVelocity = 10.0f;
        float fallOff = 0.2f;
        float density = -1.0f;
        float friction = -1.0f;
        float restitution = -1.0f;
        float gravityScale = -1.0f;
        std::vector<FixedSymbol> collisionCategories;
        std::vector<FixedSymbol> collisionMask;
    };

    static void declareProperties(ComponentProperties<PhysicsConfigurator>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Applies the whole configuration to the subtree (from level start on).
    void apply();
    // The working force becomes the saved one, then apply.
    void onSync(void* payload);

    float swayFactor() const { return m_swayFactor; }
    void setSwayFactor(float v) { set(m_swayFactor, v); }
    // The saved force; writing sets both.
    float maxForce() const { return m_savedMaxForce; }
    void setMaxForce(float force);
    float workingMaxForce() const { return m_maxForce; }
    void overrideMaxForce(float force) { set(m_maxForce, force); }
    void resetMaxForce() { set(m_maxForce, m_savedMaxForce); }
    float maxVelocity() const { return m_maxVelocity; }
    void setMaxVelocity(float v) { set(m_maxVelocity, v); }
    float fallOff() const { return m_fallOff; }
    void setFallOff(float v) { set(m_fallOff, v); }
    float density() const { return m_density; }
    void setDensity(float v) { set(m_density, v); }
    float friction() const { return m_friction; }
    void setFriction(float v) { set(m_friction, v); }
    float restitution() const { return m_restitution; }
    void setRestitution(float v) { set(m_restitution, v); }
    float gravityScale() const { return m_gravityScale; }
    void setGravityScale(float v) { set(m_gravityScale, v); }
    // Lists of category names; the one name "none" clears the bits, an empty
    // list leaves them.
    std::vector<FixedSymbol> collisionCategories() const;
    void setCollisionCategories(const std::vector<FixedSymbol>& names);
    std::vector<FixedSymbol> collisionMask() const;
    void setCollisionMask(const std::vector<FixedSymbol>& names);

private:
    void set(float& field, float value);
    void applyIfStarted();
    void initNode(Node* node, int depth);

    float m_swayFactor = 0.2f;
    float m_maxForce = 30.0f;
    float m_savedMaxForce = 30.0f;
    float m_maxVelocity = 10.0f;
    float m_fallOff = 0.2f;
    float m_density = -1.0f;
    float m_friction = -1.0f;
    float m_restitution = -1.0f;
    float m_gravityScale = -1.0f;
    u16 m_categories = 0;
    u16 m_mask = 0;
    bool m_categoriesNone = false;
    bool m_maskNone = false;
};

} // namespace KRN
