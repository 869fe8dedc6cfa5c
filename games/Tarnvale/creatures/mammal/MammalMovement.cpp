/*
 * Moves a mammal's physics rig, a root body with a back and a front wheel, by feeding forces,
 * posture targets and jump velocities to Box2D. TickControl casts rays from the wheels and ahead
 * of the leading one and keeps the results in m_wheels and m_ahead; TickLogic reads them to push,
 * turn, pin and tilt the rig. Events from the state machine and the pilot start and end jumps,
 * semipermeable ground and pinned wheels, some of it through delayed tasks. init() must have found
 * the required components first, and each update turns the stored handles into checked pointers
 * before it touches the rig. The jump queries run separately and work out launch angles, speeds
 * and clear arcs for a caller.
 */
#include "Tarnvale/creatures/mammal/MammalMovement.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/mammal/MammalStateMachine.h"
#include "Tarnvale/environment/Grabable.h"
#include "base/Singleton.h"
#include "components/ai/PilotGround.h"
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Primitives.h"
#include "math/Math.h"

#include <box2d/b2_fixture.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MammalMovement)

namespace {
// allowPermeability() looks for this tag on the nodes under the two wheels.
constexpr u64 kMammalHeavyRockTag = u64(1) << 27;
// At or below this speed airbornePosture() takes the velocity to have no direction, which also
// keeps it from dividing by zero.
constexpr float kMammalTiny = 1.1920929e-7f;
// Multiplying by this turns radians into degrees and dividing turns degrees into radians; both are
// used below.
constexpr float kMammalDegrees = 180.0f / KRN::Math<float>::PI;

// Zero gives 0 rather than a side, and so does NaN, so a pilot with no direction asks for no
// speed.
float mammalSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Compares text, not pointers, so the literals passed in need not come from the symbol table.
bool stateIs(const char* state, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::strcmp(state, name) == 0)
            return true;
    return false;
}

// Asks the machine itself instead of comparing the current name as stateIs() does. A null machine
// is not idle.
bool inIdle(const KRN::AnimationStateMachine* machine)
{
    return machine && machine->isInState(KRN::Symbolize("idle"));
}

// Stays in Box2D units, which the raycasts need; drawing has to multiply by INV_PHYSICS_SCALE. The
// b2Body must exist, which resolve() has checked for its callers here.
KRN::V2f physicsPosition(const KRN::Box2dBody* body)
{
    const b2Vec2 p = body->body()->GetPosition();
    return KRN::V2f(p.x, p.y);
}

// The signed angle (degrees) by which `from` turns counter-clockwise onto `to`
// (both unit): acos of their dot product, negative when the turn is clockwise.
float signedTurn(KRN::V2f from, KRN::V2f to)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN, hence the clamp.
    const float a = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f));
    // acos gives the size of the turn but not its side, so the turn is tried counter-clockwise and
    // compared with `to`. From (1, 0) to (0, 1) the trial lands on (0, 1) and the result is 90; to
    // (0, -1) it misses and the result is -90.
    const KRN::V2f turned(from.x * std::cos(a) - from.y * std::sin(a), from.x * std::sin(a) + from.y * std::cos(a));
    const bool counterClockwise = std::fabs(turned.x - to.x) < 0.01f && std::fabs(turned.y - to.y) < 0.01f;
    return (counterClockwise ? a : -a) * kMammalDegrees;
}

void setFilterTag(KRN::NodeFilter* filter, bool on)
{
    if (!filter)
        return;
    const KRN::FixedSymbol tag = KRN::FixedSymbolize("softcollision");
    std::vector<KRN::FixedSymbol> tags = filter->tags();
    const auto found = std::find(tags.begin(), tags.end(), tag);
    // Leaves when the tag is already as wanted. That prevents duplicates and guarantees that
    // `found` is a real element when the erase below is reached.
    if (on == (found != tags.end()))
        return;
    if (on)
        tags.push_back(tag);
    else
        tags.erase(found);
    filter->setTags(tags);
}
} // namespace

void MammalMovement::declareProperties(KRN::ComponentProperties<MammalMovement>& p)
{
    using M = MammalMovement;
    // Goes through a setter, unlike the plain fields, because the walk speed has a saved value
    // beside the current one; onSync() copies the saved one back.
    p.accessor("walkSpeed", &M::walkSpeed, &M::setWalkSpeed, &Def::walkSpeed, "step=0.1");
    p.field("acceleration", &M::acceleration, &Def::acceleration);
    p.field("deceleration", &M::deceleration, &Def::deceleration);
    p.field("gripForce", &M::gripForce, &Def::gripForce);
    p.field("torqueDeadZone", &M::torqueDeadZone, &Def::torqueDeadZone);
    p.field("maxRootTorque", &M::maxRootTorque, &Def::maxRootTorque);
    p.field("jumpVelocity", &M::m_jumpVelocity, &Def::jumpVelocity);
    p.field("jumpThreshold", &M::jumpThreshold, &Def::jumpThreshold);
    // Writing goes through setSavedGroundInclination(), so the value becomes both the live
    // threshold and the one that resetGroundInclination() returns to after a temporary change.
    p.accessor("groundInclination", &M::groundInclination, &M::setSavedGroundInclination, &Def::groundInclination);
    p.field("maxGroundDist", &M::maxGroundDist, &Def::maxGroundDist, "min=0.01 step=0.1");
    p.field("turnAroundVelocityThreshold", &M::turnAroundVelocityThreshold, &Def::turnAroundVelocityThreshold);
    p.field("postureFactor", &M::postureFactor, &Def::postureFactor);
    p.field("maxJumpPostureAngle", &M::maxJumpPostureAngle, &Def::maxJumpPostureAngle);
    p.field("runSpeedFactor", &M::runSpeedFactor, &Def::runSpeedFactor);
    p.field("previewDist", &M::previewDist, &Def::previewDist, "min=0.001 step=0.1");
    p.field("previewDistFall", &M::previewDistFall, &Def::previewDistFall);
    p.field("brakeThreshold", &M::brakeThreshold, &Def::brakeThreshold);
    p.field("minObstacleMass", &M::m_minObstacleMass, &Def::minObstacleMass);
    p.field("stickyDelay", &M::stickyDelay, &Def::stickyDelay);
    p.field("swimSpeed", &M::swimSpeed, &Def::swimSpeed);
    p.field("swimForce", &M::swimForce, &Def::swimForce);
    p.field("adaptiveGroundInclination", &M::adaptiveGroundInclination, &Def::adaptiveGroundInclination);
    p.field("adaptiveGroundDuration", &M::adaptiveGroundDuration, &Def::adaptiveGroundDuration);
    p.ro("nearGround", &M::nearGround).unsaved();
    p.ro("nearGroundFront", &M::nearGroundFront).unsaved();
    p.ro("nearGroundRear", &M::nearGroundRear).unsaved();
    p.ro("groundAhead", &M::groundAhead).unsaved();
    p.ro("hasRunSpeed", &M::hasRunSpeed).unsaved();
    p.ro("isBraking", &M::isBraking).unsaved();
    p.ro("canMove", &M::canMove).unsaved();
    p.ro("needsToJump", &M::needsToJump).unsaved();
    p.wo("animateRootBody", &M::setAnimateRootBody).unsaved();
    p.callback("jump", &M::jump).unsaved();
    // Only the ray-casting stage gets a delay here. tickLogic() therefore has to work with results
    // from an earlier probe, which is why hitNode() and hasObstacle() check that the fixture is
    // still live.
    p.setUpdateDelay(KRN::UpdateStage::TickControl, 0.02f);
}

