/*
 * Bends a chain of hinged bodies so that its end reaches for a target point. The chain is gathered
 * once from the node's ancestors, with the tip at index 0 and the topmost hinge last, and shadow
 * nodes copy its pose. Evaluating a target first brings the shadows up to the bodies, then solves
 * two bones by the law of cosines and other chains by repeated sweeps, leaving in each solved bone
 * the turn it still has to make. Afterwards the kinemator's own update, or an IkTarget driving the
 * chain from another node, adds that turn to the current joint angle and writes the sum as the
 * animator's target.
 */
#include "components/animation/InverseKinemator.h"

#include "componentsystem/ComponentRef.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EditMode.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "math/Math.h"
#include "graphics/Primitives.h"

#include <algorithm>
#include <cmath>
#include <string>

// Notes on the solve.
//
// The shadows mirror the chain: each joint's shadow sits at its body's pivot
// with the body's angle (relative to the parent shadow), the end shadow
// where the end point is. The analytic solve only reads them; the sweeps of
// the iterative solve turn them and add each turn to the bone's pending
// angle. The update hands pending angles over as joint targets through the
// animators' snapshot keyframes.
//
// Nothing that is not finite leaves a solve: a triangle angle that is not a
// number takes the folded pose, directions of no length are skipped.

namespace KRN {

KRN_REGISTER_COMPONENT(InverseKinemator)
KRN_REGISTER_COMPONENT(IkTarget)

namespace {

// Lengths this small have no usable direction and must not be divided by.
constexpr float Epsilon = 1.1920929e-7f;

float unwrap(float a) { return Math<float>::UnwrapRadian(a); }

V2f unitAt(float angle) { return V2f(std::cos(angle), std::sin(angle)); }

float length(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

bool debugDrawing() { return Singleton<GameClock>::exists() && the<GameClock>()->debugStageActive(); }

void drawCircle(V2f at, float radius, V4f colour)
{
    Primitives::drawCircle(at, radius, colour, true, V2f(0.0f), Layer::Value(52));
}

// An animator in either mode counts as taken: update and applyPosition switch the mode only when
// this is false, so whichever came first keeps it.
bool remoteOrIk(const PhysicsAnimator* a)
{
    return a->playbackState() == NodeAnimator::RemoteControlled || a->playbackState() == NodeAnimator::IkControlled;
}

bool mirrored(const Node* node) { return node && (node->scale().x < 0.0f || node->scale().y < 0.0f); }

} // namespace

// ---- Bones

Node* InverseKinemator::Bone::shadowNode() const { return NodeManager::getNode(shadow); }
// Resolved from the handle on each call, so callers test for null instead of keeping the pointer.
Box2dBody* InverseKinemator::Bone::bodyComponent() const { return resolveComponent<Box2dBody>(body); }
PhysicsAnimator* InverseKinemator::Bone::animatorComponent() const
{
    return resolveComponent<PhysicsAnimator>(animator);
}
Box2dRevoluteJoint* InverseKinemator::Bone::jointComponent() const
{
    return resolveComponent<Box2dRevoluteJoint>(joint);
}

// ---- Registration and life

void InverseKinemator::declareProperties(ComponentProperties<InverseKinemator>& p)
{
    using Self = InverseKinemator;
    p.field("maxIterations", &Self::m_maxIterations, &Def::maxIterations);
    p.field("stopAtBranch", &Self::m_stopAtBranch, &Def::stopAtBranch);
    p.field("minImprovementFactor", &Self::m_minImprovementFactor, &Def::minImprovementFactor);
    p.field("rotationCorrection", &Self::m_rotationCorrection, &Def::rotationCorrection);
    p.field("sqrMinTargetDistance", &Self::m_sqrMinTargetDistance, &Def::sqrMinTargetDistance, "precision=5");
    p.field("desiredRootAngle", &Self::m_desiredRootAngle, &Def::desiredRootAngle);
    using NameSetter = void (Self::*)(Symbol);
    // setTarget also has an overload taking a node, so the cast has to pick the one taking a name.
    p.accessor<PropertyType::Name>("target", &Self::targetName, static_cast<NameSetter>(&Self::setTarget),
                                   &Def::target);
}

void InverseKinemator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_bones.clear();
        m_chainLength = 0.0f;
        m_target = PoolHandle();
        m_lastTriangle = Angles();
    } else if (stage == InitStage::SceneLoaded) {
        buildChain();
    }
}

