/*
 * Moves a two-legged physics figure by placing target nodes for its limb chains and by pinning its
 * feet to the ground with distance joints. Each control update reads the gamepad and calls step(),
 * which handles the arms, pushes the torso, probes the ground and then acts on the state machine's
 * current state. In "idle" the foot to move is chosen in m_stepping, nextStep() plans its path,
 * and updateWalk() carries it out and clears m_stepping when the step ends. nextStep() must
 * therefore run after the choice and before the walk updates. Until initRig() has found the whole
 * rig, m_inert keeps the figure still.
 */
#include "Tarnvale/creatures/mammal/Biped.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/mammal/BipedStateMachine.h"
#include "base/Singleton.h"
#include "components/animation/InverseKinemator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dUtils.h"
#include "components/spatial/Sizer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Primitives.h"
#include "input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Biped)

namespace {
constexpr float kBipedPi = 3.14159265358979f;
constexpr float kBipedTorsoRayFactor = 0.7f; // torso probe length in leg lengths

// Zero gives 0, not a side: in step() a torso at exactly the wanted speed then matches no
// direction and is not pushed.
float bipedSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
// Index 0 is the front leg and 1 the back leg, as in m_legs. Anything but BackLeg gives 0, NoPart
// and the arms included, so callers have to pass a leg.
int bipedLegIndex(Biped::Bodypart part) { return part == Biped::BackLeg ? 1 : 0; }
bool bipedNameHas(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }
} // namespace

void Biped::declareProperties(KRN::ComponentProperties<Biped>& p)
{
    p.field("gamepadId", &Biped::gamepadId, &Def::gamepadId);
    p.field("stepThreshold", &Biped::stepThreshold, &Def::stepThreshold);
    p.field("stanceHeightFactor", &Biped::stanceHeightFactor, &Def::stanceHeightFactor);
    p.field("stanceAngle", &Biped::stanceAngle, &Def::stanceAngle);
    p.field("stepCurveFactor", &Biped::stepCurveFactor, &Def::stepCurveFactor);
    p.field("stepHeightFactor", &Biped::stepHeightFactor, &Def::stepHeightFactor);
    p.field("massCenterOffset", &Biped::massCenterOffset, &Def::massCenterOffset);
    p.field("movementForceFactor", &Biped::movementForceFactor, &Def::movementForceFactor);
    p.field("walkVelocity", &Biped::walkVelocity, &Def::walkVelocity);
    p.field("balanceLostFactor", &Biped::balanceLostFactor, &Def::balanceLostFactor);
    p.field("maxGripForce", &Biped::maxGripForce, &Def::maxGripForce);
    p.field("velocityStepMapping", &Biped::velocityStepMapping, &Def::velocityStepMapping);
    p.field("footRaycastSettings", &Biped::footRaycastSettings, &Def::footRaycastSettings);
}

// ---- Lifecycle

void Biped::init(void* data, KRN::InitStage::Enum stage)
{
    // Read before Super::init() is given the new stage. A repeated LevelStarted must not run
    // initRig() again, as that would create a second set of target nodes and reset tasks.
    const bool again = stage != KRN::InitStage::Allocated && initStage() >= stage;
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        for (Leg& leg : m_legs)
            leg = Leg();
        for (Arm& arm : m_arms)
            arm = Arm();
        m_torsoProbe = TerrainRaycaster::Info();
        m_stepping = NoPart;
        m_direction = 1.0f;
        m_balance = m_stepStart = m_stepDestination = m_stepEndBalance = KRN::V2f(0.0f, 0.0f);
        m_stanceHeight = 0.0f;
        // Stays true until initRig() has found the required parts, so an early step() returns at
        // once.
        m_inert = true;
        m_missing.clear();
    } else if (stage == KRN::InitStage::LevelStarted && owner() && !again) {
        initRig();
    }
}

void Biped::deInit()
{
    // The task manager can be gone by now; the handles are cleared either way.
    if (Singleton<KRN::TaskManager>::exists())
        for (Leg& leg : m_legs)
            the<KRN::TaskManager>()->cancel(leg.resetTask, true);
    for (Leg& leg : m_legs)
        leg.resetTask = KRN::PoolHandle();
    Super::deInit();
}

// Reports of "a" and "b" give "a, b". The text is also the test for a complete rig: initRig() sets
// m_inert when it is not empty.
void Biped::report(const std::string& what) { m_missing += (m_missing.empty() ? "" : ", ") + what; }