// ---- Lifecycle

void MammalMovement::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    switch (stage) {
    case KRN::InitStage::Allocated:
        // Clears run-time state only; the tunable settings are left as they are. Probe results
        // must go too, because probeGround() aims its next rays by the last normals.
        for (TerrainInfo& wheel : m_wheels)
            wheel = TerrainInfo();
        m_ahead = TerrainInfo();
        m_sticky[Back] = m_sticky[Front] = false;
        m_jumpPending = false;
        m_probeToggle = false;
        m_probed = false;
        m_animateRootBody = false;
        m_inert = false;
        m_permeableDuration = 0.5f;
        m_jumpDebugPoints.clear();
        break;
    case KRN::InitStage::Created: {
        if (!node)
            break;
        m_stateMachine = node->getComponent<MammalStateMachine>();
        m_pilot = node->getComponent<KRN::PilotGround>();
        // The first false asks for exactly this class, not a derived one, so a specialised body or
        // fixture on the same node is not picked up by mistake.
        m_body = static_cast<KRN::Box2dBody*>(
            node->getComponentByType(KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false));
        m_torso = static_cast<KRN::Box2dFixture*>(
            node->getComponentByType(KRN::Box2dFixture::_info.type, false, KRN::Symbolize("torsoMain"), false, false));
        node->addTags(KRN::SoftCollision::TagUseSemipermeability, false);
        // This child is optional: its absence does not make the component inert, it only changes
        // the path to the back wheel below and leaves m_torsoBack empty.
        KRN::Node* back = node->getChild(KRN::Symbolize("torsoBack"), false);
        m_torsoBack = back ? back->getComponent<KRN::Box2dFixture>() : nullptr;
        m_controller = node->getComponent<KRN::AnimationController>();
        m_animator = node->getComponent<KRN::PhysicsAnimator>();
        m_grabber = node->getComponent<Grabber>();

        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* e = events->getEvent(node, "enterLand");
        e->connectMethod<MammalMovement, &MammalMovement::onEnterLand>(this);
        events->addSubscriber(this, e);
        e = events->getEvent(node, "enterJump");
        e->connectMethod<MammalMovement, &MammalMovement::onEnterJump>(this);
        events->addSubscriber(this, e);
        // These two events are fetched without a node, so they are not tied to this animal, while
        // the others here are its own.
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            e = events->getEvent(KRN::Symbolize(name));
            e->connectMethod<MammalMovement, &MammalMovement::onSync>(this);
            events->addSubscriber(this, e);
        }
        e = events->getEvent(node, "stateChanged");
        e->connectMethod<MammalMovement, &MammalMovement::onStateChanged>(this);
        events->addSubscriber(this, e);
        e = events->getEvent(node, "needPermeability");
        e->connectMethod<MammalMovement, &MammalMovement::onNeedPermeability>(this);
        events->addSubscriber(this, e);
        e = events->getEvent(node, "pathPointReached");
        e->connectMethod<MammalMovement, &MammalMovement::onPathPointReached>(this);
        events->addSubscriber(this, e);

        // Both calls are made before the test that follows. Inside its chain of || a missing front
        // wheel would skip the set-up of the rear one.
        const bool front = initSuspension("suspensionFront.wheel", Front);
        const bool rear = initSuspension(back ? "torsoBack.suspensionBack.wheel" : "suspensionBack.wheel", Back);
        // Each task is created once with its side bound in, then scheduled again and again by
        // handle. deInit() has to cancel all of them, since they call back into this object.
        m_stickyTask[Back] = KRN::createTask<&MammalMovement::setStickyOn>(this, int(Back));
        m_stickyTask[Front] = KRN::createTask<&MammalMovement::setStickyOn>(this, int(Front));
        m_permeableTask = KRN::createTask<&MammalMovement::setPermeableOff>(this);
        m_inclinationTask = KRN::createTask<&MammalMovement::resetGroundInclination>(this);
        // Content requirements: without them the component stays inert, unreported.
        m_inert = !front || !rear || !m_stateMachine.get() || !m_pilot.get() || !m_body.get() || !m_torso.get() ||
                  !m_controller.get() || !m_animator.get();
        break;
    }
    case KRN::InitStage::SceneLoaded:
        // Before this stage setGroundInclination() only stores its value. Calling it with the
        // stored value now passes it on to the physics bodies.
        setGroundInclination(m_groundInclination);
        break;
    default:
        break;
    }
}

// Finds one wheel by its node path and returns false when its fixture or body is missing, which
// leaves the whole component inert. The fixture handle is stored before that check.
bool MammalMovement::initSuspension(const char* path, Side side)
{
    KRN::Node* wheelNode = owner()->getChildByPath(path);
    KRN::Box2dFixture* fixture = wheelNode ? wheelNode->getComponent<KRN::Box2dFixture>() : nullptr;
    auto* body = wheelNode ? static_cast<KRN::Box2dBody*>(wheelNode->getComponentByType(
                                 KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false))
                           : nullptr;
    m_wheelFixture[side] = fixture;
    if (!fixture || !body)
        return false;
    // onPostSolveCollision() learns of wheel contacts from these events. The touching flag it sets
    // decides when a wheel may be pinned and when airborne posture has to wait.
    body->setUsePostSolveEvent(true);
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(wheelNode, "onPostSolveCollision");
    e->connectMethod<MammalMovement, &MammalMovement::onPostSolveCollision>(this);
    events->addSubscriber(this, e);
    m_groundCollisionTask[side] = KRN::createTask<&MammalMovement::resetGroundCollisionTask>(this, int(side));
    return true;
}

