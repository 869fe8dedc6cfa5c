/*
 * Wraps a Box2D revolute joint so that its settings outlive the joint itself. The saved settings
 * sit in m_def, which buildJoint copies into a new Box2D joint, and the setters for saved values
 * write m_def first and then the live joint if there is one. Setters for the live joint alone
 * leave m_def untouched, so onSync can put the motor back to its saved state. Loading may shift
 * the reference angle, and the loaded value is kept aside for onSync to restore.
 */
#include "components/box2d/Box2dRevoluteJoint.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"
#include "math/Math.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dRevoluteJoint)

void Box2dRevoluteJoint::declareProperties(ComponentProperties<Box2dRevoluteJoint>& p)
{
    using Self = Box2dRevoluteJoint;
    // Registered in the order fromDef applies them.
    p.accessor("limitEnabled", &Self::limitEnabled, &Self::setLimitEnabled, &Def::limitEnabled);
    p.accessor("motorEnabled", &Self::motorEnabled, &Self::setMotorEnabled, &Def::motorEnabled);
    p.accessor("lowerLimit", &Self::lowerLimit, &Self::setLowerLimit, &Def::lowerLimit, "max=0 step=0.01");
    p.accessor("upperLimit", &Self::upperLimit, &Self::setUpperLimit, &Def::upperLimit, "min=0 step=0.01");
    p.accessor("motorSpeed", &Self::motorSpeed, &Self::setSavedMotorSpeed, &Def::motorSpeed,
               "precision=4 step=0.01");
    p.accessor("referenceAngle", &Self::referenceAngle, &Self::setReferenceAngle, &Def::referenceAngle,
               "step=0.01 visible=true");
    p.field("visualiseAngleOffset", &Self::m_visualiseAngleOffset, &Def::visualiseAngleOffset, "visible=false");
    p.ro("jointAngle", &Self::jointAngle);
    p.ro("motorTorque", &Self::motorTorque);
}

void Box2dRevoluteJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_joint = nullptr;
        m_def = b2RevoluteJointDef();
        m_deriveAnchorA = true;
        // The marker keeps onSync from overwriting the reference angle before createJoint has
        // recorded one.
        m_savedReferenceAngle = NotStored;
        m_visualiseAngleOffset = 0.0f;
    }
}

void Box2dRevoluteJoint::deInit()
{
    m_def = b2RevoluteJointDef();
    Super::deInit();
}

// ---- Anchors

// ---- Motor

void Box2dRevoluteJoint::setSavedMaxMotorForce(float torque)
{
    // A rejected torque leaves both the saved value and the live joint as they were.
    if (!usableStrength(torque))
        return;
    m_def.maxMotorTorque = torque;
    if (m_joint)
        m_joint->SetMaxMotorTorque(torque);
}

// A temporary change: m_def keeps the saved torque, so after a saved 100 and a live 20,
// resetMaxMotorForce brings back 100.
void Box2dRevoluteJoint::setMaxMotorForce(float torque)
{
    if (m_joint && usableStrength(torque))
        m_joint->SetMaxMotorTorque(torque);
}

float Box2dRevoluteJoint::maxMotorForce() const
{
    return m_joint ? m_joint->GetMaxMotorTorque() : m_def.maxMotorTorque;
}

void Box2dRevoluteJoint::resetMaxMotorForce()
{
    if (m_joint)
        m_joint->SetMaxMotorTorque(m_def.maxMotorTorque);
}

void Box2dRevoluteJoint::setMotorEnabled(bool on)
{
    m_def.enableMotor = on;
    if (m_joint)
        m_joint->EnableMotor(on);
}

float Box2dRevoluteJoint::motorSpeed() const { return m_joint ? m_joint->GetMotorSpeed() : 0.0f; }

void Box2dRevoluteJoint::setMotorSpeed(float speed)
{
    if (m_joint && finiteValue(speed, "motor speed"))
        m_joint->SetMotorSpeed(speed);
}

void Box2dRevoluteJoint::setSavedMotorSpeed(float speed)
{
    if (!finiteValue(speed, "motor speed"))
        return;
    m_def.motorSpeed = speed;
    setMotorSpeed(speed);
}

// Box2D keeps the motor's impulse from the last step; the inverse time step turns it into a
// torque.
float Box2dRevoluteJoint::motorTorque() const
{
    return m_joint ? m_joint->GetMotorTorque(InverseTimeStep) : 0.0f;
}

float Box2dRevoluteJoint::jointTransformation() const { return m_joint ? m_joint->GetJointAngle() : 0.0f; }

float Box2dRevoluteJoint::jointSpeed() const { return m_joint ? m_joint->GetJointSpeed() : 0.0f; }