// Gathers the parts by type and by node name, and reports the gaps in one notice at the end
// instead of stopping at the first. The arms and their grabbers are optional and are not reported.
void Biped::initRig()
{
    KRN::Node* node = owner();
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(node, "enterIdle");
    e->connectMethod<Biped, &Biped::onEnterIdle>(this);
    events->addSubscriber(this, e);
    e = events->getEvent(node, "enterWalk");
    e->connectMethod<Biped, &Biped::onEnterWalk>(this);
    events->addSubscriber(this, e);
    e = events->getEvent(node, "enterFall");
    e->connectMethod<Biped, &Biped::onEnterFall>(this);
    events->addSubscriber(this, e);
    m_torso = static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false));
    m_fixture = static_cast<KRN::Box2dFixture*>(node->getComponentByType(KRN::Box2dFixture::_info.type, false));
    m_machine = node->getComponent<BipedStateMachine>();
    if (!m_torso.get())
        report("the torso's Box2dBody");
    if (!m_fixture.get())
        report("the torso's Box2dFixture");
    if (!m_machine.get())
        report("a BipedStateMachine");

    std::vector<KRN::Component*> chains;
    node->getComponents(&chains, KRN::InverseKinemator::_info.type, true, true, false);
    for (KRN::Component* c : chains) {
        auto* ik = static_cast<KRN::InverseKinemator*>(c);
        const char* name = ik->owner()->fullName().c_str();
        // The side is read from the full name by a case-sensitive search. A name with both words
        // counts as front, and when two chains match the same limb the later one replaces the
        // earlier.
        const bool front = bipedNameHas(name, "front");
        const bool back = bipedNameHas(name, "back");
        if (bipedNameHas(name, "leg")) {
            if (front)
                m_legs[0].ik = ik;
            else if (back)
                m_legs[1].ik = ik;
        }
        if (bipedNameHas(name, "arm")) {
            Arm* arm = front ? &m_arms[0] : back ? &m_arms[1] : nullptr;
            if (arm) {
                arm->ik = ik;
                KRN::Node* parent = ik->owner()->parent();
                // The grabber sits on the parent of the chain's node. Without one the arm still
                // follows its stick, but the grip button does nothing.
                arm->grabber = parent ? parent->getComponent<Grabber>() : nullptr;
            }
        }
    }
    // The names of the target nodes, as the level knows them.
    initIk(m_legs[0], "legFront", false);
    initIk(m_legs[1], "leBback", false);
    initIk(m_arms[0], "armFront", true);
    initIk(m_arms[1], "armBack", true);

    std::vector<KRN::Node*> descendants;
    node->getDescendants(&descendants);
    for (KRN::Node* d : descendants) {
        // The node's own name must be exactly "foot"; which leg it belongs to comes from its full
        // name.
        if (std::strcmp(d->name().c_str(), "foot") != 0)
            continue;
        const char* name = d->fullName().c_str();
        Leg* leg = bipedNameHas(name, "front") ? &m_legs[0] : bipedNameHas(name, "back") ? &m_legs[1] : nullptr;
        if (leg)
            leg->foot = d->getComponent<KRN::PhysicsAnimator>();
    }
    const char* legNames[2] = {"front", "back"};
    for (int i = 0; i < 2; ++i) {
        Leg& leg = m_legs[i];
        if (!leg.ik.get())
            report(std::string("the ") + legNames[i] + " leg's InverseKinemator");
        KRN::PhysicsAnimator* foot = leg.foot.get();
        KRN::Box2dBody* body = foot ? foot->owner()->getComponent<KRN::Box2dBody>() : nullptr;
        if (!foot || !body) {
            report(std::string("the ") + legNames[i] + " \"foot\" with a PhysicsAnimator and a body");
            // Without its foot the leg gets no contact event and no reset task, and its joint is
            // not reported on top.
            continue;
        }
        // Contact flags are set nowhere but in onPostSolveCollision(), and connectToGround() is
        // called only for a foot with its flag set, so without this event no foot would get
        // pinned.
        body->setUsePostSolveEvent(true);
        e = events->getEvent(foot->owner(), "onPostSolveCollision");
        e->connectMethod<Biped, &Biped::onPostSolveCollision>(this);
        events->addSubscriber(this, e);
        // The leg's index is bound into the task, so each foot clears its own flag.
        leg.resetTask = KRN::createTask<&Biped::resetGroundCollision>(this, i);
        leg.groundJoint = foot->owner()->getComponent<KRN::Box2dDistanceJoint>();
        if (!leg.groundJoint.get())
            report(std::string("the ") + legNames[i] + " foot's Box2dDistanceJoint");
    }
    m_inert = !m_missing.empty();
    if (m_inert)
        KRN::Notices::notify(KRN::WarnLevel::Warning, ("missing " + m_missing + "; the biped stands still").c_str(),
                             this);
}

