#pragma once

#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dUtils.h"

namespace KRN {

// A joint class's own Box2D definition and live joint, handed to the base
// through the accessor family.
template <class JointDef, class JointType>
class Box2dTypedJoint : public Box2dJoint {
public:
    void setJoint(b2Joint* joint) override { m_joint = static_cast<JointType*>(joint); }
    b2Joint* joint() override { return m_joint; }
    const b2Joint* joint() const override { return m_joint; }
    b2JointDef* jointDef() override { return &m_def; }
    const b2JointDef* jointDef() const override { return &m_def; }

protected:
    JointDef m_def;
    JointType* m_joint = nullptr;
};

// A joint type with a local anchor on each body: anchors are world units
// here, Box2D units in the definition; with a global-anchor switch on, a
// setter takes a world point into that body's frame.
template <class JointDef, class JointType>
class Box2dAnchoredJoint : public Box2dTypedJoint<JointDef, JointType> {
public:
    V2f anchorA() const override { return Box2dUtils::physicsToWorld(this->m_def.localAnchorA); }
    void setAnchorA(V2f anchor) override
    {
        Box2dJoint::setAnchor(anchor, this->box2dBodyA(), this->m_useGlobalAnchorA, &this->m_def.localAnchorA);
    }
    V2f anchorB() const override { return Box2dUtils::physicsToWorld(this->m_def.localAnchorB); }
    void setAnchorB(V2f anchor) override
    {
        Box2dJoint::setAnchor(anchor, this->box2dBodyB(), this->m_useGlobalAnchorB, &this->m_def.localAnchorB);
    }
};

} // namespace KRN