void InverseKinemator::deInit()
{
    // Must come before the bones are cleared, since the shadows are found through the handles
    // stored there.
    destroyShadows();
    m_bones.clear();
    m_target = PoolHandle();
    Super::deInit();
}

void InverseKinemator::destroyShadows()
{
    if (m_bones.empty())
        return;
    // The root shadow takes the others with it; one that went with the level is skipped.
    if (Node* root = m_bones.back().shadowNode())
        NodeManager::delayedDestroy(root, false);
}

Node* InverseKinemator::makeShadow(Node* of)
{
    // A node "hand" gets the shadow "hand_ik_shadow".
    const std::string name = std::string(of->name().c_str()) + "_ik_shadow";
    return NodeManager::create(name.c_str(), SceneManager::levelScope());
}

// Walks from the parent up to the top, adding a bone for each ancestor with a hinge and a body. A
// hand below a forearm and an upper arm, both hinged, gives three entries: 0 the hand's tip, 1 the
// forearm, 2 the upper arm. That is the size evaluate solves analytically.
void InverseKinemator::buildChain()
{
    Node* node = owner();
    if (!node || !node->parent())
        return;
    destroyShadows();
    m_bones.clear();
    m_chainLength = 0.0f;

    Node* end = makeShadow(node);
    if (!end)
        return;
    end->setPosition(node->position());
    end->callInit(nullptr);
    Bone tip;
    tip.shadow = end->handle;
    m_bones.push_back(tip);
    // Runs parallel to m_bones: index k is the real node behind bone k, with the component's own
    // node at 0.
    std::vector<Node*> jointNodes{node};

    Node* previous = end;
    int branches = 0;
    for (Node* ancestor = node->parent(); ancestor; ancestor = ancestor->parent()) {
        int bodies = 0;
        for (const Node* c : ancestor->children())
            if (c->getComponent<Box2dBody>())
                ++bodies;
        // Two or more children with bodies make a branch, whether or not the ancestor has a hinge.
        // With stopAtBranch 1 the chain ends below the first branch, with 2 below the second, and
        // with 0 branches do not end it.
        if (bodies >= 2) {
            ++branches;
            if (m_stopAtBranch > 0 && branches >= m_stopAtBranch)
                break;
        }
        auto* joint = ancestor->getComponent<Box2dRevoluteJoint>();
        // An ancestor without a hinge is passed over; segments are measured from pivot to pivot,
        // so its stretch goes into the length of the next bone.
        if (!joint)
            continue;
        auto* body = ancestor->getComponent<Box2dBody>();
        // A hinge without a body to turn ends the chain.
        if (!body)
            break;
        Node* shadow = makeShadow(ancestor);
        if (!shadow)
            break;
        // The chain grows upwards: each new shadow takes the former topmost one as its child, so
        // turning a shadow carries everything below it along.
        shadow->addChild(previous->handle);
        NodeManager::unRoot(previous);
        shadow->callInit(nullptr);
        Bone bone;
        bone.shadow = shadow->handle;
        bone.body = body->handle;
        // Optional, unlike the joint and the body: without an animator the bone still counts in
        // the geometry but receives no target.
        bone.animator = handleOf(ancestor->getComponent<PhysicsAnimator>());
        bone.joint = joint->handle;
        m_bones.push_back(bone);
        jointNodes.push_back(ancestor);
        previous = shadow;
    }
    // The code below needs at least one hinge, as it reads jointNodes[1].
    if (m_bones.size() < 2)
        return;

    // The first joint's shadow sits at the pivot and not at the node's origin, so the pivot is
    // taken off: position (3, 0) with pivot (1, 0) gives (2, 0).
    end->setPosition(node->position() - jointNodes[1]->pivot());
    for (size_t k = 1; k < m_bones.size(); ++k) {
        const V2f pk = jointNodes[k]->pivotWorldPosition();
        const V2f previousPivot =
            k == 1 ? node->pivotWorldPosition() : jointNodes[k - 1]->pivotWorldPosition();
        const V2f segment = previousPivot - pk;
        Bone& bone = m_bones[k];
        bone.length = length(segment);
        bone.sqrLength = bone.length * bone.length;
        // The segment's direction less the node's rotation. A segment (0, 2) points at pi/2; with
        // the node turned by pi/6 the rest angle is pi/3. A segment of no length has no direction
        // and takes 0.
        bone.restAngle =
            bone.length > Epsilon ? signedAngle(V2f(1.0f, 0.0f), segment / bone.length) - jointNodes[k]->rotation()
                                  : 0.0f;
        m_chainLength += bone.length;
    }
    // Looks the stored name up once more, as its node may not have been found when the name was
    // set.
    setTarget(m_targetName);
}

