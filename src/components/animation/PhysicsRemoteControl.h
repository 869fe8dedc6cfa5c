#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Box2dBody;
class PhysicsAnimator;

// Makes the physics animator of its bone keep a world angle, optionally
// turned towards the direction in which the rig's root body moves (by
// rootVelocityMixFactor: 0 none of the way, 1 all of it). Deactivating it
// hands the bone back to its animation.
class PhysicsRemoteControl : public Component {
    KRN_COMPONENT(PhysicsRemoteControl, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        float postureWorldAngle = 0.0f;
        bool faceRootVelocity = false;
        float rootVelocityMixFactor = 1.0f;
    };

    static void declareProperties(ComponentProperties<PhysicsRemoteControl>& p);

    // Created: the node's animator and the root's body are found, then the
    // activity applied (an active remote control holds the posture at once).
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    float postureWorldAngle() const { return m_postureWorldAngle; }
    void setPostureWorldAngle(float angle);
    bool faceRootVelocity() const { return m_faceRootVelocity; }
    void setFaceRootVelocity(bool on);
    float rootVelocityMixFactor() const { return m_mix; }
    void setRootVelocityMixFactor(float mix) { m_mix = mix; }

    PhysicsAnimator* animator() const;
    Box2dBody* rootBody() const;

private:
    void findRootBody();

    float m_postureWorldAngle = 0.0f;
    bool m_faceRootVelocity = false;
    float m_mix = 1.0f;
    PoolHandle m_animator;
    PoolHandle m_rootBody;
};

} // namespace KRN