// ---- Limits

void Box2dRevoluteJoint::setLimitEnabled(bool on)
{
    m_def.enableLimit = on;
    if (m_joint)
        m_joint->EnableLimit(on);
}

void Box2dRevoluteJoint::setLowerLimit(float angle)
{
    // While the Def is applied the lower limit arrives before the upper, so it can't yet be judged
    // against it: with both at 0, loading 0.5 and then 1.0 would otherwise lose the 0.5.
    if (!finiteValue(angle, "lower limit") || (pastDefApplied() && angle > m_def.upperAngle))
        return;
    m_def.lowerAngle = angle;
    // Box2D asserts that lower is not above upper, so a pair that is still out of order stays in
    // m_def and is not sent to the live joint.
    if (m_joint && angle <= m_def.upperAngle)
        m_joint->SetLimits(angle, m_def.upperAngle);
}

void Box2dRevoluteJoint::setUpperLimit(float angle)
{
    if (!finiteValue(angle, "upper limit") || (pastDefApplied() && m_def.lowerAngle > angle))
        return;
    m_def.upperAngle = angle;
    if (m_joint && m_def.lowerAngle <= angle)
        m_joint->SetLimits(m_def.lowerAngle, angle);
}

void Box2dRevoluteJoint::setLimits(float lower, float upper)
{
    if (!finiteValue(lower, "lower limit") || !finiteValue(upper, "upper limit") || lower > upper)
        return;
    m_def.lowerAngle = lower;
    m_def.upperAngle = upper;
    if (m_joint)
        m_joint->SetLimits(lower, upper);
}

// ---- Creation, saving, mirroring

void Box2dRevoluteJoint::createJoint(bool parseAnchors)
{
    // Made while the scene loads, the joint starts within half a turn.
    if (initStage() <= InitStage::SceneLoaded) {
        // Recorded before the shift below, so that onSync can undo it. With body A at -2 and body
        // B at 2, d is 4, which exceeds PI; a reference of 0 becomes about 6.283 and the joint
        // angle starts at 4 - 6.283 = -2.283 instead of 4.
        m_savedReferenceAngle = m_def.referenceAngle;
        const b2Body* a = box2dBodyA();
        const b2Body* b = box2dBodyB();
        if (a && b) {
            const float d = b->GetAngle() - a->GetAngle();
            if (d < -Math<float>::PI)
                m_def.referenceAngle -= Math<float>::TWO_PI;
            else if (d > Math<float>::PI)
                m_def.referenceAngle += Math<float>::TWO_PI;
        }
    }
    Box2dJoint::createJoint(parseAnchors);
}

b2Joint* Box2dRevoluteJoint::buildJoint(b2World* world)
{
    // Limits accepted out of order while a Def was applied reach Box2D in order.
    b2RevoluteJointDef def = m_def;
    // Both lines read m_def and write the copy, so a stored pair of 0.5 and -0.5 builds a joint
    // with -0.5 and 0.5 while the saved values stay as loaded.
    def.lowerAngle = std::min(m_def.lowerAngle, m_def.upperAngle);
    def.upperAngle = std::max(m_def.lowerAngle, m_def.upperAngle);
    return world->CreateJoint(&def);
}

// The reference angle changes in m_def alone, as Box2D offers no setter for it on a live joint;
// the motor's speed and torque are reset on the live joint itself.
void Box2dRevoluteJoint::onSync(void*)
{
    if (m_savedReferenceAngle != NotStored)
        m_def.referenceAngle = m_savedReferenceAngle;
    if (m_joint)
        m_joint->SetMotorSpeed(m_def.motorSpeed);
    resetMaxMotorForce();
}

void Box2dRevoluteJoint::flip(bool horizontal, bool flipA, bool flipB, bool flipAngles)
{
    if (flipA)
        mirror(m_def.localAnchorA, horizontal);
    if (flipB)
        mirror(m_def.localAnchorB, horizontal);
    if (flipAngles) {
        // Mirroring reverses the sense of rotation, so the limits change sign and swap places:
        // -0.2 and 1.0 become -1.0 and 0.2. The old lower limit is held here because the next line
        // overwrites it.
        const float lower = m_def.lowerAngle;
        m_def.lowerAngle = -m_def.upperAngle;
        m_def.upperAngle = -lower;
        m_def.referenceAngle = -m_def.referenceAngle;
    }
    // A live Box2D joint keeps the anchors and reference angle it was built with, so the mirrored
    // ones take effect through a new joint. The old one goes first, and false keeps the mirrored
    // anchors from being parsed again.
    if (liveJoint()) {
        destroyJoint(false);
        createJoint(false);
    }
}

} // namespace KRN
