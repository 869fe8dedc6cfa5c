#pragma once

#include "components/box2d/Box2dTypedJoint.h"

#include <box2d/b2_gear_joint.h>

namespace KRN {

using Box2dGearJointBase = Box2dTypedJoint<b2GearJointDef, b2GearJoint>;

// Couples the hinge (or else slider) on body A's node with the one on body
// B's node by a ratio. Made when the level starts, once those joints live;
// whenever either of them goes, the gear goes first and says
// "jointDestroyed". Body B is the owner's own body only when bodyB names
// none; body A is never taken from the parent.
class Box2dGearJoint : public Box2dGearJointBase {
    KRN_COMPONENT(Box2dGearJoint, Box2dGearJointBase, 0)
public:
    struct Def : Box2dJoint::Def {
        float ratio = 1.0f;
    };

    static void declareProperties(ComponentProperties<Box2dGearJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Nothing before the level starts, nor without both coupled joints.
    void createJoint(bool parseAnchors) override;

    float ratio() const { return m_def.ratio; }
    void setRatio(float ratio);
    b2GearJoint* gearJoint() const { return m_joint; }

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    // The coupled joints of the creation under way; never kept.
    b2Joint* m_joint1 = nullptr;
    b2Joint* m_joint2 = nullptr;
};

} // namespace KRN
