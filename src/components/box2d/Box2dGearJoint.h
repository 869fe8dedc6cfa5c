#pragma once

#include "components/box2d/Box2dJoint.h"

#include <box2d/b2_gear_joint.h>

namespace KRN {

// Couples the hinge (or else slider) on body A's node with the one on body
// B's node by a ratio. Made when the level starts, once those joints live;
// whenever either of them goes, the gear goes first and says
// "jointDestroyed". Body B is the owner's own body only when bodyB names
// none; body A is never taken from the parent.
class Box2dGearJoint : public Box2dJoint {
    KRN_COMPONENT(Box2dGearJoint, Box2dJoint, 0)
public:
    struct Def : Box2dJoint::Def {
        float ratio = 1.0f;
    };

    static void declareProperties(ComponentProperties<Box2dGearJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void setJoint(b2Joint* joint) override { m_joint = static_cast<b2GearJoint*>(joint); }
    b2Joint* joint() override { return m_joint; }
    const b2Joint* joint() const override { return m_joint; }
    b2JointDef* jointDef() override { return &m_def; }
    const b2JointDef* jointDef() const override { return &m_def; }
    // Nothing before the level starts, nor without both coupled joints.
    void createJoint(bool parseAnchors) override;

    float ratio() const { return m_def.ratio; }
    void setRatio(float ratio);
    b2GearJoint* gearJoint() const { return m_joint; }

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    b2GearJointDef m_def;
    b2GearJoint* m_joint = nullptr;
    // The coupled joints of the creation under way; never kept.
    b2Joint* m_joint1 = nullptr;
    b2Joint* m_joint2 = nullptr;
};

} // namespace KRN