void MammalMovement::deInit()
{
    // The task manager may already be gone at shutdown, and then there is nothing left to cancel.
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // Cancelled with true here, whereas onPostSolveCollision() and setSticky() pass false and
        // go on using the same handles. The handles are cleared afterwards so that none of them is
        // used again.
        for (KRN::PoolHandle task : {m_stickyTask[0], m_stickyTask[1], m_groundCollisionTask[0],
                                     m_groundCollisionTask[1], m_permeableTask, m_inclinationTask})
            tasks->cancel(task, true);
    }
    m_stickyTask[0] = m_stickyTask[1] = m_groundCollisionTask[0] = m_groundCollisionTask[1] = KRN::PoolHandle();
    m_permeableTask = m_inclinationTask = KRN::PoolHandle();
    Super::deInit();
}

// Turns the handles into pointers for one call, so a component removed since the last tick stops
// the update instead of being dereferenced. On true, all the pointers in Parts and the Box2D
// bodies of the root and both wheels are set, and the helpers taking Parts rely on that. The
// grabber and the back torso are optional and are not in it.
bool MammalMovement::resolve(Parts& parts) const
{
    if (m_inert)
        return false;
    parts.stateMachine = m_stateMachine.get();
    parts.pilot = m_pilot.get();
    parts.body = m_body.get();
    parts.torso = m_torso.get();
    parts.controller = m_controller.get();
    parts.animator = m_animator.get();
    if (!parts.stateMachine || !parts.pilot || !parts.body || !parts.body->body() || !parts.torso ||
        !parts.controller || !parts.animator)
        return false;
    for (int side : {Back, Front}) {
        parts.wheelFixture[side] = m_wheelFixture[side].get();
        parts.wheelBody[side] = parts.wheelFixture[side] ? parts.wheelFixture[side]->body() : nullptr;
        if (!parts.wheelBody[side] || !parts.wheelBody[side]->body())
            return false;
    }
    return true;
}

// ---- Settings

void MammalMovement::setSavedGroundInclination(float value)
{
    // The saved value is set first so that a pending resetGroundInclination() returns to the new
    // setting, not the old one.
    m_savedGroundInclination = value;
    setGroundInclination(value);
}

// Sets the live threshold only: ground counts as standable when its normal's y is greater than
// this. At 0.7 a normal of (0.6, 0.8) can be stood on and (0.8, 0.6) cannot. The same number goes
// to the wheel and torso bodies as their semipermeability angle, so that probing and collision
// agree.
void MammalMovement::setGroundInclination(float value)
{
    m_groundInclination = value;
    if (initStage() < KRN::InitStage::SceneLoaded)
        return;
    for (KRN::Box2dFixture* fixture : {m_wheelFixture[Back].get(), m_wheelFixture[Front].get(), m_torso.get(),
                                       m_torsoBack.get()})
        if (KRN::Box2dBody* body = fixture ? fixture->body() : nullptr)
            body->setSemipermeabilityAngle(value);
}

// Run by m_inclinationTask to end the temporary steepness limit that tickLogic() sets.
void MammalMovement::resetGroundInclination() { setGroundInclination(m_savedGroundInclination); }

KRN::Box2dFixture* MammalMovement::torsoMain() const { return m_torso.get(); }
KRN::Box2dFixture* MammalMovement::wheelFixture(Side side) const { return m_wheelFixture[side].get(); }
Grabber* MammalMovement::grabber() const { return m_grabber.get(); }
KRN::PilotGround* MammalMovement::pilot() const { return m_pilot.get(); }
KRN::Box2dBody* MammalMovement::rootBody() const { return m_body.get(); }

KRN::Node* MammalMovement::hitNode(const TerrainRaycaster::Info& ray)
{
    // Ray results are kept between probes, and the fixture that was hit can be destroyed in the
    // meantime. The component is asked for only while the fixture is live.
    const KRN::Box2dFixture* component = ray.liveFixture() ? ray.liveComponent() : nullptr;
    return component ? component->owner() : nullptr;
}

// ---- Flags

bool MammalMovement::hasRunSpeed() const
{
    const KRN::Box2dBody* body = m_body.get();
    // Horizontal speed only, in either direction, so a fast fall is not a run. With a walk speed
    // of 10 and a factor of 2, it takes more than 20.
    return body && std::fabs(body->velocity().x) > runSpeedFactor * m_walkSpeed;
}

bool MammalMovement::isBraking() const
{
    const KRN::PilotGround* p = pilot();
    const KRN::Box2dBody* body = m_body.get();
    if (!p || !body || p->isJumping)
        return false;
    // Steering to either side means the animal is being driven, not braking. A purely vertical
    // direction does not count as steering.
    if (p->enabled() && p->direction().x != 0.0f)
        return false;
    return body->velocityLength() > brakeThreshold;
}

bool MammalMovement::canMove() const
{
    const KRN::AnimationStateMachine* machine = m_stateMachine.get();
    if (!machine)
        return false;
    if (inIdle(machine))
        return true;
    return stateIs(machine->currentStateName().c_str(), {"run", "walk", "duck", "swim"});
}

// Also clears the pilot's isJumping when the vector is too small, so asking is not free of side
// effects. The x part counts in both directions and the y part only upwards: with a threshold of
// (5, 5), (-6, 0) calls for a jump and (0, -6) does not.
bool MammalMovement::needsToJump() const
{
    KRN::PilotGround* p = pilot();
    if (!p)
        return false;
    if (std::fabs(p->jumpVector.x) > jumpThreshold.x || p->jumpVector.y > jumpThreshold.y)
        return true;
    p->isJumping = false;
    return false;
}

// ---- Queries

bool MammalMovement::hasObstacle() const
{
    // A surface the animal can stand on is ground to walk onto, however heavy it is, and so is no
    // obstacle.
    if (!m_ahead.ray.hit || m_ahead.canStand)
        return false;
    const b2Fixture* fixture = m_ahead.ray.liveFixture();
    if (!fixture)
        return false;
    const b2Body* body = fixture->GetBody();
    // Box2D gives static bodies a mass of 0, so they would fail the mass test and have to be
    // recognised by type.
    return body->GetType() == b2_staticBody || body->GetMass() > m_minObstacleMass;
}

// Gives the midpoint of the two wheel bodies when both stand, the one that stands otherwise, and
// failing that the root body, the node or the origin. The result is a body position, not the
// contact point on the ground.
KRN::V2f MammalMovement::groundPosition() const
{
    const KRN::Box2dFixture* back = wheelFixture(Back);
    const KRN::Box2dFixture* front = wheelFixture(Front);
    const KRN::Box2dBody* backBody = back ? back->body() : nullptr;
    const KRN::Box2dBody* frontBody = front ? front->body() : nullptr;
    const bool backStands = m_wheels[Back].canStand && backBody;
    const bool frontStands = m_wheels[Front].canStand && frontBody;
    if (backStands && frontStands)
        return (backBody->position() + frontBody->position()) * 0.5f;
    if (backStands)
        return backBody->position();
    if (frontStands)
        return frontBody->position();
    const KRN::Box2dBody* body = m_body.get();
    if (body)
        return body->position();
    return owner() ? owner()->position() : KRN::V2f(0.0f, 0.0f);
}

