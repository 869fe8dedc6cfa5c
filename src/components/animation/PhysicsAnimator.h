#pragma once

#include "components/animation/NodeAnimator.h"

#include <cfloat>

namespace KRN {

class Box2dBody;
class Box2dJoint;

// Animates one bone of a physical rig through physics: its keyframes are
// targets, not poses. With a revolute joint a keyframe's target is the joint
// angle (radians) the motor drives to; with a prismatic joint a translation
// (times the node's world scale x); without a joint a world angle the body
// is turned to by torque. Every tick (before the physics step) the error to
// the target gives the motor's strength (keyframe factor, model mass or
// inertia, sway fall-off near the target) and its speed (ramped, capped,
// slowed near the target).
//
// It can also hold a posture (the joint angle it had, or a world angle set
// from outside) and serves inverse kinematics and remote control through
// the snapshot keyframe.
//
// The joint and the body are held by handle: one that went is no joint or
// body. No value that is not finite reaches a motor or a body.
class PhysicsAnimator : public NodeAnimator {
    KRN_COMPONENT(PhysicsAnimator, NodeAnimator, UpdateStage::TickLogic)
public:
    enum ForceAdaption : u32 { None = 0, Mass = 1, Inertia = 2 };
    // Property type id of the enum "ForceAdaption".
    static constexpr int32_t ForceAdaptionEnumId = 57;
    // No posture world angle.
    static constexpr float NoWorldAngle = FLT_MAX;

    struct Def : NodeAnimator::Def {
        V2f swayFactor{0.2f, 0.0f}; // (sway angle in radians, fall-off 0..1)
        float acceleration = 1000.0f; // motor speed ramp, per second squared
        float maxVelocity = 10.0f;
        float breakExponent = 1.0f;
        float breakAngle = 1.0f;
        u32 forceAdaption = Inertia;
        float postureTarget = 0.0f;
        bool animateJoint = true;
        bool preservePosture = false;
    };

    static void declareProperties(ComponentProperties<PhysicsAnimator>& p);

    // Allocated: no joint, no body, no posture. Created: the joint ("animation"
    // or the last on the node) and the body are found; a bone with a parent
    // and a joint listens to "flipped" on its root. LevelStarted: the posture
    // target is taken, the posture switch applied, the model inertia computed.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void update(UpdateStage::Enum stage) override;
    // The motor step (or the torque step without a joint).
    void updateAnimation(float fromWeight, float toWeight) override;
    void takeSnapshot(Animation::Keyframe* keyframe) override;
    void setElapsedTime(float t) override;
    void updateOnKeyframeChangedData() override {}

    // ---- Posture
    // On: takes a posture target if none is held and holds it (remote
    // control with the target as keyframe). Off after on: hands the bone
    // back to its animation and forgets the posture world angle.
    void setPreservePosture(bool on);
    bool isKeepingPosture() const { return m_preservePosture; }
    // The posture target from the joint now (or the saved one when the node
    // came from a save dump); written into the saved Def (and the template).
    void updatePostureTarget();
    // The joint's present value becomes the posture target and the snapshot's target.
    void takePostureTargetSnapshot();
    // The snapshot's target goes back to the posture target, when one is held.
    void resetPosture();
    void setPostureTarget(float target);
    float postureTarget() const { return m_postureTarget; }
    bool postureTargetSet() const { return m_postureTargetSet; }
    // A world angle to keep while holding the posture; NoWorldAngle for none.
    void setPostureWorldAngle(float angle) { m_postureWorldAngle = angle; }
    float postureWorldAngle() const { return m_postureWorldAngle; }

    // ---- Mirrored rigs
    // While set (from Allocated on) targets follow the node's mirroring; a
    // controller that steers world angles itself clears it.
    void setMirrorAngles(bool on) { m_mirrorAngles = on; }
    bool mirrorAngles() const { return m_mirrorAngles; }
    float getFlippedAngle(float angle) const;
    float getFlippedJointAngle(float angle) const;
    float getFlippedWorldAngle(float angle) const;
    // "flipped": a hinge outside its limits is put on the limit it violates.
    void onFlipped(void* payload);

    // ---- Readings and settings
    // The motor strength scale: model mass, model inertia or 1.
    float maxTorqueFactor() const;
    float modelInertia() const { return m_modelInertia; }
    float lastDelta() const { return m_lastDelta; }
    float lastSpeed() const { return m_lastSpeed; }
    // The joint driven and the bone's body; null when missing or gone.
    Box2dJoint* joint() const;
    Box2dBody* body() const;
    bool drivesRevoluteJoint() const;
    // A slider's targets are lengths, which the animation controller scales.
    bool drivesPrismaticJoint() const override;
    V2f swayFactor() const { return m_swayFactor; }
    void setSwayFactor(V2f sway) { m_swayFactor = sway; }
    void setSwayAngle(float angle) { m_swayFactor.x = angle; }
    void setSwayFallOff(float fallOff) { m_swayFactor.y = fallOff; }
    float acceleration() const { return m_acceleration; }
    void setAcceleration(float a) { m_acceleration = a; }
    float maxVelocity() const { return m_maxVelocity; }
    void setMaxVelocity(float v) { m_maxVelocity = v; }
    void setBreak(float angle, float exponent)
    {
        m_breakAngle = angle;
        m_breakExponent = exponent;
    }
    u32 forceAdaption() const { return m_forceAdaption; }
    void setForceAdaption(u32 adaption) { m_forceAdaption = adaption; }

private:
    void onRotationEdited(void* payload);
    void onReferenceAngleEdited(void* payload);
    // The joint's present value (angle or translation); 0 without a joint.
    float presentValue() const;
    // Box2D asleep: no motor change this tick.
    bool asleep() const;
    void torqueStep(Box2dBody* body, float target, float strength);

    V2f m_swayFactor{0.2f, 0.0f};
    float m_acceleration = 1000.0f;
    float m_maxVelocity = 10.0f;
    float m_lastSpeed = 0.0f;
    float m_breakExponent = 1.0f;
    float m_breakAngle = 1.0f;
    u32 m_forceAdaption = Inertia;
    float m_modelInertia = 0.0f;
    float m_lastDelta = 0.0f;
    bool m_postureTargetSet = false;
    bool m_preservePosture = false;
    bool m_animateJoint = true;
    bool m_mirrorAngles = true;
    float m_postureWorldAngle = NoWorldAngle;
    float m_postureTarget = 0.0f;
    PoolHandle m_joint;
    PoolHandle m_body;
};

} // namespace KRN