// Creates the node the limb will reach for, but does not hand it to the chain yet; follow() does
// that. A limb without a chain gets no target, and then setTarget() does nothing and target()
// returns (0, 0).
void Biped::initIk(Limb& limb, const char* targetName, bool followRoot)
{
    KRN::InverseKinemator* ik = limb.ik.get();
    limb.placed = false;
    if (!ik)
        return;
    KRN::Node* target = KRN::NodeManager::create(targetName, KRN::SceneManager::levelScope());
    if (!target)
        return;
    auto* sizer = static_cast<KRN::Sizer*>(target->addComponent(KRN::Sizer::_info.type));
    target->callInit(nullptr);
    if (sizer)
        sizer->setSize(KRN::V2f(1.0f, 1.0f));
    target->setLayer(KRN::Layer::Back01);
    target->setPosition(owner()->position() - KRN::V2f(0.0f, 5.0f));
    // Kept as a handle and looked up at each use, so a target node that is destroyed turns into
    // null.
    limb.target = target->handle;
    // False for the legs, whose chain roots are set by placeChainRoot() during the updates, and
    // true for the arms.
    if (!ik->bones().empty())
        ik->bones().back().followBody = followRoot;
}

// ---- Parts

Biped::Limb& Biped::limb(Bodypart part)
{
    // The default covers both legs, and NoPart as well, which ends up at the front leg.
    switch (part) {
    case FrontArm:
        return m_arms[0];
    case BackArm:
        return m_arms[1];
    default:
        return m_legs[bipedLegIndex(part)];
    }
}

const Biped::Limb& Biped::limb(Bodypart part) const { return const_cast<Biped*>(this)->limb(part); }

KRN::Node* Biped::targetNode(Bodypart part) const { return KRN::Node::get(limb(part).target); }
KRN::InverseKinemator* Biped::chain(Bodypart part) const { return limb(part).ik.get(); }
Grabber* Biped::grabber(Bodypart arm) const { return m_arms[arm == BackArm ? 1 : 0].grabber.get(); }
KRN::Box2dDistanceJoint* Biped::groundJoint(Bodypart leg) const { return m_legs[bipedLegIndex(leg)].groundJoint.get(); }
KRN::PhysicsAnimator* Biped::footAnimator(Bodypart leg) const { return m_legs[bipedLegIndex(leg)].foot.get(); }

KRN::Box2dBody* Biped::footBody(Bodypart leg) const
{
    const KRN::PhysicsAnimator* foot = footAnimator(leg);
    return foot && foot->owner() ? foot->owner()->getComponent<KRN::Box2dBody>() : nullptr;
}

// The component alone means nothing here: the foot is pinned only while a physics joint has been
// created in it.
bool Biped::hasJoint(Bodypart leg) const
{
    const KRN::Box2dDistanceJoint* joint = groundJoint(leg);
    return joint && joint->joint();
}

bool Biped::oneFootOnGround() const { return hasJoint(BackLeg) || hasJoint(FrontLeg); }

// Measured on the back leg and used for both, so the two legs are taken to be equally long.
// Without the chain it is 0.
float Biped::legLength() const
{
    const KRN::InverseKinemator* ik = chain(BackLeg);
    return ik ? ik->chainLength() : 0.0f;
}

// Goes by place, not by name: with the back leg's foot at x = 4 and the front leg's at x = 3, the
// result is FrontLeg. Equal positions or a missing body also give FrontLeg.
Biped::Bodypart Biped::backFoot() const
{
    const KRN::Box2dBody* back = footBody(BackLeg);
    const KRN::Box2dBody* front = footBody(FrontLeg);
    if (!back || !front)
        return FrontLeg;
    return back->position().x < front->position().x ? BackLeg : FrontLeg;
}

KRN::V2f Biped::massCenter() const
{
    return owner() ? KRN::Box2dUtils::modelMassCenter(owner()) : KRN::V2f(0.0f, 0.0f);
}

void Biped::setTarget(Bodypart part, KRN::V2f position)
{
    if (KRN::Node* target = targetNode(part))
        target->setPosition(position);
}

KRN::V2f Biped::target(Bodypart part) const
{
    const KRN::Node* target = targetNode(part);
    return target ? target->position() : KRN::V2f(0.0f, 0.0f);
}

// Off hands the chain a null target, so it no longer reaches for anything; the target node and its
// position are kept.
void Biped::follow(Bodypart part, bool on)
{
    if (KRN::InverseKinemator* ik = chain(part))
        ik->setTarget(on ? targetNode(part) : static_cast<KRN::Node*>(nullptr));
}

// Takes a world position and converts it into the parent's space for setPosition(). With fewer
// than two bones there is no root to place and the call does nothing.
void Biped::placeChainRoot(Bodypart part, KRN::V2f position)
{
    KRN::InverseKinemator* ik = chain(part);
    KRN::Node* root = ik && ik->bones().size() >= 2 ? ik->bones().back().shadowNode() : nullptr;
    if (root)
        root->setPosition(root->parent() ? root->parent()->globalToLocal(position) : position);
}