// Measures both wheels' shapes as one box relative to the root body, scaled from Box2D units by
// INV_PHYSICS_SCALE. A wheel without a body is skipped. When nothing is found it returns false and
// leaves `lower` and `upper` unset, so callers must check the result.
bool MammalMovement::wheelBox(KRN::V2f& lower, KRN::V2f& upper) const
{
    const KRN::Box2dBody* root = m_body.get();
    if (!root || !root->body())
        return false;
    const b2Transform rootFrame = root->body()->GetTransform();
    bool found = false;
    b2AABB all;
    for (Side side : {Back, Front}) {
        const KRN::Box2dFixture* wheel = wheelFixture(side);
        const KRN::Box2dBody* body = wheel ? wheel->body() : nullptr;
        if (!body || !body->body())
            continue;
        // In the rig's own frame: a rig tilted on a slope or in the air measures as it stands.
        const b2Transform inRig = b2MulT(rootFrame, body->body()->GetTransform());
        for (const b2Fixture* f : wheel->fixtures()) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, inRig, 0);
            // `all` holds no usable bounds at first, so the first box is copied and only later
            // ones are merged into it.
            if (found)
                all.Combine(box);
            else
                all = box;
            found = true;
        }
    }
    if (!found)
        return false;
    const float scale = KRN::Box2dManager::INV_PHYSICS_SCALE;
    lower = KRN::V2f(all.lowerBound.x, all.lowerBound.y) * scale;
    upper = KRN::V2f(all.upperBound.x, all.upperBound.y) * scale;
    return true;
}

// How far the lowest wheel point lies below the root body's origin: a lower y of -12 gives 12. It
// is 0 when the wheels lie wholly above the origin or cannot be measured.
float MammalMovement::standHeight() const
{
    KRN::V2f lower, upper;
    return wheelBox(lower, upper) ? std::max(-lower.y, 0.0f) : 0.0f;
}

// The larger horizontal distance to either side of the root's origin, so it does not matter which
// way the animal faces. A box from x = -20 to x = 14 gives 20.
float MammalMovement::wheelReach() const
{
    KRN::V2f lower, upper;
    return wheelBox(lower, upper) ? std::max({-lower.x, upper.x, 0.0f}) : 0.0f;
}

// Appends to `out` without clearing it. Rays start inside the animal's own wheels, so its own
// group and that of a carried target must be ignored, or the probes could report the animal itself
// as ground.
void MammalMovement::getExcludeCollisionGroups(std::vector<u16>& out) const
{
    if (const KRN::Box2dFixture* torso = m_torso.get())
        out.push_back(u16(torso->collisionGroup()));
    const Grabber* g = grabber();
    const Grabable* target = g && g->hasTarget() ? g->targetGrabable() : nullptr;
    const KRN::Node* targetNode = target ? target->owner() : nullptr;
    if (const KRN::Box2dFixture* fixture = targetNode ? targetNode->getComponent<KRN::Box2dFixture>() : nullptr)
        out.push_back(u16(fixture->collisionGroup()));
}

// A parabola with its apex at (dx, dy) leaves its start with slope 2 * dy / dx. The sign goes into
// the second argument to keep the side: an apex at (10, 5) gives 45 degrees and one at (-10, 5)
// gives 135. For an apex straight above, the division yields infinity and the angle is 90.
float MammalMovement::jumpAngleToApex(KRN::V2f apex) const
{
    const KRN::Box2dBody* body = m_body.get();
    const KRN::V2f p = body ? body->position() : KRN::V2f(0.0f, 0.0f);
    const float dx = apex.x - p.x;
    const float dy = apex.y - p.y;
    return std::atan2(2.0f * dy / std::fabs(dx), mammalSign(dx));
}

// Solves the trajectory equation y = x * tan(angle) - g * x^2 / (2 * v^2 * cos^2(angle)) for v. At
// 45 degrees with g = 10 and a point 10 to the side at the same height, v2 is 1000 / 10 = 100, so
// v is 10. A point above the launch line makes v2 negative, and the answer is -1.
float MammalMovement::jumpVelocityToPoint(KRN::V2f point, float angle) const
{
    const KRN::Box2dBody* body = m_body.get();
    if (!body)
        return -1.0f;
    const KRN::V2f p = body->position();
    const float dx = point.x - p.x;
    const float dy = point.y - p.y;
    const float g = std::fabs(KRN::Box2dManager::gravity().y) * body->gravityScale();
    const float c = std::cos(angle);
    const float v2 = dx * dx * g / (-2.0f * c * c * (dy - std::tan(angle) * dx));
    // Also refuses NaN (no gravity, or a vertical launch).
    if (!(v2 >= 0.0f))
        return -1.0f;
    return std::sqrt(v2);
}

// `out` is written even when the result is false; an unreachable point then yields the unit
// direction times -1. Use the vector only after a true result.
bool MammalMovement::jumpVectorToPoint(KRN::V2f point, float angle, KRN::V2f* out) const
{
    const float v = jumpVelocityToPoint(point, angle);
    if (out)
        *out = v * KRN::V2f(std::cos(angle), std::sin(angle));
    // Refuses the -1 of an unreachable point as well as a speed beyond what this animal can jump.
    return v > 0.0f && v <= m_jumpVelocity;
}

// Follows the planned arc in five straight pieces and casts a ray along each. True means that
// nothing was hit or that the hit piece ends on the target point. `out` is filled once the launch
// itself is possible, even if the arc then proves blocked.
bool MammalMovement::checkJumpVectorToPoint(KRN::V2f point, float angle, KRN::V2f* out) const
{
    m_jumpDebugPoints.clear();
    KRN::V2f launch;
    if (!jumpVectorToPoint(point, angle, &launch))
        return false;
    if (out)
        *out = launch;
    // Needs no null check: jumpVectorToPoint() returns false without a body.
    const KRN::Box2dBody* body = m_body.get();
    const KRN::V2f p = body->position();
    const float g = std::fabs(KRN::Box2dManager::gravity().y) * body->gravityScale();
    const float w = glm::length(launch);
    // Signed, so the same loop walks the arc to the left: a target 50 to the left gives steps of
    // -10.
    const float step = (point.x - p.x) / 5.0f;
    const float wc = w * std::cos(angle);
    std::vector<u16> groups;
    getExcludeCollisionGroups(groups);
    TerrainRaycaster::Info info;
    TerrainRaycaster caster(&info, m_torso.get(), groups, m_minObstacleMass);
    KRN::V2f start = p;
    KRN::V2f end = p;
    for (int i = 1; i <= 5; ++i) {
        m_jumpDebugPoints.push_back(start);
        const float x = float(i) * step;
        // The height after x for horizontal speed wc. At 45 degrees with speed 10 and g = 10, wc
        // squared is 50, so x = 2 gives 2 - 0.4 = 1.6 and x = 10 gives 10 - 10 = 0.
        const float y = std::tan(angle) * x - x * x * g / (2.0f * wc * wc);
        end = p + KRN::V2f(x, y);
        if (caster.cast(start, end)) {
            m_jumpDebugPoints.push_back(end);
            // A surface at the target is what the jump aims for, so a hit there does not block it.
            // The tolerance allows for rounding in the arc.
            return std::fabs(end.x - point.x) < 5e-5f && std::fabs(end.y - point.y) < 5e-5f;
        }
        start = end;
    }
    m_jumpDebugPoints.push_back(end);
    return true;
}

