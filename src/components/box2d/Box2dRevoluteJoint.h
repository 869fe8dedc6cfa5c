#pragma once

#include "components/box2d/Box2dTypedJoint.h"

#include <box2d/b2_revolute_joint.h>

#include <limits>

namespace KRN {

using Box2dRevoluteJointBase = Box2dAnchoredJoint<b2RevoluteJointDef, b2RevoluteJoint>;

// A hinge: the building block of physical rigs and rope chains, with angle
// limits and a motor. Angles in radians, speeds in radians per second.
//
// Anchor A follows anchor B when the anchors are parsed, so both coincide
// where the joint is made. A joint made while the scene loads starts within
// half a turn: the reference angle is moved by one full turn when the bodies
// are further apart; the loaded value comes back before a save dump.
//
// Limits: from Created on, a lower limit above the upper (or an upper below
// the lower) is ignored; while the Def is applied any value is taken.
// setLimits ignores a pair out of order. The motor speed property reads the
// live joint's speed (0 without one) and writes the saved speed.
class Box2dRevoluteJoint : public Box2dRevoluteJointBase {
    KRN_COMPONENT(Box2dRevoluteJoint, Box2dRevoluteJointBase, 0)
public:
    // Marks the reference angle as not yet stored.
    static constexpr float NotStored = std::numeric_limits<float>::max();

    struct Def : Box2dJoint::Def {
        bool limitEnabled = false;
        bool motorEnabled = true;
        float lowerLimit = 0.0f;
        float upperLimit = 0.0f;
        float motorSpeed = 0.0f;
        float referenceAngle = 0.0f;
        float visualiseAngleOffset = 0.0f; // the editor's, for drawing the limits
    };

    static void declareProperties(ComponentProperties<Box2dRevoluteJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // ---- The accessor family
    void onSync(void* payload) override;
    // Torques.
    float savedMaxMotorForce() const override { return m_def.maxMotorTorque; }
    void setSavedMaxMotorForce(float torque) override;
    void setMaxMotorForce(float torque) override;
    float maxMotorForce() const override;
    void resetMaxMotorForce() override;
    // The joint angle.
    float jointTransformation() const override;
    float jointSpeed() const override;
    void createJoint(bool parseAnchors) override;
    // Mirrors anchor A and / or B about the body's y axis (horizontal) or x
    // axis; with angles, the limits and reference angle turn round. A live
    // joint is remade at once ("jointDestroyed" is sent).
    void flip(bool horizontal, bool flipA, bool flipB, bool flipAngles) override;
    // A turn of the owner leaves a hinge as it is.
    void onRotationEdited(void*) override {}
    bool limitEnabled() const override { return m_def.enableLimit; }
    void setLimitEnabled(bool on) override;
    float lowerLimit() const override { return m_def.lowerAngle; }
    void setLowerLimit(float angle) override;
    float upperLimit() const override { return m_def.upperAngle; }
    void setUpperLimit(float angle) override;
    void setLimits(float lower, float upper) override;
    bool motorEnabled() const override { return m_def.enableMotor; }
    void setMotorEnabled(bool on) override;
    // The live joint's; 0 without one.
    float motorSpeed() const override;
    // The live joint only.
    void setMotorSpeed(float speed) override;

    // ---- Own operations
    // The saved speed, and the live joint's.
    void setSavedMotorSpeed(float speed);
    float savedMotorSpeed() const { return m_def.motorSpeed; }
    float referenceAngle() const { return m_def.referenceAngle; }
    void setReferenceAngle(float angle) { m_def.referenceAngle = angle; }
    float savedReferenceAngle() const { return m_savedReferenceAngle; }
    float jointAngle() const { return jointTransformation(); }
    float motorTorque() const;
    // Anchor A on body A as it is now (world units); (0, 0) without body A.
    V2f globalAnchor() const { return globalAnchorA(); }
    float visualiseAngleOffset() const { return m_visualiseAngleOffset; }
    b2RevoluteJoint* revoluteJoint() const { return m_joint; }

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    bool pastDefApplied() const { return initStage() > InitStage::DefApplied; }

    float m_savedReferenceAngle = NotStored;
    float m_visualiseAngleOffset = 0.0f;
};

} // namespace KRN