// ---- Targets

void InverseKinemator::setTarget(Symbol name)
{
    // Kept even when no such node is found, so that buildChain can try again; an empty name clears
    // the target node.
    m_targetName = name;
    if (owner())
        setTarget(name.empty() ? nullptr : Node::find(owner(), name));
}

void InverseKinemator::setTarget(Node* node)
{
    m_target = node ? node->handle : PoolHandle();
    if (!node || initStage() < InitStage::SceneLoaded)
        return;
    // Releases animators still held from an earlier target; the next update takes over those that
    // are in neither mode by then. Bone 0 is the tip and has no animator.
    for (size_t k = 1; k < m_bones.size(); ++k)
        if (PhysicsAnimator* a = m_bones[k].animatorComponent())
            if (remoteOrIk(a))
                a->setIkControlled(false, false);
}

Node* InverseKinemator::targetNode() const { return NodeManager::getNode(m_target); }

void InverseKinemator::resetToPreservedPosture()
{
    for (Bone& bone : m_bones)
        if (PhysicsAnimator* a = bone.animatorComponent())
            if (a->isKeepingPosture())
                a->resetPosture();
}

// ---- Solving

float InverseKinemator::signedAngle(V2f r, V2f d)
{
    // Both vectors must be of unit length. The arc cosine gives only the size of the angle, so r
    // is turned by it and compared with d to find the sign: from (1, 0) to (0, -1) the size is
    // pi/2, the turned vector (0, 1) misses d, and the result is -pi/2. The clamp keeps a product
    // rounded just past 1 from giving no number.
    const float a = std::acos(std::clamp(r.x * d.x + r.y * d.y, -1.0f, 1.0f));
    const V2f turned(r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a));
    if (std::fabs(turned.x - d.x) < 0.01f && std::fabs(turned.y - d.y) < 0.01f)
        return a;
    return -a;
}

float InverseKinemator::jointAngle(const Bone& bone)
{
    const Box2dRevoluteJoint* j = bone.jointComponent();
    // Counts as 0 while the physics joint does not exist.
    return j && j->revoluteJoint() ? j->jointAngle() : 0.0f;
}