// ---- Updates

void MammalMovement::update(KRN::UpdateStage::Enum stage)
{
    Parts parts;
    if (!resolve(parts))
        return;
    // A sleeping rig costs no raycasts and gets no forces. onStateChanged() wakes the body so that
    // a new state is acted on.
    if (!parts.body->awake())
        return;
    // A dead animal gives up remote control once and is left to the physics from then on: no
    // probing, force or posture.
    if (parts.stateMachine->currentStateName() == KRN::Symbolize("dead")) {
        if (parts.animator->isRemoteControlled())
            parts.animator->setRemoteControlled(false, true);
        return;
    }
    switch (stage) {
    case KRN::UpdateStage::TickControl:
        probeGround(parts);
        break;
    case KRN::UpdateStage::TickLogic:
        tickLogic(parts);
        break;
    case KRN::UpdateStage::DebugDraw:
        if (m_jumpDebugPoints.size() >= 2)
            debugDraw(parts);
        else
            tickLogic(parts);
        break;
    default:
        break;
    }
}

// For a caller that needs ground information before the first TickControl. It keeps the same
// conditions as update() and does nothing once a probe has run.
void MammalMovement::probeGroundIfUnprobed()
{
    Parts parts;
    if (m_probed || !resolve(parts) || !parts.body->awake() ||
        parts.stateMachine->currentStateName() == KRN::Symbolize("dead"))
        return;
    probeGround(parts);
}