KRN::V2f Biped::chainRootPosition(Bodypart part) const
{
    KRN::InverseKinemator* ik = chain(part);
    KRN::Node* root = ik && ik->bones().size() >= 2 ? ik->bones().back().shadowNode() : nullptr;
    return root ? root->pivotWorldPosition() : KRN::V2f(0.0f, 0.0f);
}

KRN::V2f Biped::chainEndPosition(Bodypart part) const
{
    KRN::InverseKinemator* ik = chain(part);
    return ik && ik->owner() ? ik->owner()->pivotWorldPosition() : KRN::V2f(0.0f, 0.0f);
}

bool Biped::cast(TerrainRaycaster::Info& info, KRN::V2f from, KRN::V2f to) const
{
    // Cleared first, so a ray that meets nothing does not leave the last hit standing.
    info.hit = false;
    TerrainRaycaster ray(&info, m_fixture.get(), {}, 0.0f);
    ray.cast(from, to);
    return info.hit;
}

// ---- Contacts

void Biped::onPostSolveCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    const KRN::Box2dBody* own = contact && contact->ownFixture ? contact->ownFixture->body() : nullptr;
    // Both feet use this handler, so the leg is found by comparing the touching body with the back
    // foot's; anything else counts as the front leg.
    const int leg = own && own == footBody(BackLeg) ? 1 : 0;
    m_legs[leg].contact = true;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Each contact restarts the reset with delay 0. The flag thus lasts as long as contacts keep
    // coming and drops once a reset gets to run without a new one.
    tasks->cancel(m_legs[leg].resetTask, false);
    tasks->addTask(0.0f, m_legs[leg].resetTask, false, false);
}

void Biped::resetGroundCollision(int leg) { m_legs[leg == 1 ? 1 : 0].contact = false; }

// Pins the foot to the point its ground probe found, not to the contact point. If the probe missed
// or the ground has been destroyed since, nothing is joined. Body and anchor are set before the
// joint is created from them.
void Biped::connectToGround(Bodypart part)
{
    Leg& leg = m_legs[bipedLegIndex(part)];
    KRN::Box2dDistanceJoint* joint = leg.groundJoint.get();
    const KRN::Box2dFixture* ground = leg.probe.hit ? leg.probe.liveComponent() : nullptr;
    if (!joint || !ground || !ground->body())
        return;
    joint->setBodyA(ground->body());
    joint->setUseGlobalAnchorA(true);
    joint->setAnchorA(leg.probe.point);
    joint->createJoint(false);
}

// ---- Queries

bool Biped::isLandingOnFeet() const
{
    const bool back = m_legs[1].probe.hit;
    const bool front = m_legs[0].probe.hit;
    // With no ground close under the torso, one foot above ground is enough. With ground there the
    // figure may be lying down, so the stricter tests below apply.
    if (!m_torsoProbe.hit)
        return back || front;
    if (!back || !front)
        return false;
    const KRN::Box2dBody* torso = m_torso.get();
    const KRN::Box2dBody* backBody = footBody(BackLeg);
    const KRN::Box2dBody* frontBody = footBody(FrontLeg);
    if (!torso || !backBody || !frontBody)
        return false;
    const float y = torso->position().y;
    // Fails only when the torso is level with or below both feet; being above one of them is
    // enough.
    if (y <= backBody->position().y && y <= frontBody->position().y)
        return false;
    const float x = m_torsoProbe.point.x;
    // The ground point under the torso must lie strictly between those of the feet: with feet at 1
    // and 3, a torso at 2 passes and one at 3.5 does not.
    return footProbe(backFoot()).point.x < x && x < footProbe(frontFoot()).point.x;
}

bool Biped::hasLostBalance() const
{
    if (m_stepping == NoPart)
        return false;
    const Bodypart other = m_stepping == BackLeg ? FrontLeg : BackLeg;
    const KRN::Box2dBody* s = footBody(m_stepping);
    const KRN::Box2dBody* o = footBody(other);
    if (!s || !o)
        return false;
    // Balance is lost when the mass center is past both feet in the walking direction, and past
    // the stepping foot by more than reach. With a leg length of 2 and a factor of 0.5, reach is
    // 1: going right with the stepping foot at 2.5 and the other at 3, a center at 3.2 still holds
    // and one at 3.6 does not.
    const float c = massCenter().x;
    const float reach = balanceLostFactor * legLength();
    if (m_direction > 0.0f)
        return c > o->position().x && c > s->position().x + reach;
    return c < o->position().x && c < s->position().x - reach;
}