// Takes a world position and leaves its result in each bone's pendingAngle, as a turn relative to
// the pose the body has now. No joint or animator is changed here; the caller does that.
void InverseKinemator::evaluate(V2f target)
{
    if (m_bones.size() < 2)
        return;
    // The shadows start from the bodies, root first.
    for (size_t k = m_bones.size() - 1; k >= 1; --k) {
        // The loop ends at 1: the tip has no body and moves as a child of the first joint's
        // shadow.
        Bone& bone = m_bones[k];
        Box2dBody* body = bone.bodyComponent();
        Node* shadow = bone.shadowNode();
        // A bone that does not follow its body keeps its shadow's pose and its pending angle from
        // the previous solve.
        if (!body || !shadow || !bone.followBody)
            continue;
        body->updateNodeTransformation();
        V2f p = body->owner()->pivotWorldPosition();
        float rotation = body->angle();
        // World values are turned into the parent shadow's space, which is why the root goes
        // first: otherwise a child would be converted against its parent's former pose.
        if (Node* parent = shadow->parent()) {
            p = parent->globalToLocal(p);
            rotation -= parent->worldRotation();
        }
        shadow->setPosition(p);
        shadow->setRotation(rotation);
        bone.pendingAngle = 0.0f;
    }
    Node* rootShadow = m_bones.back().shadowNode();
    Node* endShadow = m_bones.front().shadowNode();
    if (!rootShadow || !endShadow)
        return;
    const V2f root = rootShadow->pivotWorldPosition();
    const V2f d = target - root;
    const float dist = length(d);

    // Three entries are the tip and two bones. A target on the root's pivot gives no direction and
    // is left to the sweeps.
    if (m_bones.size() == 3 && dist > Epsilon) {
        Bone& r = m_bones[2];
        Bone& m = m_bones[1];
        float a, b;
        if (m_chainLength > dist) {
            // Law of cosines in the triangle of both bones and the line to the target: a is the
            // angle at the root, b the one at the elbow. Lengths 3 (root) and 4 (middle) with
            // distance 5 give a = acos(0.6) = 0.927 and b = acos(0) = pi/2.
            a = std::acos((m.sqrLength - r.sqrLength - dist * dist) / (-2.0f * r.length * dist));
            b = std::acos((dist * dist - m.sqrLength - r.sqrLength) / (-2.0f * m.length * r.length));
            // The target is nearer than the bones can fold. Lengths 2 and 5 with distance 1 ask
            // for acos(-5), which is not a number. The folded pose points the root bone away from
            // the target and lays the middle one back over it.
            if (std::isnan(a) || std::isnan(b)) {
                a = Math<float>::PI;
                b = 0.0f;
            }
        } else {
            // Out of reach: the chain is stretched straight towards the target.
            a = 0.0f;
            b = Math<float>::PI;
        }
        m_lastTriangle = {a, b};
        const float theta = signedAngle(V2f(1.0f, 0.0f), d / dist);
        Angles solution, other;
        V2f end1, end2;
        bool limited1 = false, limited2 = false;
        getCosineAngles(r, m, theta, {a, b}, true, &solution, &end1, &limited1);
        // The elbow can bend to either side; the second side is tried only when a joint limit
        // clipped the first.
        if (limited1) {
            getCosineAngles(r, m, theta, {a, b}, false, &other, &end2, &limited2);
            if (!limited2) {
                solution = other;
            } else {
                // Both clipped: the one ending nearer the target node (or,
                // without one, the point solved for).
                const Node* targetNode = this->targetNode();
                const V2f aim = targetNode ? const_cast<Node*>(targetNode)->pivotWorldPosition() : target;
                // Both end points are set here, since getCosineAngles writes them exactly when it
                // reports a clipped pose.
                if (length(end2 - aim) < length(end1 - aim))
                    solution = other;
            }
        }
        handOver(m, solution.second);
        handOver(r, solution.first);
        return;
    }

    if (m_maxIterations > 0) {
        for (u32 i = 0; i < m_maxIterations; ++i) {
            // Checked before each sweep, against a squared distance: a setting of 0.01 stops at
            // 0.1 units. The negated comparison also stops when the distance is not a number.
            const V2f e = endShadow->pivotWorldPosition() - target;
            if (!(e.x * e.x + e.y * e.y > m_sqrMinTargetDistance))
                break;
            evaluateBone(1, target);
        }
    }
    if (debugDrawing()) {
        for (size_t k = 1; k < m_bones.size(); ++k) {
            Node* s = m_bones[k].shadowNode();
            Node* prev = m_bones[k - 1].shadowNode();
            if (!s || !prev)
                continue;
            const V4f colour(1.0f, 0.3f, 0.3f, 1.0f);
            drawCircle(s->pivotWorldPosition(), 0.2f, colour);
            Primitives::drawLine(s->pivotWorldPosition(), prev->pivotWorldPosition(), colour);
        }
    }
}