// Casts one ray from each wheel towards the ground it last knew, then one ahead of the leading
// wheel. The ray directions have to be chosen first, because they use the previous canStand flags
// that the wheel loop then clears.
void MammalMovement::probeGround(const Parts& parts)
{
    m_probed = true;
    std::vector<u16> groups;
    getExcludeCollisionGroups(groups);
    const char* state = parts.stateMachine->currentStateName().c_str();
    const bool flipped = parts.controller->isFlipped();

    KRN::V2f direction[2];
    // A standable surface ahead decides for both wheels, so that they reach for the slope the
    // animal is coming onto. Otherwise a wheel uses its own last normal, then the other wheel's,
    // then a diagonal default.
    if (std::strcmp(state, "land") == 0 || m_ahead.canStand) {
        direction[Back] = direction[Front] = m_ahead.ray.normal;
    } else {
        const float x = flipped && !m_probeToggle ? -0.7f : 0.7f;
        // Rays run against these directions. With x = 0.7, Back gets (0.7, 0.7) and its ray points
        // down and to the left, while Front's points down and to the right.
        const KRN::V2f defaults[2] = {KRN::V2f(x, 0.7f), KRN::V2f(-x, 0.7f)};
        for (int side : {Back, Front}) {
            const int other = 1 - side;
            if (m_wheels[side].canStand)
                direction[side] = m_wheels[side].ray.normal;
            else if (m_wheels[other].canStand)
                direction[side] = m_wheels[other].ray.normal;
            else
                direction[side] = defaults[side];
        }
    }
    m_probeToggle = !m_probeToggle;

    const bool debug = the<KRN::GameClock>()->debugStageActive();
    const float inv = KRN::Box2dManager::INV_PHYSICS_SCALE;
    for (int side : {Back, Front}) {
        TerrainInfo& wheel = m_wheels[side];
        wheel.canStand = false;
        // No ray is cast in this state, so neither wheel stands. The last normal stays in `ray`,
        // and walkingForce() still uses it while a jump is pending.
        if (std::strcmp(state, "jump") == 0)
            continue;
        const KRN::V2f start = physicsPosition(parts.wheelBody[side]);
        const KRN::V2f end = start - maxGroundDist * direction[side];
        if (debug)
            KRN::Primitives::drawLine(start * inv, end * inv, KRN::V4f(1.0f, 0.0f, 0.0f, 1.0f));
        // A position that has become NaN must not reach the raycaster. The wheel's previous ray
        // result then stays in use.
        if (!std::isnan(start.x)) {
            TerrainRaycaster caster(&wheel.ray, parts.torso, groups, m_minObstacleMass);
            caster.cast(b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
        }
        wheel.canStand = wheel.ray.hit && wheel.ray.normal.y > m_groundInclination;
    }

    // Cleared before the early return, so a standing or turning animal keeps no obstacle from an
    // earlier step.
    m_ahead.ray.hit = false;
    m_ahead.canStand = false;
    const KRN::V2f dir = parts.pilot->direction();
    const bool moving = parts.pilot->enabled() && (dir.x != 0.0f || dir.y != 0.0f);
    if (!moving || !stateIs(state, {"run", "walk", "fall", "land"}) || parts.controller->flipTarget() != 0.0f)
        return;
    // The wheel on the side it is heading for: moving right, that is Front when unflipped and Back
    // when flipped.
    const int leading = (dir.x > 0.0f) != flipped ? Front : Back;
    const KRN::V2f start = physicsPosition(parts.wheelBody[leading]);
    KRN::V2f end;
    if (stateIs(state, {"run", "walk"}) && m_wheels[leading].canStand) {
        const KRN::V2f n = m_wheels[leading].ray.normal;
        // (n.y, -n.x) is the normal turned a quarter clockwise, so the ray follows the slope
        // instead of running into it. On flat ground it is (1, 0), and the sign of the direction
        // points it the way the animal walks.
        end = start + KRN::V2f(n.y, -n.x) * (previewDist * 10.0f * mammalSign(dir.x));
    } else {
        const b2Vec2 v = parts.body->body()->GetLinearVelocity();
        // Here the preview factor scales the velocity and so acts as a look-ahead time: a velocity
        // of 4 with a factor of 0.5 looks 2 units along the path.
        end = start + KRN::V2f(v.x, v.y) * (std::strcmp(state, "fall") == 0 ? previewDistFall : previewDist);
    }
    TerrainRaycaster caster(&m_ahead.ray, parts.torso, groups, m_minObstacleMass);
    caster.cast(b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    m_ahead.canStand = m_ahead.ray.hit && m_ahead.ray.normal.y > m_groundInclination;
}

// Works from the last probe. Remote control is settled first, since posture is written only under
// it, then the forces, the wheel pins and the facing. groundPosture() comes last, so that where a
// wheel stands its target replaces the airborne one.
void MammalMovement::tickLogic(const Parts& parts)
{
    const char* state = parts.stateMachine->currentStateName().c_str();
    KRN::PilotGround* pilot = parts.pilot;
    const KRN::V2f dir = pilot->direction();
    const bool moving = pilot->enabled() && (dir.x != 0.0f || dir.y != 0.0f);

    if (adaptiveGroundInclination > 0.0f && !stateIs(state, {"fall", "land"})) {
        // The default of 1 fails the test below, so only a soft surface that was hit ahead can
        // change the threshold.
        float d = 1.0f;
        if (m_ahead.ray.hit && m_ahead.ray.soft)
            d = glm::dot(dir, m_ahead.ray.normal);
        if (d < -adaptiveGroundInclination && moving) {
            // Raises the threshold just past this surface, so that it no longer counts as
            // standable. With a limit of 0.5, direction (1, 0) and normal (-0.8, 0.6), the dot
            // product is -0.8 and the threshold becomes 0.61, above the normal's 0.6. The task
            // puts the saved value back later.
            setGroundInclination(std::fabs(m_ahead.ray.normal.y) + 0.01f);
            the<KRN::TaskManager>()->addTask(adaptiveGroundDuration, m_inclinationTask, false, false);
        }
    }

    // Remote control is given up while grabbed, and in idle when the animation has asked for the
    // root body. Posture is then left alone below.
    const bool remote =
        std::strcmp(state, "grabbed") != 0 && (!inIdle(parts.stateMachine) || !m_animateRootBody);
    if (remote != parts.animator->isRemoteControlled())
        parts.animator->setRemoteControlled(remote, true);

    if (std::strcmp(state, "swim") == 0) {
        const float s = pilot->enabled() ? mammalSign(dir.x) : 0.0f;
        // The push is proportional to the missing speed: with a swim speed of 10, a velocity of 4
        // and a force factor of 3 it is 18. Without input the wanted speed is 0, so the same
        // formula brakes.
        const KRN::V2f force((swimSpeed * s - parts.body->velocity().x) * swimForce, 0.0f);
        parts.body->applyForceAtCenter(force, true);
    } else if (stateIs(state, {"fall", "land", "stunned"}) || (std::strcmp(state, "jump") == 0 && !m_jumpPending)) {
        // Airborne or helpless: no locomotion.
    } else {
        walkingForce(parts, Back, moving);
        walkingForce(parts, Front, moving);
    }

    // A negative delay turns pinning off altogether, and an animal tagged as underwater is not
    // pinned either.
    if (stickyDelay >= 0.0f && !owner()->hasAnyTags(GameTags::underwater)) {
        checkStickyConditions(Front);
        checkStickyConditions(Back);
    }

    if (stateIs(state, {"run", "walk", "swim"})) {
        // The margin keeps the animal from turning back and forth around zero speed. With a
        // threshold of 2, an unflipped animal turns at -3 but not at -1; swimming, it has to pass
        // -6.
        const float threshold = turnAroundVelocityThreshold * (std::strcmp(state, "swim") == 0 ? 3.0f : 1.0f);
        const bool flipped = parts.controller->isFlipped();
        const float vx = parts.body->velocity().x;
        if ((flipped && vx > threshold) || (!flipped && vx < -threshold))
            parts.controller->flip();
    }

    if (remote) {
        if (stateIs(state, {"fall", "swim"}) && postureFactor > 0.0f)
            airbornePosture(parts, postureFactor, std::strcmp(state, "fall") == 0);
        else if (std::strcmp(state, "jump") == 0 && !m_jumpPending)
            airbornePosture(parts, 1.0f, true);
        groundPosture(parts, state);
    }
}

// Called for each wheel, so a rig with both wheels standing gets the push twice. The force closes
// the gap between the velocity and a target speed along the slope.
void MammalMovement::walkingForce(const Parts& parts, Side side, bool moving)
{
    const TerrainInfo& wheel = m_wheels[side];
    // Between entering the jump and jump() the force also works without a standing wheel, with a
    // target speed of 0, so the rig brakes before it takes off.
    if (!wheel.canStand && !m_jumpPending)
        return;
    const KRN::PilotGround* pilot = parts.pilot;
    const KRN::V2f n = wheel.ray.normal;
    const KRN::V2f t(n.y, -n.x);
    const float f = moving ? glm::dot(pilot->direction(), t) : 0.0f;
    // Only the side of the direction counts, not how well it lines up with the slope, so walking
    // uphill still aims for full speed.
    const float s = m_jumpPending ? 0.0f : mammalSign(f);
    KRN::V2f target = s * m_walkSpeed * t;
    if (!pilot->isWalking)
        target *= runSpeedFactor;
    const KRN::V2f d = target - parts.body->velocity();
    const float gain = !moving || m_jumpPending ? deceleration : acceleration;
    const float length = glm::length(d);
    // When the wanted change points above the slope, only its part along the slope is used. On
    // flat ground with a target of (10, 0) and a velocity of (0, -4), the change is (10, 4) and is
    // cut to (10, 0). With a velocity of (0, 4) it is (10, -4) and stays whole, pressing the
    // animal down.
    KRN::V2f force;
    // The force never lifts the animal off the slope.
    if (length > 0.0f && d.y / length > mammalSign(d.x) * t.y)
        force = gain * glm::dot(d, t) * t;
    else
        force = gain * d;
    // The grip presses the wheel against the slope. It needs a ground node that still exists and
    // is not tagged as underwater.
    if (const KRN::Node* ground = hitNode(wheel.ray); ground && !ground->hasAnyTags(GameTags::underwater))
        force -= gripForce * n;
    parts.body->applyForceAtCenter(force, true);
}

// Tilts the body along its flight path by setting the root keyframe's target and torque. `factor`
// is the share of the remaining turn asked for, and `inTheAir` turns on the contact check.
void MammalMovement::airbornePosture(const Parts& parts, float factor, bool inTheAir)
{
    KRN::Animation::Keyframe& keyframe = parts.animator->snapshotKeyframe();
    // Turned while it still presses on something, the model turns about
    // that contact and is pushed off it: a take-off would rise far above
    // its planned arc. Spun while a wheel still skims the ground, it kicks
    // itself off the ground the moment that wheel comes down again. Until
    // nothing of the model touches anything and no wheel has touched the
    // ground for a while, the posture holds no torque.
    if (inTheAir && (m_wheels[Back].touching || m_wheels[Front].touching || modelTouchesAnything())) {
        keyframe.maxTorqueFactor = 0.0f;
        return;
    }
    const KRN::V2f v = parts.body->velocity();
    const float speed = glm::length(v);
    if (speed <= kMammalTiny)
        return;
    const KRN::V2f facing(parts.controller->isFlipped() ? -1.0f : 1.0f, 0.0f);
    // Tilt is measured from the way the animal faces, so the limit works alike on both sides. With
    // a limit of 40, flying up and right at 60 degrees gives 40; flipped and flying up and left at
    // the same slope gives -40.
    const float a = std::clamp(signedTurn(facing, v / speed), -maxJumpPostureAngle, maxJumpPostureAngle);
    const float g = a / kMammalDegrees;
    const float angle = parts.body->angle();
    // Builds on the current angle, so the target stays near it and does not call for a full extra
    // turn. At angle 0.2 with g at 0.6 and a factor of 0.5, the target is 0.4.
    keyframe.target = angle + factor * KRN::Math<float>::UnwrapRadian(g - angle);
    keyframe.maxTorqueFactor = maxRootTorque;
    // This target is based on the body's own angle and needs no mirroring. groundPosture() turns
    // mirroring on for a target that it has already signed by the scale.
    parts.animator->setMirrorAngles(false);
}

bool MammalMovement::modelTouchesAnything() const
{
    // The model's bodies and those of what it carries: contacts among them
    // move nothing as a whole. Asked every airborne tick: the lists keep
    // their storage from one call to the next.
    std::vector<KRN::Component*>& bodies = m_touchScratch.components;
    std::vector<b2Body*>& own = m_touchScratch.bodies;
    bodies.clear();
    own.clear();
    owner()->getComponents(&bodies, KRN::Box2dBody::_info.type, false, true, true);
    const Grabber* g = grabber();
    const Grabable* target = g && g->hasTarget() ? g->targetGrabable() : nullptr;
    if (const KRN::Node* carried = target ? target->owner() : nullptr)
        carried->getComponents(&bodies, KRN::Box2dBody::_info.type, false, true, true);
    for (const KRN::Component* component : bodies)
        if (b2Body* body = static_cast<const KRN::Box2dBody*>(component)->body())
            own.push_back(body);
    const u16 anyCategory = 0xffff;
    // A contact counts only when the other body is not in `own`, and the first such contact ends
    // the search. Every body of the rig and its load has to be in the list before this loop
    // starts.
    for (b2Body* body : own) {
        if (KRN::Box2dUtils::forEachTouchingContact(body, anyCategory, 0, [&own](const KRN::Box2dContact& contact) {
                return std::find(own.begin(), own.end(), contact.otherB2Fixture->GetBody()) == own.end();
            }))
            return true;
    }
    return false;
}

// Turns the body to match the ground under or ahead of it. With no standing wheel and no landing
// surface ahead it returns early and leaves the keyframe as airbornePosture() set it.
void MammalMovement::groundPosture(const Parts& parts, const char* state)
{
    const bool land = std::strcmp(state, "land") == 0;
    KRN::V2f n;
    if (land && m_ahead.canStand) {
        n = m_ahead.ray.normal;
    } else {
        const bool backStands = m_wheels[Back].canStand;
        const bool frontStands = m_wheels[Front].canStand;
        if (!backStands && !frontStands)
            return;
        if (std::strcmp(state, "jump") == 0 && !m_jumpPending && (!inIdle(parts.stateMachine) || m_animateRootBody))
            return;
        if (land) {
            n = m_ahead.ray.normal;
        } else if (m_ahead.canStand) {
            n = m_ahead.ray.normal;
        } else {
            KRN::V2f sum(0.0f, 0.0f);
            if (backStands)
                sum += m_wheels[Back].ray.normal;
            if (frontStands)
                sum += m_wheels[Front].ray.normal;
            const float length = glm::length(sum);
            // Opposite normals cancel to a zero sum, which has no direction, so upright is used.
            // Normals (0, 1) and (0.6, 0.8) add up to (0.6, 1.8) and give about (0.32, 0.95).
            n = length > 0.0f ? sum / length : KRN::V2f(0.0f, 1.0f);
        }
    }
    const float a = signedTurn(KRN::V2f(0.0f, 1.0f), n) / kMammalDegrees;
    const float d = std::fabs(KRN::Math<float>::UnwrapRadian(a - parts.body->angle()));
    float torque = maxRootTorque;
    if (land || std::strcmp(state, "eating") == 0 || !m_ahead.canStand) {
        const float halfPi = KRN::Math<float>::PI / 2.0f;
        // Fades the torque out as the body nears the wanted angle. With a dead zone of 0.1 the
        // torque is zero up to 0.1 radians off, half at about 0.84 and full from a quarter turn. A
        // dead zone of exactly a quarter turn would divide by zero, so it simply gives no torque.
        const float t = torqueDeadZone == halfPi ? 1.0f : std::clamp((d - halfPi) / (torqueDeadZone - halfPi), 0.0f, 1.0f);
        torque *= 1.0f - t;
    }
    KRN::Animation::Keyframe& keyframe = parts.animator->snapshotKeyframe();
    keyframe.target = a * (owner()->scale().x < 0.0f ? -1.0f : 1.0f);
    keyframe.maxTorqueFactor = torque;
    parts.animator->setMirrorAngles(true);
}

void MammalMovement::debugDraw(const Parts& parts)
{
    KRN::Primitives::drawPath(m_jumpDebugPoints, KRN::V4f(0.0f, 1.0f, 1.0f, 1.0f), false, false);
    if (!canMove())
        return;
    const KRN::V2f p = parts.body->position();
    KRN::Primitives::drawLine(p, p + 10.0f * parts.pilot->direction(), KRN::V4f(1.0f));
}

// ---- Jump

void MammalMovement::jump()
{
    // Cleared before anything can return, so the braking in walkingForce() ends even when the
    // launch itself is not possible.
    m_jumpPending = false;
    Parts parts;
    if (!resolve(parts))
        return;
    const KRN::V2f jumpVector = parts.pilot->jumpVector;
    const bool flipped = parts.controller->isFlipped();
    // Faces the way of the jump. A straight upward vector counts as rightward, so a flipped animal
    // is turned for it.
    if ((jumpVector.x < 0.0f) != flipped)
        parts.controller->setFlip(!flipped);
    // A negative duration sets no timer: the rig can pass through semipermeable ground until a
    // path point is reached or something else switches it off.
    setPermeable(true, -1.0f);
    // Rotation left over from the ground would carry on through the flight, so it is stopped
    // before the launch velocity is set.
    parts.body->setModelAngularVelocity(0.0f);
    float m = 1.0f;
    const Grabber* g = grabber();
    const Grabable* target = g && g->hasTarget() ? g->targetGrabable() : nullptr;
    const KRN::Node* targetNode = target ? target->owner() : nullptr;
    const auto* targetBody = targetNode ? static_cast<const KRN::Box2dBody*>(targetNode->getComponentByType(
                                              KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false))
                                        : nullptr;
    if (targetBody && parts.body->modelMass() > 0.0f)
        m = targetBody->modelMass() / parts.body->modelMass() + 1.0f;
    // The jump vector is the planned launch velocity: every body of the model
    // leaves with it, so the arc is the planned one whatever the rig weighs.
    // A carried target starts at rest; the carrier leaves faster by the
    // share of the mass it drags along.
    parts.body->setModelVelocity(jumpVector * m);
}

// ---- Permeability

void MammalMovement::setPermeable(bool on, float duration)
{
    // The back wheel decides for the rig: without a filter there, none of the four fixtures is
    // changed. The others are handled one by one, and a missing one is skipped.
    KRN::Box2dFixture* back = wheelFixture(Back);
    if (!back || !back->nodeFilter())
        return;
    for (KRN::Box2dFixture* fixture : {back, wheelFixture(Front), m_torso.get(), m_torsoBack.get()})
        setFilterTag(fixture ? fixture->nodeFilter() : nullptr, on);
    // Only switching on with a positive duration schedules the switch back; otherwise the state
    // lasts until another call changes it.
    if (on && duration > 0.0f)
        the<KRN::TaskManager>()->addTask(duration, m_permeableTask, false, false);
}

// Needs at least one standing wheel. With both standing it is refused only when both grounds carry
// the heavy rock tag; one such wheel alone does not prevent it.
bool MammalMovement::allowPermeability() const
{
    if (!m_wheels[Back].canStand)
        return m_wheels[Front].canStand;
    const KRN::Node* backGround = hitNode(m_wheels[Back].ray);
    const KRN::Node* frontGround = hitNode(m_wheels[Front].ray);
    const bool heavyBack = backGround && backGround->hasAnyTags(kMammalHeavyRockTag);
    const bool heavyFront = frontGround && frontGround->hasAnyTags(kMammalHeavyRockTag);
    return !(heavyBack && m_wheels[Front].canStand && heavyFront);
}

void MammalMovement::onNeedPermeability(void*)
{
    if (allowPermeability())
        setPermeable(true, m_permeableDuration);
}

void MammalMovement::onPathPointReached(void*) { setPermeable(false, 0.0f); }

// ---- Sticky wheels and ground contact

void MammalMovement::onPostSolveCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    if (!contact)
        return;
    // Both wheels report to this one handler, so the side is read from the contact's own fixture.
    // Whatever is not the back wheel counts as the front.
    const Side side = contact->ownFixture && contact->ownFixture == wheelFixture(Back) ? Back : Front;
    m_wheels[side].touching = true;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Restarts the countdown at each contact, so `touching` drops only 0.1 after the last one and
    // does not flicker over short gaps.
    tasks->cancel(m_groundCollisionTask[side], false);
    tasks->addTask(0.1f, m_groundCollisionTask[side], false, false);
}

void MammalMovement::resetGroundCollision(Side side) { m_wheels[side].touching = false; }

// Pins a wheel that touches the ground while the animal is idle, eating or sitting, and releases
// it as soon as that no longer holds.
void MammalMovement::checkStickyConditions(Side side)
{
    const KRN::AnimationStateMachine* machine = m_stateMachine.get();
    if (!machine)
        return;
    const char* state = machine->currentStateName().c_str();
    if (m_wheels[side].touching && (inIdle(machine) || stateIs(state, {"eating", "sit"}))) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // Called on every logic tick, so a task that is already waiting must not be started again,
        // or stickyDelay would never run out.
        if (!m_sticky[side] && !tasks->isPending(m_stickyTask[side]))
            tasks->addTask(stickyDelay, m_stickyTask[side], false, false);
    } else if (m_sticky[side]) {
        setSticky(side, false);
    }
}

