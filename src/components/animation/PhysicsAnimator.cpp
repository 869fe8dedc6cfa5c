/*
 * Turns the keyframes of one bone into Box2D motor settings or body torque. Each tick, update
 * chooses the source of the target (held posture, outside control, playing animation, or the
 * joint's present value) and ends in updateAnimation, which blends the two keyframes around the
 * present index and sets motor strength and speed. Sources other than the animation pass their
 * target through the snapshot keyframe, so a single motor step serves them all. The ramped speed
 * is carried from tick to tick in m_lastSpeed. The init stages have to run in order: the joint and
 * body are found at Created, and the posture and model inertia taken at LevelStarted depend on
 * them.
 */
#include "components/animation/PhysicsAnimator.h"

#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "math/Math.h"
#include "components/box2d/Box2dUtils.h"

#include <algorithm>
#include <cmath>

// Notes on the motor step.
//
// The error to the target is taken the short way round, unless that way
// crosses the joint's forbidden range (outside its limits): then the long
// way. The motor's strength is the joint's saved strength scaled by the
// keyframe and by the model (mass or inertia); with a sway fall-off a bone
// near its target is held with only part of it, so a rig sways. The speed
// ramps up by the acceleration, never passes the cap nor what reaches the
// target within one tick, and slows down within breakAngle of the target.