void InverseKinemator::handOver(Bone& bone, float solved)
{
    // A joint node without an animator has nobody to hand its angle to.
    const PhysicsAnimator* a = bone.animatorComponent();
    if (!a)
        return;
    // Turns the solved joint angle into the turn still missing: 0.5 solved with the joint at 0.2
    // leaves 0.3, if the animator's flip does not alter the angle. A result that is not finite
    // leaves the pending angle as it was.
    const float pending = unwrap(a->getFlippedAngle(solved) - jointAngle(bone));
    if (std::isfinite(pending))
        bone.pendingAngle = pending;
}

// Converts the triangle's angles into the two joint angles for one side of the elbow, clips them
// to the joint limits, and works out where the end lies if something was clipped. The end point is
// left untouched otherwise.
void InverseKinemator::getCosineAngles(const Bone& root, const Bone& middle, float direction, const Angles& triangle,
                                       bool elbow, Angles* result, V2f* endPoint, bool* limited) const
{
    const Box2dRevoluteJoint* rj = root.jointComponent();
    const Box2dRevoluteJoint* mj = middle.jointComponent();
    // Mirroring along x turns a direction into pi minus itself: a rest angle of 0.5 becomes 2.64.
    const float aR = mirrored(rj ? rj->owner() : nullptr) ? Math<float>::PI - root.restAngle : root.restAngle;
    const float aM = mirrored(mj ? mj->owner() : nullptr) ? Math<float>::PI - middle.restAngle : middle.restAngle;
    const float s = elbow ? 1.0f : -1.0f;
    // The angle the root body should have in the world. With the target along x, no rest angle and
    // a = 0.927 it is 0.927 for one elbow side and -0.927 for the other.
    const float phi = direction - aR + triangle.first * s;
    float base = rj ? rj->referenceAngle() : 0.0f;
    // Box2D measures a joint angle from the other body's angle plus the reference angle, so both
    // are collected here and taken off below.
    if (rj)
        if (const Box2dBody* other = rj->otherBody(root.bodyComponent()))
            base += other->angle();
    const float middleReference = mj ? mj->referenceAngle() : 0.0f;
    result->first = unwrap(phi - base);
    // A straight elbow, b = pi, adds no bend. For lengths 3 and 4 and distance 5, b = pi/2 bends
    // by -pi/2: the root bone ends at (1.8, 2.4), the middle one runs on at 0.927 - 1.571 = -0.644
    // and ends at (5, 0), on the target.
    result->second = unwrap(-unwrap(aM - aR) - (Math<float>::PI - triangle.second) * s - middleReference);
    *limited = false;
    // Comes after the unwrapping, because the limits are compared as plain numbers.
    checkTriangleLimits(root, middle, result, limited);

    const Node* rootShadow = root.shadowNode();
    const V2f origin = rootShadow ? const_cast<Node*>(rootShadow)->pivotWorldPosition() : V2f(0.0f);
    const V2f elbowPoint = origin + root.length * unitAt(base + result->first + root.restAngle);
    const V2f end = elbowPoint + middle.length * unitAt(phi + middleReference + result->second +
                                                                  root.restAngle +
                                                                  unwrap(middle.restAngle - root.restAngle));
    if (*limited) {
        *endPoint = end;
    } else if (debugDrawing()) {
        const V4f colour(1.0f, 0.5f, 0.0f, 0.3f);
        Primitives::drawLine(origin, elbowPoint, colour);
        Primitives::drawLine(elbowPoint, end, colour);
    }
}