// ---- Update

void Biped::update(KRN::UpdateStage::Enum stage)
{
    if (stage == KRN::UpdateStage::DebugDraw) {
        if (!m_inert)
            debugDraw();
        return;
    }
    step(readControls(gamepadId));
}

Biped::Controls Biped::readControls(int gamepadId)
{
    KRN::InputManager* input = Singleton<KRN::InputManager>::instance();
    // A negative id reads pad 0.
    const unsigned pad = unsigned(std::max(gamepadId, 0));
    Controls c;
    // R2 counts +1 and L2 -1, so holding both gives 0, the same as no walking.
    c.walk = float(input->isGamepadButtonDown(pad, KRN::Joy::R2)) - float(input->isGamepadButtonDown(pad, KRN::Joy::L2));
    c.crouch = input->isGamepadButtonDown(pad, KRN::Joy::Cross);
    c.sticks[0] = input->gamepadStickL(pad);
    c.sticks[1] = input->gamepadStickR(pad);
    c.grip[0] = input->isGamepadButtonDown(pad, KRN::Joy::L1);
    c.grip[1] = input->isGamepadButtonDown(pad, KRN::Joy::R1);
    return c;
}

// The order matters. The probe renews the ground points and breaks overloaded joints, and the
// chain angles, the stance height and the state's handling all build on that. The state name is
// read once, so the whole step works with the same state.
void Biped::step(const Controls& controls)
{
    if (m_inert || !m_torso.get() || !m_torso.get()->body())
        return;
    KRN::Box2dBody* torso = m_torso.get();
    const KRN::V2f velocity = torso->velocity();
    const KRN::Symbol stateName = m_machine.get() ? m_machine.get()->currentStateName() : KRN::EmptySymbol;
    const char* state = stateName.c_str();

    updateArmInput(controls);
    if (std::strcmp(state, "fall") != 0 && controls.walk != 0.0f) {
        // The input only switches the push on; its direction is m_direction, set by nextStep(). At
        // walkVelocity 2 going right, a speed of 0.5 gives a force of 1.5 * movementForceFactor.
        // At speed 3 the difference is -1, its sign does not match, and the torso is not braked.
        const float missing = walkVelocity * m_direction - velocity.x;
        if (bipedSign(missing) == m_direction)
            torso->applyForceAtCenter(KRN::V2f(missing * movementForceFactor, 0.0f), false);
    }
    const float L = legLength();
    probe(L);
    for (Bodypart leg : {FrontLeg, BackLeg}) {
        KRN::InverseKinemator* ik = chain(leg);
        if (ik && !ik->bones().empty())
            ik->bones().back().fixedAngle = hasJoint(leg) ? 0.0f : KRN::InverseKinemator::NoFixedAngle;
    }
    // Mean ground height under the feet plus the height of a leg spread by stanceAngle. With
    // ground at 0 and 0.2, a leg length of 2, angle 0 and factor 0.9 it is 0.1 + 1.8 = 1.9.
    // Crouching swaps the factor x for y.
    m_stanceHeight = (m_legs[0].probe.point.y + m_legs[1].probe.point.y) * 0.5f +
                     std::cos(stanceAngle) * L * (controls.crouch ? stanceHeightFactor.y : stanceHeightFactor.x);
    updateStates(state, controls.walk, velocity);
    const bool falling = std::strcmp(state, "fall") == 0;
    updateFootTarget(BackLeg, falling);
    updateFootTarget(FrontLeg, falling);
}

void Biped::updateArmInput(const Controls& controls)
{
    const Bodypart parts[2] = {FrontArm, BackArm};
    for (int i = 0; i < 2; ++i) {
        Arm& arm = m_arms[i];
        KRN::InverseKinemator* ik = arm.ik.get();
        if (!ik)
            continue;
        const KRN::V2f stick = controls.sticks[i];
        // A stick at rest frees the arm. Otherwise the target lies at the stick's offset from the
        // shoulder, scaled by the arm's length: root (1, 2), stick (0.5, 0) and length 2 give (2,
        // 2).
        if (std::sqrt(stick.x * stick.x + stick.y * stick.y) <= 0.001f) {
            ik->setTarget(static_cast<KRN::Node*>(nullptr));
        } else {
            setTarget(parts[i], chainRootPosition(parts[i]) + stick * ik->chainLength());
            follow(parts[i], true);
        }
        Grabber* grabber = arm.grabber.get();
        if (!grabber)
            continue;
        // The grip is the bird's grab key: pressing starts reaching, letting go
        // releases what the arm holds (as "grabStopped" does) and ends the search.
        const bool idle = grabber->grabState() == Grabber::Idle;
        if (controls.grip[i] && idle) {
            grabber->startGrabbing();
        } else if (!controls.grip[i] && !idle) {
            grabber->releaseTarget(false);
            grabber->stopGrabbing();
        }
    }
}