namespace KRN {

KRN_REGISTER_COMPONENT(PhysicsAnimator)

namespace {

// Magnitudes up to this count as zero: the motor strength that takeSnapshot divides by, and the
// posture target that updatePostureTarget would store.
constexpr float FloatEpsilon = 1.1920929e-7f;

float unwrapAngle(float a) { return Math<float>::UnwrapRadian(a); }

bool finiteValue(float v) { return std::isfinite(v); }

// Compares the exact type, so a class derived from the given one does not match. Null gives false,
// which lets callers pass a joint that may be gone and static_cast it once the test succeeds.
bool exactly(const Component* c, const ComponentInfo& info) { return c && c->type() == info.type; }

} // namespace

void PhysicsAnimator::declareProperties(ComponentProperties<PhysicsAnimator>& p)
{
    // The enum "ForceAdaption" is among the engine's own enums.
    using Self = PhysicsAnimator;
    p.field("swayFactor", &Self::m_swayFactor, &Def::swayFactor);
    p.field("acceleration", &Self::m_acceleration, &Def::acceleration, "visible=false");
    p.field("maxVelocity", &Self::m_maxVelocity, &Def::maxVelocity);
    p.field("breakExponent", &Self::m_breakExponent, &Def::breakExponent);
    p.field("breakAngle", &Self::m_breakAngle, &Def::breakAngle);
    p.field<ForceAdaptionEnumId>("forceAdaption", &Self::m_forceAdaption, &Def::forceAdaption, "visible=false");
    p.field("postureTarget", &Self::m_postureTarget, &Def::postureTarget, "visible=false");
    p.field("animateJoint", &Self::m_animateJoint, &Def::animateJoint);
    // Last: fromDef switches the posture on once everything else is in.
    p.accessor("preservePosture", &Self::isKeepingPosture, &Self::setPreservePosture, &Def::preservePosture);
    // These two write one half each of swayFactor, the fall-off into y and the angle into x, so
    // they share its storage and the last write wins.
    p.wo("swayFallOff", &Self::setSwayFallOff);
    p.wo("swayAngle", &Self::setSwayAngle);
    p.ro("modelInertia", &Self::modelInertia, "visible=false");
    p.ro("lastDelta", &Self::lastDelta, "visible=false");
    p.callback("updatePostureTarget", &Self::takePostureTargetSnapshot, "visible=false").unsaved();
}

// ---- Life cycle

void PhysicsAnimator::init(void* data, InitStage::Enum stage)
{
    // Set before the base class runs its stage, because the base builds the default snapshot
    // keyframe according to the animation kind.
    if (stage == InitStage::Allocated)
        m_animationType = Animation::Physics;
    Super::init(data, stage);
    Node* node = owner();
    switch (stage) {
    case InitStage::Allocated:
        m_joint = m_body = PoolHandle();
        m_preservePosture = false;
        m_postureTargetSet = false;
        m_lastSpeed = 0.0f;
        m_modelInertia = 0.0f;
        m_lastDelta = 0.0f;
        m_postureWorldAngle = NoWorldAngle;
        m_mirrorAngles = true;
        break;
    case InitStage::Created: {
        if (!node)
            break;
        Box2dJoint* j = nullptr;
        if (m_animateJoint)
            j = static_cast<Box2dJoint*>(
                node->getComponentByType(Box2dJoint::_info.type, true, Symbolize("animation"), true, false));
        m_joint = handleOf(j);
        m_body = handleOf(node->getComponent<Box2dBody>());
        // A slider is driven by a force along its axis, so its strength scales with mass. This
        // replaces whatever adaption the Def asked for.
        if (exactly(j, Box2dPrismaticJoint::_info))
            m_forceAdaption = Mass;
        // Without a parent or a joint there are no limits that a flip could violate, so the event
        // is not subscribed.
        if (!node->parent() || !j)
            break;
        EventManager* events = the<EventManager>();
        Event* flipped = events->getEvent(node->root(), "flipped");
        flipped->connectMethod<PhysicsAnimator, &PhysicsAnimator::onFlipped>(this);
        events->addSubscriber(this, flipped);
        break;
    }
    case InitStage::LevelStarted: {
        // The target has to be taken first: setPreservePosture then copies it into the snapshot
        // keyframe. The second call passes the flag's own value to apply a posture that was
        // switched on before the joint could be read.
        updatePostureTarget();
        setPreservePosture(m_preservePosture);
        if (Box2dBody* b = body()) {
            // Distance from the node's pivot to the model's mass centre, plus one, times the model
            // mass. With an offset of (3, 4) and a mass of 2 this gives (5 + 1) * 2 = 12. The
            // added one keeps the value above zero when the pivot lies on the mass centre. It is
            // computed once here, so later changes of mass do not reach it.
            const V2f d = Box2dUtils::modelMassCenter(node) - node->pivotWorldPosition();
            m_modelInertia = (std::sqrt(d.x * d.x + d.y * d.y) + 1.0f) * b->modelMass();
        }
        EventManager* events = the<EventManager>();
        Event* rotation = events->getEvent(node, "onRotationEdited");
        rotation->connectMethod<PhysicsAnimator, &PhysicsAnimator::onRotationEdited>(this);
        events->addSubscriber(this, rotation);
        Event* reference = events->getEvent(node, "onReferenceAngleEdited");
        reference->connectMethod<PhysicsAnimator, &PhysicsAnimator::onReferenceAngleEdited>(this);
        events->addSubscriber(this, reference);
        break;
    }
    default:
        break;
    }
}

void PhysicsAnimator::deInit()
{
    m_joint = m_body = PoolHandle();
    Super::deInit();
}

Box2dJoint* PhysicsAnimator::joint() const { return resolveComponent<Box2dJoint>(m_joint); }

Box2dBody* PhysicsAnimator::body() const { return resolveComponent<Box2dBody>(m_body); }

bool PhysicsAnimator::drivesRevoluteJoint() const { return exactly(joint(), Box2dRevoluteJoint::_info); }

bool PhysicsAnimator::drivesPrismaticJoint() const { return exactly(joint(), Box2dPrismaticJoint::_info); }

float PhysicsAnimator::presentValue() const
{
    const Box2dJoint* j = joint();
    return j ? j->jointTransformation() : 0.0f;
}

// ---- Per tick

void PhysicsAnimator::update(UpdateStage::Enum stage)
{
    if (!body())
        return;
    Box2dJoint* j = joint();
    if (m_preservePosture) {
        // A world angle is turned into a joint angle by taking off the other body's angle, the
        // hinge's reference angle and its display offset. The result is mirrored before it is
        // stored, because updateAnimation mirrors every angle target again and the two cancel out.
        // This is redone every tick since the other body may turn.
        if (m_postureWorldAngle != NoWorldAngle && exactly(j, Box2dRevoluteJoint::_info)) {
            auto* hinge = static_cast<Box2dRevoluteJoint*>(j);
            const Box2dBody* other = hinge->otherBody(body());
            const float otherAngle = other ? other->angle() : 0.0f;
            snapshotKeyframe().target = getFlippedAngle(unwrapAngle(m_postureWorldAngle - unwrapAngle(otherAngle) -
                                                               hinge->referenceAngle() -
                                                               hinge->visualiseAngleOffset()));
        }
        updateAnimation(1.0f, 0.0f);
        return;
    }
    if (isRemoteControlled()) {
        updateAnimation(1.0f, 0.0f);
        return;
    }
    if (const Animation* animation = currentAnimation()) {
        // Both weights are zero here. If a next keyframe exists, the blended torque and velocity
        // factors become zero; on the last keyframe the weights are not used and that keyframe is
        // held with its own factors.
        if ((playbackState() == Stopped || playbackState() == Paused) && animation->keyframeCount() > 0)
            updateAnimation(0.0f, 0.0f);
        else
            NodeAnimator::update(stage);
        return;
    }
    // A joint without an animation gets its present value as target, read anew every tick. A body
    // with neither animation nor joint is left to the physics.
    if (j) {
        snapshotKeyframe().target = j->jointTransformation();
        updateAnimation(1.0f, 0.0f);
    }
}

// Box2D wakes the bodies of a joint when its motor values are set, so driving a resting rig each
// tick would keep it from sleeping. A static body A is left out of the test because it may report
// awake without ever moving. A joint that has no live Box2D joint counts as not asleep, while a
// missing body counts as asleep.
bool PhysicsAnimator::asleep() const
{
    if (Box2dJoint* j = joint()) {
        b2Joint* live = j->joint();
        if (!live)
            return false;
        const b2Body* a = live->GetBodyA();
        const b2Body* b = live->GetBodyB();
        const bool aMoves = a->GetType() != b2_staticBody && a->IsAwake();
        return !(aMoves || b->IsAwake());
    }
    const Box2dBody* b = body();
    return !b || !b->body() || !b->body()->IsAwake();
}

void PhysicsAnimator::updateAnimation(float fromWeight, float toWeight)
{
    Box2dJoint* j = joint();
    Box2dBody* b = body();
    if (!j && !b)
        return;
    // While being edited the step runs even on a sleeping rig, so that a pose set in the editor
    // still takes effect.
    if (playbackState() != Edited && asleep())
        return;

    const Animation::Keyframe& from = currentKeyframe();
    const Animation* animation = currentAnimation();
    // An index of -1 stands for the snapshot keyframe, so the next one is then keyframe 0 of the
    // animation.
    const int next = keyframeIndex() + 1;
    const Animation::Keyframe* to =
        animation && next < int(animation->keyframeCount()) ? &animation->keyframes()[next] : nullptr;
    const bool angleMode = !j || exactly(j, Box2dRevoluteJoint::_info);

    float target;
    float torqueFactor;
    float velocityFactor;
    if (to) {
        if (angleMode) {
            // Angles are blended along the short arc from the first, so only toWeight is needed.
            // From 3.0 to -3.0 at weight 0.5, the difference of -6.0 unwraps to about 0.283 and
            // the target is about 3.14; a plain weighted mean would give 0, the opposite
            // direction.
            const float a0 = getFlippedAngle(from.target);
            const float a1 = getFlippedAngle(to->target);
            target = a0 + unwrapAngle(a1 - a0) * toWeight;
        } else {
            target = from.target * fromWeight + to->target * toWeight;
        }
        torqueFactor = from.maxTorqueFactor * fromWeight + to->maxTorqueFactor * toWeight;
        velocityFactor = from.maxVelocityFactor * fromWeight + to->maxVelocityFactor * toWeight;
    } else {
        target = angleMode ? getFlippedAngle(from.target) : from.target;
        torqueFactor = from.maxTorqueFactor;
        velocityFactor = from.maxVelocityFactor;
    }
    // Stops before the motor is touched, so a bad keyframe leaves the settings of the previous
    // tick in place.
    if (!finiteValue(target) || !finiteValue(torqueFactor) || !finiteValue(velocityFactor))
        return;

    Box2dJoint* motor = j;
    if (!motor) {
        // The animation editor's pin drives a body it holds.
        EditorService* editor = EditMode::existingEditor();
        Box2dJoint* pin = nullptr;
        if (editor && the<EditMode>()->mode() == Mode::Animation && b && editor->pinnedBody() == b->handle)
            pin = resolveComponent<Box2dRevoluteJoint>(editor->pinJoint());
        if (pin) {
            motor = pin;
            // The pin gets at least ten times its scaled strength, however weak the keyframe is,
            // so that the held body follows the edited angle.
            torqueFactor = std::max(torqueFactor, 10.0f);
        } else {
            // With neither joint nor pin the body is turned by torque. While edited, the editor's
            // root torque replaces the keyframe's factor as the upper bound.
            const float strength =
                playbackState() == Edited && editor ? editor->animationRootTorque() : from.maxTorqueFactor;
            torqueStep(b, target, strength);
            return;
        }
    }
    // A joint whose motor is switched off swings freely; nothing here switches it on.
    if (!motor->motorEnabled())
        return;
    const bool limited = motor->limitEnabled();
    const float lower = motor->lowerLimit();
    const float upper = motor->upperLimit();
    // Clamping first means the motor never pushes against a limit for a target it cannot reach.
    if (limited)
        target = std::min(upper, std::max(lower, target));

    float error;
    if (angleMode) {
        const float c = unwrapAngle(motor->jointTransformation());
        error = unwrapAngle(target - c);
        if (limited) {
            // Distances from the present angle to both limits, unwrapped like the error. With
            // limits of -170 and 170 degrees, a joint at 160 and a target of -160, the short way
            // is +40, but the upper limit lies at +10 and the lower at +30. Both are crossed, so
            // the error becomes 40 - 360 = -320 degrees. A joint slightly outside one limit
            // crosses only the nearer one on its way back and keeps the short way.
            const float lo = unwrapAngle(lower - c);
            const float hi = unwrapAngle(upper - c);
            const bool a = (error < 0.0f && lo < 0.0f && error < lo) || (error > 0.0f && lo > 0.0f && error >= lo);
            const bool bb = (error < 0.0f && hi < 0.0f && error <= hi) || (error > 0.0f && hi > 0.0f && error > hi);
            // The short way crosses the forbidden range: take the long one.
            if ((a && bb) || (a && std::fabs(lo) > std::fabs(hi)) || (bb && std::fabs(hi) > std::fabs(lo)))
                error += error < 0.0f ? Math<float>::TWO_PI : -Math<float>::TWO_PI;
        }
        // Scaled from the saved strength rather than the motor's current one, so the factors do
        // not pile up from tick to tick.
        float force = torqueFactor * motor->savedMaxMotorForce() * maxTorqueFactor();
        const float fallOff = m_swayFactor.y;
        // A fall-off of 0, the default, or of 1 and above leaves the full strength. With sway
        // angle 0.2, fall-off 0.25, strength 100 and error 0.1, the result is 25 + 75 * 0.5 =
        // 62.5; from an error of 0.2 on it is 100. A sway angle of zero also means full strength
        // and avoids a division by zero.
        if (fallOff > 0.0f && fallOff < 1.0f) {
            const float k = m_swayFactor.x == 0.0f ? 1.0f : std::clamp(std::fabs(error) / m_swayFactor.x, 0.0f, 1.0f);
            force = fallOff * force + (force - fallOff * force) * k;
        }
        if (finiteValue(force))
            motor->setMaxMotorForce(std::max(force, 0.0f));
    } else {
        if (Node* node = owner())
            target *= node->worldScale().x;
        error = target - motor->jointTransformation();
        const float model = m_forceAdaption != None && b ? b->modelMass() : 1.0f;
        const float force = motor->savedMaxMotorForce() * from.maxTorqueFactor * model;
        if (finiteValue(force))
            motor->setMaxMotorForce(std::max(force, 0.0f));
    }
    if (!finiteValue(error))
        return;

    m_lastDelta = error;
    // A zero error gives sign 0, so both the motor speed and the remembered speed become zero.
    const float s = error > 0.0f ? 1.0f : (error < 0.0f ? -1.0f : 0.0f);
    const float e = std::fabs(error);
    const float h = float(GameClock::TICK_DURATION * the<GameClock>()->effectiveTimeScale());
    float vmax = velocityFactor * m_maxVelocity;
    // With the default settings, keyframe factors of 1, a tick of 0.02 s and an error of 0.1, the
    // cap drops from 10 to 0.1 / 0.02 = 5. From rest the ramp would add 0.02 * 1000 = 20, so the
    // speed is 5, and braking scales it by 0.1 / 1 to 0.5. At a time scale of zero this cap is
    // skipped, as it would divide by zero.
    if (h > 0.0f)
        vmax = std::min(vmax, e / h);
    float speed;
    if (std::fabs(m_lastSpeed) > vmax)
        speed = vmax;
    else
        speed = std::min(std::fabs(m_lastSpeed + h * m_acceleration * s * from.accelerationFactor), vmax);
    // Remembered before braking is applied, so slowing down near the target does not hold back the
    // next tick's ramp.
    m_lastSpeed = s * speed;
    float slowDown = 1.0f;
    if (m_breakAngle > 0.0f) {
        slowDown = std::min(1.0f, std::pow(e / m_breakAngle, m_breakExponent));
        if (!finiteValue(slowDown))
            slowDown = 1.0f;
    }
    // The last check before the motor. On failure the remembered speed is cleared too, or the bad
    // value would feed into every later ramp.
    const float motorSpeed = s * speed * slowDown;
    if (finiteValue(motorSpeed))
        motor->setMotorSpeed(motorSpeed);
    else
        m_lastSpeed = 0.0f;
}

// A damped spring: the angle error less a share of the angular velocity, scaled by the model and
// clamped to -1..1, so the torque never exceeds strength. With error 0.5, angular velocity 1,
// damping 0.1 and model factor 2, the value is 0.8, and a strength of 50 gives a torque of 40. A
// model factor of 12 would reach 4.8 and be clamped to the full 50.
void PhysicsAnimator::torqueStep(Box2dBody* b, float target, float strength)
{
    if (!b || !b->body())
        return;
    float d = unwrapAngle(target - b->angle()) - b->angularVelocity() * NodeAnimator::torqueDampingFactor;
    d *= maxTorqueFactor();
    const float torque = strength * std::clamp(d, -1.0f, 1.0f);
    if (finiteValue(torque))
        b->applyTorque(torque, false);
}

// With mass adaption but no body the scale is 0, which leaves the motor without strength.
float PhysicsAnimator::maxTorqueFactor() const
{
    switch (m_forceAdaption) {
    case Mass: {
        const Box2dBody* b = body();
        return b ? b->modelMass() : 0.0f;
    }
    case Inertia:
        return m_modelInertia;
    default:
        return 1.0f;
    }
}

// ---- Snapshots and posing

void PhysicsAnimator::takeSnapshot(Animation::Keyframe* keyframe)
{
    if (!keyframe)
        return;
    Box2dJoint* j = joint();
    const Box2dBody* b = body();
    if (j)
        keyframe->target = j->jointTransformation();
    else if (b)
        keyframe->target = getFlippedAngle(b->angle());
    else
        return;
    const Animation* animation = currentAnimation();
    // Without keyframes only the target is written; the strength and speed factors already in the
    // keyframe stay.
    if (!animation || animation->keyframeCount() == 0)
        return;
    const Animation::Keyframe& first = animation->keyframes().front();
    // An animation starting at frame 0 has no blend-in, so its first keyframe's factors are taken
    // over. A bone without a joint does the same, having no motor strength to read.
    if (!j || first.index <= 0) {
        keyframe->maxTorqueFactor = first.maxTorqueFactor;
        keyframe->maxVelocityFactor = first.maxVelocityFactor;
        keyframe->accelerationFactor = first.accelerationFactor;
        return;
    }
    // A blend-in starts from the strength the joint has now.
    const float s = j->savedMaxMotorForce() * maxTorqueFactor();
    // The reverse of the strength formula in updateAnimation. With saved strength 10, model factor
    // 2 and a present motor force of 5, the factor is 0.25, which multiplies back to 5, so the
    // blend starts without a jump in strength. A base strength of about zero gives 1 instead of a
    // division by zero.
    keyframe->maxTorqueFactor = s > FloatEpsilon ? j->maxMotorForce() / s : 1.0f;
}

void PhysicsAnimator::setElapsedTime(float t)
{
    const Animation* animation = currentAnimation();
    Box2dJoint* j = joint();
    // An animation without keyframes has no pose at any time, so the joint's present value serves
    // as the target.
    if (animation && animation->keyframeCount() == 0 && j) {
        snapshotKeyframe().target = j->jointTransformation();
        updateAnimation(1.0f, 0.0f);
        return;
    }
    NodeAnimator::setElapsedTime(t);
}

// ---- Posture

void PhysicsAnimator::setPreservePosture(bool on)
{
    if (on) {
        // A target already held is kept, so switching on again does not replace it with wherever
        // the joint has moved since.
        if (!m_postureTargetSet)
            updatePostureTarget();
        if (joint() && m_postureTargetSet)
            if (Animation::Keyframe* k = setRemoteControlled(true, true))
                k->target = m_postureTarget;
    } else if (m_preservePosture) {
        // Reached only if a posture was held. Switching off an animator that holds none therefore
        // does not end remote control started by someone else.
        setRemoteControlled(false, false);
        m_postureWorldAngle = NoWorldAngle;
    }
    m_preservePosture = on;
}

void PhysicsAnimator::updatePostureTarget()
{
    Node* node = owner();
    if (!node)
        return;
    // The restored target counts as taken. Reading the joint here would replace the saved posture
    // with the pose the bone had when it was dumped.
    if (node->loadedFromDump()) {
        m_postureTargetSet = true;
    } else {
        Box2dJoint* j = joint();
        // Too early to measure: the target stays unset, and setPreservePosture then only records
        // the switch.
        if (!j || initStage() < InitStage::LevelStarted)
            return;
        m_postureTarget = unwrapAngle(j->jointTransformation());
        m_postureTargetSet = true;
    }
    // Written as a negated comparison so that NaN is turned away along with values near zero;
    // neither reaches the Def or the template.
    if (!(std::fabs(m_postureTarget) > FloatEpsilon))
        return;
    if (Component::Def* saved = def())
        static_cast<Def*>(saved)->postureTarget = m_postureTarget;
    TemplateLinkInfo* link = TemplateManager::find(this);
    if (!link || !link->templ)
        return;
    TemplateManager* templates = the<TemplateManager>();
    // A node placed or turned differently from its template has a joint angle of its own, so the
    // target is marked as this instance's override. Otherwise the value goes into the template's
    // Def, which is shared.
    if (templates->checkOverridden(node, CachedDefs::nodeDefRotation) ||
        templates->checkOverridden(node, CachedDefs::nodeDefPosition)) {
        if (PropertyBase* property = the<PropertyManager>()->get("PhysicsAnimator::Def.postureTarget"))
            templates->setOverridden(this, property, true);
        return;
    }
    if (auto* templDef = static_cast<Def*>(const_cast<void*>(templates->templateDef(link))))
        templDef->postureTarget = m_postureTarget;
}

void PhysicsAnimator::takePostureTargetSnapshot()
{
    if (Box2dJoint* j = joint()) {
        m_postureTarget = j->jointTransformation();
        snapshotKeyframe().target = m_postureTarget;
    }
}

void PhysicsAnimator::resetPosture()
{
    if (m_postureTargetSet)
        snapshotKeyframe().target = m_postureTarget;
}

void PhysicsAnimator::setPostureTarget(float target)
{
    m_postureTarget = target;
    snapshotKeyframe().target = target;
}

void PhysicsAnimator::onRotationEdited(void* payload)
{
    if (!m_preservePosture || !payload)
        return;
    // The payload points to the change in radians, not to the new angle.
    setPostureTarget(m_postureTarget + *static_cast<const float*>(payload));
}

void PhysicsAnimator::onReferenceAngleEdited(void* payload)
{
    if (!m_preservePosture || !payload)
        return;
    // A joint angle is measured from the reference angle, so raising the reference lowers it by as
    // much: a target of 0.5 becomes 0.4 when the reference grows by 0.1, and the bone keeps its
    // place.
    setPostureTarget(m_postureTarget - *static_cast<const float*>(payload));
}

// ---- Mirroring

float PhysicsAnimator::getFlippedAngle(float angle) const
{
    if (!m_mirrorAngles)
        return angle;
    // Keyframe targets are joint angles with a joint and world angles without one, and the two
    // mirror differently.
    return joint() ? getFlippedJointAngle(angle) : getFlippedWorldAngle(angle);
}

float PhysicsAnimator::getFlippedJointAngle(float angle) const
{
    const Node* node = owner();
    if (node && (node->scale().x < 0.0f || node->scale().y < 0.0f))
        return -angle;
    return angle;
}

// The y scale is tested first and decides when both are negative. An angle of 0.5 becomes about
// 2.64 under a negative y scale and -0.5 under a negative x scale. Each mapping undoes itself, up
// to full turns, so takeSnapshot can store a body's mirrored angle and updateAnimation brings back
// the real one.
float PhysicsAnimator::getFlippedWorldAngle(float angle) const
{
    const Node* node = owner();
    if (!node)
        return angle;
    if (node->scale().y < 0.0f)
        return Math<float>::PI - angle;
    if (node->scale().x < 0.0f)
        return unwrapAngle(-angle);
    return angle;
}

void PhysicsAnimator::onFlipped(void*)
{
    Box2dJoint* j = joint();
    Box2dBody* b = body();
    // A slider, a hinge without limits, or a joint or body that is gone leaves the event without
    // effect.
    if (!j || !b || !j->limitEnabled() || !exactly(j, Box2dRevoluteJoint::_info))
        return;
    const Box2dBody* parent = j->otherBody(b);
    const float parentAngle = parent ? parent->angle() : 0.0f;
    const float angle = j->jointTransformation();
    if (angle < j->lowerLimit())
        b->setAngle(parentAngle + j->lowerLimit());
    else if (angle > j->upperLimit())
        b->setAngle(parentAngle + j->upperLimit());
}

} // namespace KRN