// The flag is set but not cleared here, so one clipped joint marks the whole pose; the caller has
// to start it at false.
void InverseKinemator::checkTriangleLimits(const Bone& root, const Bone& middle, Angles* angles, bool* limited) const
{
    if (const Box2dRevoluteJoint* j = root.jointComponent(); j && j->limitEnabled()) {
        checkTriangleLimit(&angles->first, limited, j->lowerLimit(), false);
        checkTriangleLimit(&angles->first, limited, j->upperLimit(), true);
    }
    if (const Box2dRevoluteJoint* j = middle.jointComponent(); j && j->limitEnabled()) {
        checkTriangleLimit(&angles->second, limited, j->lowerLimit(), false);
        checkTriangleLimit(&angles->second, limited, j->upperLimit(), true);
    }
}

void InverseKinemator::checkTriangleLimit(float* angle, bool* limited, float limit, bool isUpper)
{
    // An angle exactly on the limit does not count as clipped; 1.4 against an upper limit of 1.0
    // becomes 1.0 and does.
    if ((isUpper && *angle > limit) || (!isUpper && *angle < limit)) {
        *angle = limit;
        *limited = true;
    }
}

// One sweep of cyclic coordinate descent, from the given bone up to the root. Each shadow turns
// about its pivot until the chain's end lies in the direction of the target, as far as its limits
// allow. The end moves along as a descendant, so its position is read afresh for every bone.
void InverseKinemator::evaluateBone(unsigned index, V2f target)
{
    for (unsigned k = index; k < m_bones.size(); ++k) {
        Bone& bone = m_bones[k];
        Node* shadow = bone.shadowNode();
        Node* endShadow = m_bones.front().shadowNode();
        if (!shadow || !endShadow)
            continue;
        const V2f p = shadow->pivotWorldPosition();
        const V2f toTarget = target - p;
        const V2f toEnd = endShadow->pivotWorldPosition() - p;
        const float lt = length(toTarget);
        const float le = length(toEnd);
        if (lt < Epsilon || le < Epsilon)
            continue;
        float alpha = signedAngle(toEnd / le, toTarget / lt);
        if (std::isnan(alpha))
            continue;
        if (const Box2dRevoluteJoint* j = bone.jointComponent(); j && j->limitEnabled()) {
            // The shadow's rotation includes the joint's reference angle, so the limits are
            // shifted by it. Rotation 0.4 and turn 0.5 make 0.9; with upper limit 0.6 and
            // reference 0.1 that is clamped to 0.7, and the turn shrinks to 0.3.
            const float r = unwrap(shadow->rotation() + alpha);
            const float clamped =
                std::clamp(r, j->lowerLimit() + j->referenceAngle(), j->upperLimit() + j->referenceAngle());
            alpha = unwrap(clamped - shadow->rotation());
        }
        shadow->setRotation(shadow->rotation() + alpha);
        // Turned about its pivot: the pivot stays where it was.
        const V2f moved = shadow->pivotWorldPosition();
        V2f origin = shadow->worldPosition() + p - moved;
        // The corrected origin is a world position, while setPosition expects the parent's space
        // when the shadow uses its parent's transform.
        if (Node* parent = shadow->parent(); parent && shadow->useParentTransform())
            origin = parent->globalToLocal(origin);
        shadow->setPosition(origin);
        // Summed over all sweeps, since the body itself has not moved yet.
        bone.pendingAngle += alpha;
    }
}

// ---- Per tick