void Biped::probe(float L)
{
    for (Bodypart part : {FrontLeg, BackLeg}) {
        Leg& leg = m_legs[bipedLegIndex(part)];
        const KRN::Box2dBody* foot = footBody(part);
        if (!foot)
            continue;
        const KRN::V2f p = foot->position();
        // The ray starts above the foot, so ground is still found when the foot has sunk in a
        // little. A foot at height 1 with settings (0.2, 0.5) is probed from 1.2 down to 0.5.
        const KRN::V2f from(p.x, p.y + footRaycastSettings.x);
        const KRN::V2f to(p.x, p.y - footRaycastSettings.y);
        cast(leg.probe, from, to);
        m_rayLines[bipedLegIndex(part)][0] = from;
        m_rayLines[bipedLegIndex(part)][1] = to;
        KRN::Box2dDistanceJoint* joint = leg.groundJoint.get();
        // A pull above maxGripForce tears the foot loose; a pull of exactly that much still holds.
        if (joint && joint->joint() && joint->reactionForceLen() > maxGripForce)
            joint->destroyJoint(false);
    }
    const KRN::V2f t = m_torso.get()->position();
    m_rayLines[2][0] = t;
    m_rayLines[2][1] = t - KRN::V2f(0.0f, kBipedTorsoRayFactor * L);
    cast(m_torsoProbe, m_rayLines[2][0], m_rayLines[2][1]);
}

void Biped::updateStates(const char* state, float walkInput, KRN::V2f velocity)
{
    const float L = legLength();
    const KRN::V2f c = massCenter();
    const KRN::V2f torso = m_torso.get()->position();
    if (std::strcmp(state, "land") == 0) {
        if (m_legs[0].probe.hit || m_legs[1].probe.hit) {
            // Spreads the legs evenly below the mass center: with a leg length of 2 and an angle
            // of 30 degrees the feet aim 1 to either side and about 1.73 down.
            const float sx = std::sin(stanceAngle) * L;
            const float cy = std::cos(stanceAngle) * L;
            for (Bodypart leg : {FrontLeg, BackLeg}) {
                follow(leg, true);
                placeChainRoot(leg, torso);
            }
            setTarget(backFoot(), c - KRN::V2f(sx, cy));
            setTarget(frontFoot(), c + KRN::V2f(sx, -cy));
        }
        for (Bodypart leg : {FrontLeg, BackLeg})
            if (!hasJoint(leg) && m_legs[bipedLegIndex(leg)].contact)
                connectToGround(leg);
    } else if (std::strcmp(state, "idle") == 0) {
        for (Bodypart leg : {FrontLeg, BackLeg}) {
            placeChainRoot(leg, KRN::V2f(m_balance.x, m_stanceHeight));
            follow(leg, true);
            if (!hasJoint(leg) && m_legs[bipedLegIndex(leg)].contact)
                connectToGround(leg);
        }
        // While the mass center is within stepThreshold of the balance point, only the walk input
        // asks for a step. Beyond it a step is due without input, to catch the body: with
        // threshold 0.3, balance at 1 and the center at 1.5, the rear foot is sent forward.
        const float d = c.x - m_balance.x;
        if (std::fabs(d) <= stepThreshold) {
            if (walkInput > 0.0f)
                m_stepping = backFoot();
            else if (walkInput < 0.0f)
                m_stepping = frontFoot();
        } else {
            m_stepping = d >= 0.0f ? backFoot() : frontFoot();
        }
    } else if (std::strcmp(state, "walk") == 0) {
        updateWalk(velocity);
    }
}

