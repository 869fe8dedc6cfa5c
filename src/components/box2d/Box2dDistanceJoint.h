#pragma once

#include "components/box2d/Box2dTypedJoint.h"

#include <box2d/b2_distance_joint.h>

namespace KRN {

using Box2dDistanceJointBase = Box2dAnchoredJoint<b2DistanceJointDef, b2DistanceJoint>;

// Keeps two anchor points at a set distance, rigid or springy. The length is
// in Box2D metres; frequency (hertz) and damping ratio make a spring (a
// frequency of 0 keeps the length exactly). The anchors are the saved ones
// (or a caller's): neither the anchor node nor the owner's pivot is read.
// Body B is the owner's own body only when bodyB names none.
class Box2dDistanceJoint : public Box2dDistanceJointBase {
    KRN_COMPONENT(Box2dDistanceJoint, Box2dDistanceJointBase, 0)
public:
    struct Def : Box2dJoint::Def {
        float length = 1.0f;
        float frequency = 10.0f;
        float dampingRatio = 0.0f;
    };

    static void declareProperties(ComponentProperties<Box2dDistanceJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Never parses anchors.
    void createJoint(bool parseAnchors) override;

    float length() const { return m_length; }
    void setLength(float length);
    float frequency() const { return m_frequency; }
    void setFrequency(float hertz);
    float dampingRatio() const { return m_dampingRatio; }
    void setDampingRatio(float ratio);
    b2DistanceJoint* distanceJoint() const { return m_joint; }

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    // Length and spring into a Box2D definition or the live joint.
    void configure(b2DistanceJointDef& def) const;
    void updateLiveJoint();

    float m_length = 1.0f;
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
};

} // namespace KRN