void MammalMovement::setSticky(Side side, bool on)
{
    m_sticky[side] = on;
    // Drops a pinning that is still waiting, which could otherwise take hold after the release.
    if (!on && Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_stickyTask[side], false);
    KRN::Box2dFixture* fixture = wheelFixture(side);
    KRN::Node* wheelNode = fixture ? fixture->owner() : nullptr;
    auto* joint = wheelNode ? static_cast<KRN::Box2dRevoluteJoint*>(wheelNode->getComponentByType(
                                  KRN::Box2dRevoluteJoint::_info.type, false, KRN::Symbolize("stickyJoint"), false, false))
                            : nullptr;
    if (!joint)
        return;
    // The joint is already as wanted, so it is neither built a second time nor destroyed when
    // absent.
    if ((joint->joint() != nullptr) == on)
        return;
    KRN::Node* ground = on ? hitNode(m_wheels[side].ray) : nullptr;
    // `fixture` cannot be null here, since the joint was found through its node.
    KRN::Box2dBody* wheelBody = fixture->body();
    if (on && m_wheels[side].ray.hit && ground && wheelBody) {
        joint->setBodyA(ground);
        joint->setUseGlobalAnchorA(true);
        // The anchor is the wheel's own present position in global terms, so pinning holds it
        // where it stands without pulling it anywhere.
        joint->setAnchorA(wheelBody->position());
        joint->createJoint(false);
    } else {
        joint->destroyJoint(false);
    }
}

// ---- Events

void MammalMovement::onEnterLand(void*)
{
    if (KRN::PilotGround* p = pilot())
        p->isJumping = false;
}

// Stays set until jump() runs. Until then the rig brakes through walkingForce() and airborne
// posture is held back.
void MammalMovement::onEnterJump(void*) { m_jumpPending = true; }

// Drops temporary state around saving: walk speed and inclination return to their saved values,
// the wheels are unpinned and semipermeability is switched off.
void MammalMovement::onSync(void*)
{
    m_walkSpeed = m_savedWalkSpeed;
    setSticky(Front, false);
    setSticky(Back, false);
    setPermeable(false, 0.0f);
    m_groundInclination = m_savedGroundInclination;
}

// A new state starts with free wheels, and the animation has to claim the root body again if it
// wants it.
void MammalMovement::onStateChanged(void*)
{
    m_animateRootBody = false;
    setSticky(Front, false);
    setSticky(Back, false);
    // update() skips a sleeping body, so without this a resting animal would not act on its new
    // state.
    if (KRN::Box2dBody* body = m_body.get())
        body->setAwake(true);
}

} // namespace KorrinGames