void Biped::updateWalk(KRN::V2f velocity)
{
    // The step is over or none was chosen; the limbs keep their last targets until another one is.
    if (m_stepping == NoPart)
        return;
    const Bodypart s = m_stepping;
    const Bodypart o = s == BackLeg ? FrontLeg : BackLeg;
    const float L = legLength();
    const KRN::V2f c = massCenter();
    const KRN::V2f torso = m_torso.get()->position();
    for (Bodypart leg : {FrontLeg, BackLeg})
        placeChainRoot(leg, KRN::V2f(torso.x, m_stanceHeight));
    const float span = m_stepEndBalance.x - m_balance.x;
    // Progress follows the mass center, not time: from balance 1 to 2, a center at 1.5 is t = 0.5.
    // Leftward steps work too, as both differences are negative. A span of 0 would divide by zero
    // and counts as finished.
    const float t = span == 0.0f ? 1.0f : std::clamp((c.x - m_balance.x) / span, 0.0f, 1.0f);
    const float a = stepCurveFactor;
    const KRN::V2f travel = m_stepDestination - m_stepStart;
    // The lift is 0 at both ends, since sin(a) and sin(pi - a) are equal, and highest halfway, at
    // 1 - sin(a) times stepHeightFactor times the leg length. A larger stepCurveFactor below pi /
    // 2 flattens the arc.
    const float arc = (std::sin(a + (kBipedPi - 2.0f * a) * t) - std::sin(a)) * stepHeightFactor * L;
    setTarget(s, KRN::V2f(m_stepStart.x + travel.x * t, m_stepStart.y + travel.y * t + arc));
    if (!hasJoint(o) && m_legs[bipedLegIndex(o)].contact)
        connectToGround(o);
    // The stepping foot may be pinned only once it is ahead of the mass center. Otherwise the
    // contact it still has when it lifts off would pin it again at once.
    if (!hasJoint(s) && (chainEndPosition(s).x - c.x) * m_direction > 0.0f && m_legs[bipedLegIndex(s)].contact)
        connectToGround(s);
    // A pinned foot aims at its own ground point, overriding the arc set above.
    for (Bodypart leg : {o, s})
        if (hasJoint(leg))
            setTarget(leg, m_legs[bipedLegIndex(leg)].probe.point);
    // The step is also given up when the body is back at or behind its starting balance and still
    // moving backward. Going right from balance 1, a center at 0.9 with speed -0.2 ends it.
    const bool fellBack = m_direction > 0.0f ? c.x <= m_balance.x && velocity.x < 0.0f
                                             : c.x >= m_balance.x && velocity.x > 0.0f;
    if (hasJoint(s) || fellBack)
        m_stepping = NoPart;
}

void Biped::updateFootTarget(Bodypart leg, bool falling)
{
    KRN::PhysicsAnimator* foot = footAnimator(leg);
    if (!foot)
        return;
    if (falling) {
        // In a fall the feet swing freely; otherwise they are kept level, with ten times the
        // torque while pinned.
        foot->setPreservePosture(false);
        return;
    }
    foot->setPreservePosture(true);
    foot->setPostureWorldAngle(0.0f);
    foot->snapshotKeyframe().maxTorqueFactor = hasJoint(leg) ? 10.0f : 1.0f;
}

// ---- State entries

void Biped::onEnterIdle(void*)
{
    if (m_inert)
        return;
    const KRN::V2f c = massCenter();
    // True the first time and after a fall, as onEnterFall() clears both flags. The feet then need
    // fresh targets; after a normal step the old ones are kept.
    if (!m_legs[0].placed || !m_legs[1].placed) {
        const Bodypart r = m_legs[1].probe.hit ? BackLeg : FrontLeg;
        const Bodypart other = r == BackLeg ? FrontLeg : BackLeg;
        const KRN::V2f hit = m_legs[bipedLegIndex(r)].probe.point;
        setTarget(r, hit);
        const float d = c.x - hit.x;
        const float q = std::clamp(std::fabs(d), velocityStepMapping.z, velocityStepMapping.w);
        // Mirrors the first foot across the mass center, so that the center ends up midway: a foot
        // at 1 and a center at 1.4 put the second at 1.8. The clamp on q can move it closer or
        // farther.
        const float x = hit.x + 2.0f * q * bipedSign(d);
        TerrainRaycaster::Info second;
        // Without ground there the second foot's target stays where it is.
        if (cast(second, KRN::V2f(x, hit.y + footRaycastSettings.y), KRN::V2f(x, hit.y - footRaycastSettings.y)))
            setTarget(other, second.point);
        m_legs[0].placed = m_legs[1].placed = true;
    }
    // The weight massCenterOffset goes to the rear foot: with 0.3 and feet at 1 and 2 the balance
    // is 0.3 + 1.4 = 1.7. A value of 0.5 gives the middle.
    m_balance = target(backFoot()) * massCenterOffset + target(frontFoot()) * (1.0f - massCenterOffset);
}