void InverseKinemator::update(UpdateStage::Enum)
{
    // Without a target node nothing is solved, and the animators keep their mode and last target.
    Node* target = targetNode();
    if (!target)
        return;
    if (debugDrawing())
        drawCircle(target->worldPosition(), 0.3f, V4f(0.1f, 0.0f, 0.8f, 0.2f));
    evaluate(target->worldPosition());
    for (size_t k = 1; k < m_bones.size(); ++k) {
        Bone& bone = m_bones[k];
        PhysicsAnimator* a = bone.animatorComponent();
        if (!a)
            continue;
        if (!remoteOrIk(a))
            a->setIkControlled(true, false);
        // Values from -pi to pi count as a fixed angle, 0 included; a bone without one must hold a
        // value outside that range.
        if (std::fabs(bone.fixedAngle) <= Math<float>::PI) {
            float other = 0.0f;
            const Box2dRevoluteJoint* j = bone.jointComponent();
            Box2dBody* body = bone.bodyComponent();
            if (j)
                if (const Box2dBody* o = j->otherBody(body))
                    other = o->angle();
            bone.pendingAngle -= unwrap(bone.fixedAngle - other);
            if (body && debugDrawing())
                drawCircle(body->position(), 0.1f, V4f(0.3f, 0.3f, 0.8f, 0.8f));
        }
        // Only a positive turn wakes the body.
        if (bone.pendingAngle > 0.001f)
            if (Box2dBody* body = bone.bodyComponent())
                if (b2Body* b = body->body())
                    b->SetAwake(true); // also starts its sleep time afresh
        // The keyframe takes an absolute joint angle, so the current one is added back: joint at
        // 0.2 and pending 0.3 give 0.5. After the analytic solve this restores the solved angle
        // that handOver made relative. If the sum is not finite, the keyframe keeps its former
        // target.
        const float t = unwrap(bone.pendingAngle + jointAngle(bone));
        if (std::isfinite(t))
            a->snapshotKeyframe().target = t;
    }
}

// ---- IkTarget

void IkTarget::declareProperties(ComponentProperties<IkTarget>& p)
{
    p.field<PropertyType::Name>("ikNode", &IkTarget::m_ikNode, &Def::ikNode);
    p.field("apply", &IkTarget::m_apply, &Def::apply);
    p.field("record", &IkTarget::m_record, &Def::record).unsaved();
}

void IkTarget::update(UpdateStage::Enum)
{
    // While animations are being edited this component does not solve or write any targets.
    if (Singleton<EditMode>::exists() && the<EditMode>()->mode() == Mode::Animation)
        return;
    // Looked up every tick, so a chain node that is gone or has no kinemator is simply skipped.
    Node* chainNode = NodeManager::getNode(m_ikNode);
    InverseKinemator* chain = chainNode ? chainNode->getComponent<InverseKinemator>() : nullptr;
    if (!chain || !m_apply)
        return;
    applyPosition(chain, V2f(0.0f, 0.0f));
}

// The counterpart of the kinemator's update for a chain on another node: it solves for this node's
// position plus the offset and takes remote control instead of IK control. Fixed angles are not
// applied, and no body is woken here. The chain's own target node matters only when both elbow
// poses are clipped, where evaluate measures against it.
void IkTarget::applyPosition(InverseKinemator* chain, V2f offset)
{
    Node* node = owner();
    if (!chain || !node)
        return;
    const V2f at = node->worldPosition() + offset;
    if (debugDrawing())
        drawCircle(at, 0.1f, V4f(0.1f, 0.0f, 0.8f, 0.6f));
    // The pending angles live in the chain and are overwritten by its next solve, so they are read
    // straight after this call.
    chain->evaluate(at);
    std::vector<InverseKinemator::Bone>& bones = chain->bones();
    for (size_t k = 1; k < bones.size(); ++k) {
        PhysicsAnimator* a = bones[k].animatorComponent();
        if (!a)
            continue;
        if (!remoteOrIk(a))
            a->setRemoteControlled(true, true);
        const Box2dRevoluteJoint* j = bones[k].jointComponent();
        // Absolute again: the joint's present angle, or 0 without a physics joint, plus the solved
        // turn.
        const float t = (j && j->revoluteJoint() ? j->jointAngle() : 0.0f) + bones[k].pendingAngle;
        if (std::isfinite(t))
            a->snapshotKeyframe().target = t;
    }
}

} // namespace KRN