// Plans the step for the foot in m_stepping: where it starts, where it lands and where the balance
// lies afterwards. updateWalk() reads these values without checking them, so they must be set
// before the first walk update.
void Biped::nextStep()
{
    if (m_inert || m_stepping == NoPart)
        return;
    const Bodypart s = m_stepping;
    const Bodypart o = s == BackLeg ? FrontLeg : BackLeg;
    m_stepStart = target(s);
    // The rear foot steps toward +x and the leading foot toward -x, so the choice of foot also
    // sets the direction.
    m_direction = s == backFoot() ? 1.0f : -1.0f;
    const KRN::V4f& v = velocityStepMapping;
    const float speed = std::fabs(m_torso.get() ? m_torso.get()->velocity().x : 0.0f);
    // Maps the speed from the range x..y to a leg angle from z..w. With (0, 2, 0.2, 0.6) and speed
    // 1, u is 0.5 and the angle 0.4; legs of length 1 then give a step of 2 * sin(0.4), about
    // 0.78. An empty speed range would divide by zero and takes the full angle.
    const float u = v.x == v.y ? 1.0f : std::clamp((speed - v.x) / (v.y - v.x), 0.0f, 1.0f);
    const float L = legLength();
    const float length = 2.0f * L * std::sin(v.z + (v.w - v.z) * u);
    // Measured from the standing foot, not from where the stepping foot is now, so the foot passes
    // the other one.
    const float x = target(o).x + length * m_direction;
    const float top = m_torso.get() ? m_torso.get()->position().y : 0.0f;
    TerrainRaycaster::Info ground;
    // Without ground there the foot is put down where it is.
    m_stepDestination = cast(ground, KRN::V2f(x, top), KRN::V2f(x, top - (L + footRaycastSettings.y)))
                            ? ground.point
                            : m_stepStart;
    // Same weighting as in onEnterIdle(), for the feet as they will stand: after a step to the
    // right the stepping foot leads, after one to the left it trails. With offset 0.3, a landing
    // at 3 and the other foot at 2, the balance is 2.1 + 0.6 = 2.7.
    const float m = m_direction > 0.0f ? massCenterOffset : 1.0f - massCenterOffset;
    m_stepEndBalance = m_stepDestination * (1.0f - m) + target(o) * m;
    // Frees the foot for the swing; updateWalk() pins it again when it lands.
    if (KRN::Box2dDistanceJoint* joint = groundJoint(s))
        if (joint->joint())
            joint->destroyJoint(false);
}

void Biped::onEnterFall(void*)
{
    for (Bodypart leg : {FrontLeg, BackLeg}) {
        // Makes the next onEnterIdle() look for new footing instead of using targets from before
        // the fall.
        m_legs[bipedLegIndex(leg)].placed = false;
        if (KRN::Box2dDistanceJoint* joint = groundJoint(leg))
            if (joint->joint())
                joint->destroyJoint(false);
        follow(leg, false);
    }
}

// ---- Debug drawing

void Biped::debugDraw() const
{
    using KRN::Primitives;
    using KRN::V4f;
    // The two foot rays and the torso ray as probe() last cast them.
    for (const auto& line : m_rayLines)
        Primitives::drawLine(line[0], line[1], V4f(1.0f, 0.0f, 1.0f, 1.0f));
    const float cx = massCenter().x;
    const float h = m_stanceHeight;
    Primitives::drawLine(KRN::V2f(cx, h), KRN::V2f(cx, h - 10.0f), V4f(0.0f, 1.0f, 1.0f, 1.0f));
    const KRN::Symbol stateName = m_machine.get() ? m_machine.get()->currentStateName() : KRN::EmptySymbol;
    const char* state = stateName.c_str();
    const auto layer = static_cast<KRN::Layer::Value>(52);
    // In "idle" the back leg's target is yellow, the front leg's cyan, and the balance line dark
    // blue. In "walk" green marks the start of the step and red its planned end, for both the
    // balance lines and the foot circles.
    if (std::strcmp(state, "idle") == 0) {
        Primitives::drawCircle(target(BackLeg), 0.1f, V4f(1.0f, 1.0f, 0.0f, 1.0f), true, KRN::V2f(0.0f), layer, 7.0f);
        Primitives::drawCircle(target(FrontLeg), 0.1f, V4f(0.0f, 1.0f, 1.0f, 1.0f), true, KRN::V2f(0.0f), layer, 7.0f);
        Primitives::drawLine(KRN::V2f(m_balance.x, h), KRN::V2f(m_balance.x, h - 10.0f), V4f(0.0f, 0.0f, 0.3f, 1.0f));
    } else if (std::strcmp(state, "walk") == 0) {
        const V4f start(0.0f, 0.3f, 0.0f, 1.0f);
        const V4f end(0.3f, 0.0f, 0.0f, 1.0f);
        Primitives::drawLine(KRN::V2f(m_balance.x, h), KRN::V2f(m_balance.x, h - 10.0f), start);
        Primitives::drawLine(KRN::V2f(m_stepEndBalance.x, h), KRN::V2f(m_stepEndBalance.x, h - 10.0f), end);
        Primitives::drawCircle(m_stepStart, 0.1f, start, false, KRN::V2f(0.0f), layer, 7.0f);
        Primitives::drawCircle(m_stepDestination, 0.1f, end, false, KRN::V2f(0.0f), layer, 7.0f);
    }
}

} // namespace KorrinGames
