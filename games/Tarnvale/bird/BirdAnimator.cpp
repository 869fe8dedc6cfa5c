/*
 * Drives the bird's look from its flight state: flap timing, wing poses, body bend, facing,
 * contrails, effects and skins. Companions and body parts are looked up at Created, wings and
 * contrails at LevelStarted, and later code tests each one before use. Node events set flap speed
 * and effects, while update steers the body at TickControl and does the remaining work at its
 * other stage. Flapping is an exchange with the state machine: entering a phase sets its speed,
 * and endFlapPhases emits the event that reports the phase as finished.
 */
#include "Tarnvale/bird/BirdAnimator.h"

#include "Tarnvale/DirectionAngle.h"
#include "Tarnvale/GameEvents.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/BirdFacing.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/PropertyAnimator.h"
#include "components/animation/SpriteAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/logic/Capacitor.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "graphics/AnimationManager.h"
#include "math/Math.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdAnimator)

namespace {

constexpr float animatorPi = Math<float>::PI;
constexpr float contrailAlpha = 0.3f;
// Pilot directions no longer than this count as no steering, which also keeps steerBody from
// dividing by a zero length.
constexpr float steerMinLength = 1.1920929e-7f;

// The children whose sprites the skins swap, in the order they are visited.
constexpr const char* skinnedParts[] = {"neck",         "legBack",      "legFront", "wingFront", "wingFrontBlur",
                                        "wingBack",     "wingBackBlur", "renderer", "tail"};

float signOfBend(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

Node* descendant(Node* node, const char* name) { return node ? node->getChild(FindSymbol(name), true) : nullptr; }
Node* directChild(Node* node, const char* name) { return node ? node->getChild(FindSymbol(name), false) : nullptr; }

// The last frame index of the named loaded animation; 0 when it is not
// loaded or has no keyframes.
uint32_t lastFrameOf(const std::string& name)
{
    const FixedSymbol symbol = FindFixedSymbol(name.c_str());
    // An animation that is not loaded counts as absent; nothing is loaded for the sake of its
    // length.
    const Animation* animation = symbol ? the<AnimationManager>()->getIfLoaded(symbol) : nullptr;
    if (!animation || animation->keyframes().empty())
        return 0;
    // A negative index would wrap round to a huge unsigned count, so it is raised to 0.
    return uint32_t(std::max(0, animation->keyframes().back().index));
}

// The joint named "animation" on the node, else its last revolute joint.
Box2dRevoluteJoint* boneJoint(Node* node)
{
    if (!node)
        return nullptr;
    return static_cast<Box2dRevoluteJoint*>(
        node->getComponentByType(Box2dRevoluteJoint::_info.type, false, Symbolize("animation"), true, false));
}

// T has to be the class of the given type, or a base of it, because the cast is static and checks
// nothing. A null node gives an empty list.
template <class T>
std::vector<T*> componentsBelow(Node* node, u32 type, bool derived)
{
    std::vector<Component*> found;
    if (node)
        node->getComponents(&found, type, derived, true, true);
    std::vector<T*> out;
    for (Component* c : found)
        out.push_back(static_cast<T*>(c));
    return out;
}

} // namespace

void BirdAnimator::declareProperties(ComponentProperties<BirdAnimator>& p)
{
    p.field("successfulFlapDelayFactor", &BirdAnimator::m_successfulFlapDelayFactor, &Def::successfulFlapDelayFactor,
            "min=0 step=0.1 ");
    p.field("nosediveFactor", &BirdAnimator::m_nosediveFactor, &Def::nosediveFactor, "min=0 step=0.1 ");
    p.field("flyBendFactor", &BirdAnimator::m_flyBendFactor, &Def::flyBendFactor, "min=0 step=0.1 ");
    p.field("flipThreshold", &BirdAnimator::m_flipThreshold, &Def::flipThreshold, "min=0 step=0.1 ");
    p.field("spriteBased", &BirdAnimator::m_spriteBased, &Def::spriteBased);
    p.accessor("syncWingsToPhysics", &BirdAnimator::syncWingsToPhysics, &BirdAnimator::delaySyncWingsToPhysics,
               &Def::syncWingsToPhysics)
        .unsaved();
    p.field("resetSyncWingsOnStateChange", &BirdAnimator::m_resetSyncWingsOnStateChange,
            &Def::resetSyncWingsOnStateChange)
        .unsaved();
    p.accessor("alwaysShowBodyContrail", &BirdAnimator::alwaysShowBodyContrail,
               &BirdAnimator::setAlwaysShowBodyContrail, &Def::alwaysShowBodyContrail);
    p.wo("show", &BirdAnimator::show);
    p.wo("showAllEffects", &BirdAnimator::showAllEffects);
    p.callback("iceify", &BirdAnimator::iceify);
    p.callback("goldify", &BirdAnimator::goldify);
    p.ro("isBurning", &BirdAnimator::isBurning, " readonly=true ");
}

void BirdAnimator::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (!owner())
        return;
    if (stage == InitStage::Allocated) {
        m_flapFrameCount = m_doTheFlapFrameCount = 0;
        m_flapSpeedFactor = 1.0f;
        m_flapSpeedSet = false;
        m_flapHoldTime = 0.0f;
        m_isBurning = false;
        m_skinPrefix.clear();
        m_alwaysShowBodyContrail = false;
        m_reportedCompanions = false;
    } else if (stage == InitStage::Created) {
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onEnterBuildupFlap>(this, "enterBuildupFlap");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onEnterDoTheFlap>(this, "enterDoTheFlap");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onExitDoTheFlap>(this, "exitDoTheFlap");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onEnterFinishFlap>(this, "enterFinishFlap");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onFlapStarted>(this, "flapStarted");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onStateChanged>(this, "stateChanged");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onShowContrail>(this, "showContrail");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onHideContrail>(this, "hideContrail");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onStartBurning>(this, "startBurning");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onExitBurn>(this, "exitBurn");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onEnterDead>(this, "enterDead");
        listenOnOwnNode<BirdAnimator, &BirdAnimator::onExitIdleGround>(this, "exitIdleGround");
        // Has to come before countFlapFrames, which takes the bundle name from the controller
        // found here.
        lookUpCompanions();
        Node* fire = directChild(directChild(directChild(owner(), "dynamicEffects"), "fireEffect"), "fire");
        m_fireNode = fire ? fire->handle : PoolHandle();
        // Tasks that are still valid are kept, so running this stage again does not create a
        // second set.
        TaskManager* tasks = the<TaskManager>();
        if (!tasks->isValid(m_finishTask))
            m_finishTask = createTask<&BirdAnimator::emitOwn>(this, "doTheFlapFinished");
        if (!tasks->isValid(m_contrailTask))
            m_contrailTask = createTask<&BirdAnimator::setContrailAlpha>(this, contrailAlpha);
        if (!tasks->isValid(m_syncTask))
            m_syncTask = createTask<&BirdAnimator::setSyncWingsToPhysics>(this, true);
        lookUpBodyParts();
        countFlapFrames();
        // Everything below dynamicEffects starts switched off; the burning events and
        // showAllEffects switch it on later.
        showEffects(nullptr, false, true, true);
    } else if (stage == InitStage::LevelStarted) {
        // The contrail systems are first found at this stage; until then the contrail methods find
        // null references and change nothing.
        gatherWings();
        tintContrails();
    }
}

void BirdAnimator::deInit()
{
    // The task manager may already be gone when the component is torn down, so it must not be
    // fetched unchecked.
    if (Singleton<TaskManager>::exists()) {
        TaskManager* tasks = the<TaskManager>();
        for (PoolHandle* task : {&m_contrailTask, &m_finishTask, &m_syncTask}) {
            // The tasks call back into this object, so none may outlive it; clearing the handles
            // makes a later init create new ones.
            tasks->cancel(*task, true);
            *task = PoolHandle();
        }
    }
    Component::deInit();
}

void BirdAnimator::lookUpCompanions()
{
    Node* node = owner();
    m_flying = node->getComponent<BirdFlyingMovement>();
    m_machine = node->getComponent<BirdStateMachine>();
    m_pilot = node->getComponent<Pilot>();
    m_body = node->getComponent<Box2dBody>();
    m_controller = node->getComponent<AnimationController>();
    // Left out of the missing list below because it is optional: only scaleFire reads it.
    m_capacitor = node->getComponent<Capacitor>();
    std::string missing;
    // All gaps go into one notice, given once per allocation: without a Pilot and a Box2dBody it
    // reads "no Pilot, Box2dBody; what needs it is skipped".
    for (auto [found, name] : {std::pair{bool(m_flying.get()), "BirdFlyingMovement"},
                               {bool(m_machine.get()), "BirdStateMachine"}, {bool(m_pilot.get()), "Pilot"},
                               {bool(m_body.get()), "Box2dBody"}, {bool(m_controller.get()), "AnimationController"}})
        if (!found)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty() && !m_reportedCompanions) {
        m_reportedCompanions = true;
        Notices::notify(WarnLevel::Warning, ("no " + missing + "; what needs it is skipped").c_str(), this);
    }
}

void BirdAnimator::lookUpBodyParts()
{
    Node* node = owner();
    Node* head = descendant(node, "head");
    m_headAnimator = nullptr;
    // Animators on the head's children are passed over. There is no early end, so of several
    // physics animators on the head itself the last one is kept.
    for (NodeAnimator* animator : componentsBelow<NodeAnimator>(head, NodeAnimator::_info.type, true))
        if (animator->owner() == head && animator->animationType() == Animation::Physics)
            m_headAnimator = animator;
    auto firstAnimator = [](Node* part) {
        return part ? static_cast<NodeAnimator*>(part->getComponentByType(NodeAnimator::_info.type, true)) : nullptr;
    };
    Node* neck = descendant(node, "neck");
    m_neckAnimator = firstAnimator(neck);
    m_headJoint = boneJoint(head);
    m_neckJoint = boneJoint(neck);
    // The order fixes the indices steerBody uses: 0 is the back leg, 1 the front leg, 2 the back
    // foot and 3 the front foot.
    const char* legs[] = {"legBack", "legFront", "footBack", "footFront"};
    for (std::size_t i = 0; i < m_legAnimators.size(); ++i)
        m_legAnimators[i] = firstAnimator(descendant(node, legs[i]));
}

void BirdAnimator::countFlapFrames()
{
    const AnimationController* controller = m_controller;
    std::string base = controller ? controller->bundleName().c_str() : "";
    // A PropertyAnimator of this name replaces the front wing as the source of the flap lengths,
    // and endFlapPhases then waits for that same animator, so counted and awaited animation agree.
    auto* marker = static_cast<PropertyAnimator*>(
        owner()->getComponentByType(PropertyAnimator::_info.type, false, FindSymbol("animationLengthMarker")));
    m_lengthMarker = marker;
    base += marker ? ".animationLengthMarker" : ".wingFront";
    const char* suffix = m_spriteBased ? "Sprite" : "Property";
    uint32_t counts[3] = {};
    const char* phases[] = {"buildupFlap", "doTheFlap", "finishFlap"};
    // Without a marker and without sprites, the second name is the bundle name followed by
    // ".wingFront.any.doTheFlap.Property". A phase that is not loaded adds 0.
    for (int i = 0; i < 3; ++i)
        counts[i] = lastFrameOf(base + ".any." + phases[i] + "." + suffix);
    // 32 bits: three long animations must not wrap round.
    m_doTheFlapFrameCount = counts[1];
    // Last frames of 6, 4 and 10 give 20 in total, with 4 of them for doTheFlap.
    m_flapFrameCount = counts[0] + counts[1] + counts[2];
}

void BirdAnimator::gatherWings()
{
    Node* node = owner();
    auto gather = [](AnimatorList& list, Node* wing) {
        if (!wing)
            return;
        // The types are gathered in this order, so the first list entry is a property animator if
        // the wing has one. endFlapPhases and syncWingsToRagdolls take the first entry of the
        // front wing as their reference.
        for (u32 type : {PropertyAnimator::_info.type, TransformationAnimator::_info.type,
                         PhysicsAnimator::_info.type, SpriteAnimator::_info.type})
            for (NodeAnimator* animator : componentsBelow<NodeAnimator>(wing, type, false))
                list.emplace_back(animator);
    };
    // Emptied first, so that a repeated call does not list an animator twice.
    m_wingBack.clear();
    m_wingFront.clear();
    m_wingBlur.clear();
    gather(m_wingBack, descendant(node, "wingBack"));
    gather(m_wingFront, descendant(node, "wingFront"));
    gather(m_wingBlur, descendant(node, "wingBackBlur"));
    gather(m_wingBlur, descendant(node, "wingFrontBlur"));
    // Index 0 is the back wing and 1 the front wing; syncWingsToRagdolls pairs them with the wing
    // lists in that order.
    const char* ragdolls[] = {"wingBackRagdoll", "wingFrontRagdoll"};
    for (int i = 0; i < 2; ++i) {
        Node* ragdoll = directChild(node, ragdolls[i]);
        m_ragdolls[i] = ragdoll ? ragdoll->getComponent<PhysicsAnimator>() : nullptr;
    }
}

void BirdAnimator::tintContrails()
{
    Node* node = owner();
    Color4f tint(1.0f);
    if (const PlayableCharacter* character = node->getComponent<PlayableCharacter>())
        if (character->characterID() < SingleplayerSession::NumCharacters)
            tint = SingleplayerSession::characterStats[character->characterID()].color;
    auto contrailOf = [](Node* parent, const char* name) {
        Node* child = directChild(parent, name);
        return child ? child->getComponent<ParticleSystem>() : nullptr;
    };
    m_wingContrails[0] = contrailOf(descendant(node, "wingFront"), "contrail");
    m_wingContrails[1] = contrailOf(descendant(node, "wingBack"), "contrail");
    m_bodyContrail = contrailOf(node, "bodyContrail");
    for (ParticleSystem* system : {m_wingContrails[0].get(), m_wingContrails[1].get(), m_bodyContrail.get()})
        if (system)
            system->color = tint;
    // Has to follow the tint, because assigning the whole colour overwrites the alpha as well.
    if (ParticleSystem* body = m_bodyContrail)
        body->color.a = m_alwaysShowBodyContrail ? contrailAlpha : 0.0f;
    setContrailAlpha(0.0f);
}

// ---- State

void BirdAnimator::emitOwn(const char* event) { the<EventManager>()->getEvent(owner(), event)->emit(nullptr); }

bool BirdAnimator::inState(const char* name) const
{
    const BirdStateMachine* machine = m_machine;
    const Symbol symbol = FindSymbol(name);
    return machine && symbol && machine->isInState(symbol);
}

bool BirdAnimator::leafIs(const char* name) const
{
    const BirdStateMachine* machine = m_machine;
    const Symbol symbol = FindSymbol(name);
    // Matches only the name of the current state, whereas inState leaves the answer to the
    // machine's isInState. An unknown name is false in both.
    return machine && !symbol.empty() && machine->currentStateName() == symbol;
}

bool BirdAnimator::mirrored() const { return BirdFacing::facesLeft(*owner()); }

// ---- Flap timing

void BirdAnimator::applyFlapSpeed()
{
    // Until onEnterBuildupFlap has worked out a factor, the animators keep their own speeds.
    if (!m_flapSpeedSet)
        return;
    for (PhysicsAnimator* ragdoll : {m_ragdolls[0].get(), m_ragdolls[1].get()})
        if (ragdoll)
            ragdoll->setSpeedFactor(m_flapSpeedFactor);
    for (AnimatorList* list : {&m_wingBack, &m_wingFront, &m_wingBlur})
        for (const auto& ref : *list)
            if (NodeAnimator* animator = ref)
                animator->setSpeedFactor(m_flapSpeedFactor);
}

void BirdAnimator::onEnterBuildupFlap(void*)
{
    const BirdFlyingMovement* flying = m_flying;
    const float duration = flying ? flying->flapDuration() : 0.0f;
    // Without flap animations or duration the animators keep their speed.
    if (m_flapFrameCount > 0 && duration > 0.0f) {
        // Fits all three phases into one flap: 20 frames in a duration of 0.5 need a rate of 40,
        // which divided by FRAMERATE gives the factor.
        m_flapSpeedFactor = float(m_flapFrameCount) / (duration * Animation::FRAMERATE);
        m_flapSpeedSet = true;
    }
    // The factor is applied again at every phase entry, so animators pick it up for each of the
    // three animations.
    applyFlapSpeed();
}

void BirdAnimator::onEnterDoTheFlap(void*)
{
    const BirdFlyingMovement* flying = m_flying;
    TaskManager* tasks = the<TaskManager>();
    if (flying && flying->hasFlapped()) {
        // The down stroke takes the same share of the time as of the frames: 4 of 20 frames in a
        // duration of 0.5 give 0.1. The zero check avoids dividing by an empty frame count.
        const float share = m_flapFrameCount > 0 ? float(m_doTheFlapFrameCount) / float(m_flapFrameCount) : 0.0f;
        const float downStroke = share * flying->flapDuration();
        // How long endFlapPhases holds the finished pose: a delay factor of 2 and a down stroke of
        // 0.1 hold it for 0.2.
        m_flapHoldTime = m_successfulFlapDelayFactor * downStroke;
        // A run left from an earlier flap is dropped, so the contrail lights up at the end of this
        // down stroke.
        tasks->cancel(m_contrailTask, false);
        tasks->addTask(downStroke, m_contrailTask, false, false);
    } else {
        // A flap that did not succeed is not held; endFlapPhases then schedules the end with no
        // delay.
        m_flapHoldTime = 0.0f;
    }
    // A finish left pending from the previous flap would end this one too early.
    tasks->cancel(m_finishTask, false);
    applyFlapSpeed();
}

void BirdAnimator::onExitDoTheFlap(void*)
{
    TaskManager* tasks = the<TaskManager>();
    // The phase can be left before its tasks have run; without the cancels the contrail would
    // light up, or doTheFlapFinished be emitted, during a later state.
    tasks->cancel(m_contrailTask, false);
    setContrailAlpha(0.0f);
    tasks->cancel(m_finishTask, false);
}

void BirdAnimator::onEnterFinishFlap(void*) { applyFlapSpeed(); }

void BirdAnimator::endFlapPhases()
{
    if (!inState("activeFlight") && !inState("underWater") && !inState("grab"))
        return;
    const NodeAnimator* marker = m_lengthMarker.get();
    // Without a marker the first front wing animator tells when the phase has ended. With neither,
    // the pointer stays null and the phase ends at once.
    if (!marker && !m_wingFront.empty())
        marker = m_wingFront.front();
    // Nothing to wait for: the phase is over.
    if (marker && marker->playbackState() != NodeAnimator::Stopped)
        return;
    if (leafIs("buildupFlap")) {
        emitOwn("buildupFlapFinished");
    } else if (leafIs("doTheFlap")) {
        TaskManager* tasks = the<TaskManager>();
        // The animation stays stopped over several updates while the pose is held; the pending
        // check keeps each of them from starting the wait again.
        if (!tasks->isPending(m_finishTask))
            tasks->addTask(m_flapHoldTime, m_finishTask, false, false);
    } else if (leafIs("finishFlap")) {
        emitOwn("finishFlapFinished");
    }
}

// ---- Wings

void BirdAnimator::restartWings(bool onlyStopped)
{
    // The blur wings are not restarted here. With onlyStopped set, animators that are still
    // playing are left undisturbed.
    for (AnimatorList* list : {&m_wingBack, &m_wingFront})
        for (const auto& ref : *list) {
            NodeAnimator* animator = ref;
            Animation* animation = animator ? animator->currentAnimation() : nullptr;
            if (animation && (!onlyStopped || animator->playbackState() == NodeAnimator::Stopped))
                animator->playAnimation(animation);
        }
}

void BirdAnimator::onFlapStarted(void*)
{
    // While syncing, the wings take their pose from the ragdolls, so a restarted animation would
    // work against it.
    if (leafIs("grabbed") && !m_syncWingsToPhysics)
        restartWings(false);
}

void BirdAnimator::onStateChanged(void*)
{
    // Written directly rather than through setSyncWingsToPhysics, so this does not restart stopped
    // wings.
    if (m_resetSyncWingsOnStateChange)
        m_syncWingsToPhysics = false;
}

void BirdAnimator::delaySyncWingsToPhysics(bool on)
{
    // The flag is set at once below and again by this task, so a state change in between, which
    // can clear it in onStateChanged, does not undo the request.
    if (on && Singleton<TaskManager>::exists())
        the<TaskManager>()->addTask(0.0f, m_syncTask, false, false);
    setSyncWingsToPhysics(on);
}

void BirdAnimator::setSyncWingsToPhysics(bool on)
{
    // Syncing leaves the wing animators stopped, so they have to be started again when it ends. If
    // it was already off, nothing is restarted.
    if (!on && m_syncWingsToPhysics)
        restartWings(true);
    m_syncWingsToPhysics = on;
}

void BirdAnimator::syncWingsToRagdolls()
{
    const AnimationController* controller = m_controller;
    // The fly, stunned and dead states sync the wings even while the flag is off.
    if (!(m_syncWingsToPhysics || leafIs("fly") || leafIs("stunned") || leafIs("dead")) || !controller ||
        controller->flipTarget() != 0.0f || m_spriteBased || m_wingFront.empty())
        return;
    const NodeAnimator* first = m_wingFront.front();
    const Animation* animation = first ? first->currentAnimation() : nullptr;
    // A single keyframe spans no time onto which a joint position could be mapped.
    if (!animation || animation->keyframes().size() < 2)
        return;
    // Both wings use the time range of this one front wing animation.
    const float f0 = float(animation->keyframes().front().index) * first->frameDuration();
    const float f1 = float(animation->keyframes().back().index) * first->frameDuration();
    const bool flipped = controller->isFlipped();
    // A flipped bird runs through the range backwards: times 0 and 2 give a start of 2 and a span
    // of -2, so the lower joint limit shows the last keyframe.
    const float start = flipped ? f1 : f0;
    const float span = flipped ? f0 - f1 : f1 - f0;
    const std::pair<PhysicsAnimator*, AnimatorList*> sides[] = {{m_ragdolls[0], &m_wingBack},
                                                                {m_ragdolls[1], &m_wingFront}};
    for (const auto& [ragdoll, list] : sides) {
        const Box2dJoint* joint = ragdoll ? ragdoll->joint() : nullptr;
        if (!ragdoll)
            continue;
        // A ragdoll without a joint gets 0 for all three values, which makes p 1 below and selects
        // the end of the range.
        const float lo = joint ? joint->lowerLimit() : 0.0f;
        const float hi = joint ? joint->upperLimit() : 0.0f;
        const float g = joint ? joint->jointTransformation() : 0.0f;
        // Places the joint between its limits: limits of -0.5 and 1.5 with a value of 0 give 0.25.
        // For times 0 to 2 that selects 0.5, or 1.5 when flipped. Equal limits would divide by
        // zero, so they give 1.
        const float p = lo == hi ? 1.0f : std::clamp((g - lo) / (hi - lo), 0.0f, 1.0f);
        const float t = start + p * span;
        for (const auto& ref : *list)
            if (NodeAnimator* animator = ref; animator && animator->playbackState() != NodeAnimator::Edited) {
                // Playback is stopped first, so that it does not move the time set next.
                animator->stopAnimation();
                animator->setElapsedTime(t);
            }
    }
}

// ---- Body

void BirdAnimator::controlBodyPart(NodeAnimator* animator, bool on, float target)
{
    if (!animator)
        return;
    if (on) {
        animator->setRemoteControlled(true, false);
        animator->snapshotKeyframe().setTarget(target);
    } else if (animator->isRemoteControlled()) {
        animator->setRemoteControlled(false, false);
    }
}

void BirdAnimator::steerBody()
{
    if (inState("activeFlight") || inState("grab")) {
        const Pilot* pilot = m_pilot;
        // A missing or disabled pilot counts as no direction, which hands the head, neck, legs and
        // feet back to their own animations below.
        const V2f d = pilot && pilot->enabled() ? pilot->direction() : V2f(0.0f, 0.0f);
        const float length = glm::length(d);
        const Box2dRevoluteJoint* head = m_headJoint;
        const Box2dRevoluteJoint* neck = m_neckJoint;
        const float headUpper = head ? head->upperLimit() : 0.0f, headLower = head ? head->lowerLimit() : 0.0f;
        const float neckUpper = neck ? neck->upperLimit() : 0.0f, neckLower = neck ? neck->lowerLimit() : 0.0f;
        NodeAnimator* legs[] = {m_legAnimators[0], m_legAnimators[2], m_legAnimators[1], m_legAnimators[3]};
        if (length > steerMinLength) {
            const float theta = signedDirectionAngle(d / length);
            const float o = Math<float>::UnwrapRadian(theta - owner()->rotation());
            // The sign chooses which joint limit to bend towards. Mirroring reverses it, so that a
            // bird facing left still bends towards its goal.
            const float s = signOfBend(o) * (mirrored() ? -1.0f : 1.0f);
            const float a = std::min(std::fabs(o), 1.0f);
            // The bend grows with the angle up to 1 radian and then stays level: an angle of 0.5
            // with a factor of 0.8 sets 0.4 of the joint limit.
            const float bend = a * m_flyBendFactor;
            controlBodyPart(m_headAnimator, true, (s > 0.0f ? headUpper : headLower) * bend);
            controlBodyPart(m_neckAnimator, true, (s > 0.0f ? neckUpper : neckLower) * bend);
            // Legs and feet bend within the head's limits, and not while grabbing.
            const bool legsOn = !inState("grab");
            // The comparison is the reverse of the one for head and neck, so the legs take the
            // opposite limit.
            for (NodeAnimator* leg : legs)
                controlBodyPart(leg, legsOn, (s < 0.0f ? headUpper : headLower) * bend);
        } else {
            controlBodyPart(m_headAnimator, false, 0.0f);
            controlBodyPart(m_neckAnimator, false, 0.0f);
            for (NodeAnimator* leg : legs)
                controlBodyPart(leg, false, 0.0f);
        }
    } else if (inState("nosedive") || inState("skydive")) {
        // The angle left to a straight dive, scaled. An n of 0.4 sets the back leg to -0.2, the
        // front leg to 0, and the neck and head to 0.2 each.
        float n = Math<float>::UnwrapRadian(-0.5f * animatorPi - owner()->rotation()) * m_nosediveFactor;
        if (mirrored())
            n = -n;
        controlBodyPart(m_legAnimators[0], true, -0.5f * n);
        controlBodyPart(m_legAnimators[1], true, 0.2f - 0.5f * n);
        controlBodyPart(m_neckAnimator, true, 0.5f * n);
        // Neck and head share the bend; without a neck animator the head takes all of it, 0.4
        // instead of 0.2 for an n of 0.4.
        controlBodyPart(m_headAnimator, true, m_neckAnimator.get() ? 0.5f * n : n);
    }
}

void BirdAnimator::flipFacing()
{
    AnimationController* controller = m_controller;
    const Pilot* pilot = m_pilot;
    if (!controller || !pilot || !pilot->enabled() ||
        !(inState("activeFlight") || inState("underWater") || inState("grab")))
        return;
    const V2f d = pilot->direction();
    const float length = glm::length(d);
    const float u = length > 0.0f ? d.x / length : 0.0f;
    const float r = std::fabs(owner()->rotation());
    const float quarter = 0.5f * animatorPi;
    // The body must have turned past the vertical as well. A threshold of 0.1 flips to the left
    // beyond 99 degrees and back below 81, and the gap keeps the bird from flipping to and fro
    // near 90. A zero horizontal direction counts as right.
    if (u < 0.0f && !mirrored() && r > (1.0f + m_flipThreshold) * quarter)
        controller->flip();
    else if (u >= 0.0f && mirrored() && r < (1.0f - m_flipThreshold) * quarter)
        controller->flip();
}

// ---- Contrails and effects

void BirdAnimator::setContrailAlpha(float alpha)
{
    for (ParticleSystem* system : {m_wingContrails[0].get(), m_wingContrails[1].get()})
        if (system)
            system->color.a = alpha;
}

void BirdAnimator::setAlwaysShowBodyContrail(bool on)
{
    // Kept even while the contrail has not been found yet; tintContrails applies it when the level
    // starts.
    m_alwaysShowBodyContrail = on;
    if (ParticleSystem* body = m_bodyContrail)
        body->color.a = on ? contrailAlpha : 0.0f;
}

void BirdAnimator::fadeBodyContrail()
{
    ParticleSystem* contrail = m_bodyContrail;
    if (m_alwaysShowBodyContrail || !contrail)
        return;
    if (!(leafIs("fly") || leafIs("nosedive") || leafIs("skydive"))) {
        contrail->color.a = 0.0f;
        return;
    }
    const Box2dBody* body = m_body;
    const BirdFlyingMovement* flying = m_flying;
    if (!body || !flying)
        return;
    const float v = flying->maxVelocity();
    const float speed = body->velocityLength();
    // Invisible up to the maximum velocity and at full alpha from one and a half times it: a
    // maximum of 20 and a speed of 25 give 0.5 of 0.3, so 0.15. A maximum of 0 would divide by
    // zero and takes the full alpha.
    contrail->color.a = v == 0.0f ? contrailAlpha : contrailAlpha * std::clamp((speed - v) / (0.5f * v), 0.0f, 1.0f);
}

void BirdAnimator::scaleFire()
{
    Node* fire = Node::get(m_fireNode);
    const Capacitor* capacitor = m_capacitor;
    if (!m_isBurning || !fire || !capacitor)
        return;
    float capacity = 0.0f;
    owner()->getPropertyValue("Capacitor", "capacity", &capacity);
    // A capacity near zero is treated like an empty capacitor instead of being divided by.
    const float r = capacity < 1e-6f ? 0.0f : std::max(0.0f, capacitor->currentCharge() / capacity);
    const float q = std::min(r, 1.0f);
    // The fire shrinks as the charge rises: empty gives scale 5 and size 1, half full 3 and 0.55,
    // full 1 and 0.1.
    const V2f scale(5.0f - 4.0f * q);
    const V2f size(1.0f - 0.9f * q);
    fire->setPropertyValue("ParticleSystem", "scale", &scale);
    fire->setPropertyValue("SizeAffector", "targetSize", &size);
}

void BirdAnimator::showEffects(const char* name, bool on, bool renderers, bool particles)
{
    Node* root = directChild(owner(), "dynamicEffects");
    // A null name stands for the whole dynamicEffects tree; a name narrows it to that direct
    // child, and one that does not exist changes nothing.
    if (root && name)
        root = directChild(root, name);
    if (!root)
        return;
    if (particles)
        for (ParticleSystem* system : componentsBelow<ParticleSystem>(root, ParticleSystem::_info.type, false)) {
            // Systems with a set duration are reset, so that an effect that has run out can play
            // from its start again.
            if (system->duration() > 0.0f)
                system->reset();
            system->setEnabled(on);
        }
    // Particle renderers are left alone here; particle effects are switched through their systems
    // above.
    if (renderers)
        for (RenderBase2D* renderer : componentsBelow<RenderBase2D>(root, RenderBase2D::_info.type, true))
            if (!ComponentManager::implements(renderer->type(), ParticleRendererBase::_info.type, true))
                renderer->setActive(on);
}

void BirdAnimator::showAllEffects(bool on)
{
    Node* root = directChild(owner(), "dynamicEffects");
    if (!root)
        return;
    for (Node* child : root->children())
        showEffects(child->name().c_str(), on, true, true);
}

void BirdAnimator::show(bool on)
{
    for (SpriteRenderer* sprite : componentsBelow<SpriteRenderer>(owner(), SpriteRenderer::_info.type, false))
        sprite->setVisible(on);
    // The animation is paused along with hiding the sprites and goes on when they are shown again.
    if (AnimationController* controller = m_controller)
        controller->setPause(!on);
}

void BirdAnimator::onShowContrail(void*)
{
    // This switches the contrail nodes, apart from the alpha that setContrailAlpha changes; a
    // contrail is seen only when its node is active and its alpha is above 0.
    for (ParticleSystem* system : {m_wingContrails[0].get(), m_wingContrails[1].get()})
        if (system) {
            system->owner()->setActive(true);
            system->reset();
        }
}

void BirdAnimator::onHideContrail(void*)
{
    for (ParticleSystem* system : {m_wingContrails[0].get(), m_wingContrails[1].get()})
        if (system)
            system->owner()->setActive(false);
}

void BirdAnimator::onStartBurning(void*)
{
    // The ice goes off first, so that both effects are not shown together.
    showEffects("iceEffect", false, true, true);
    showEffects("fireEffect", true, true, true);
    m_isBurning = true;
}

void BirdAnimator::onExitBurn(void*)
{
    showEffects("fireEffect", false, true, true);
    m_isBurning = false;
}

void BirdAnimator::onEnterDead(void*)
{
    auto* fixture = static_cast<Box2dFixture*>(
        owner()->getComponentByType(Box2dFixture::_info.type, false, FindSymbol("massDistributor")));
    if (fixture)
        fixture->overrideCollisionMask(1024, Override::Add);
}

void BirdAnimator::onExitIdleGround(void*)
{
    // Only a player's character asks for the zoom. The event is fetched without a node, unlike the
    // others here, so listeners need not know this bird.
    if (ComponentManager::getComponent(FindFixedSymbol("PlayableCharacter"), owner()->components()))
        the<EventManager>()->getEvent(Symbolize("enableSpeedZoom"))->emit(this);
}

// ---- Skins

std::vector<Component*> BirdAnimator::skinSprites() const
{
    std::vector<Component*> sprites;
    // Only parts directly below the owner are searched, each with all that hangs under it.
    // specialify and normalify share this list, so a prefix is taken off the same parts it was put
    // on.
    for (const char* part : skinnedParts)
        if (Node* child = directChild(owner(), part))
            child->getComponents(&sprites, SpriteRenderer::_info.type, false, true, true);
    return sprites;
}

void BirdAnimator::specialify(const char* prefix)
{
    if (!prefix)
        return;
    // Prefixes must not stack: changing from "ice_" to "gold_" first turns "ice_wing" back into
    // "wing", then into "gold_wing".
    if (!m_skinPrefix.empty())
        normalify();
    for (Component* c : skinSprites()) {
        auto* sprite = static_cast<SpriteRenderer*>(c);
        sprite->setTexture(Symbolize((prefix + std::string(sprite->texture().c_str())).c_str()));
    }
    // normalify needs the prefix to know how many characters to cut, and an empty one means that
    // no skin is on.
    m_skinPrefix = prefix;
}

void BirdAnimator::normalify()
{
    if (m_skinPrefix.empty())
        return;
    for (Component* c : skinSprites()) {
        auto* sprite = static_cast<SpriteRenderer*>(c);
        const std::string name = sprite->texture().c_str();
        // The cut goes by length and does not compare the text: a prefix of four characters turns
        // "ice_wing" into "wing". Shorter names are skipped, because substr throws when it starts
        // past the end.
        if (name.size() >= m_skinPrefix.size())
            sprite->setTexture(Symbolize(name.substr(m_skinPrefix.size()).c_str()));
    }
    m_skinPrefix.clear();
}

// ---- Updates

void BirdAnimator::update(UpdateStage::Enum stage)
{
    if (!owner())
        return;
    // Steering is the only work at this stage, and the return keeps the rest from running twice
    // per tick.
    if (stage == UpdateStage::TickControl) {
        steerBody();
        return;
    }
    flipFacing();
    // Reads whether the wing animators have stopped, so it comes before syncWingsToRagdolls, which
    // may stop them itself.
    endFlapPhases();
    syncWingsToRagdolls();
    fadeBodyContrail();
    scaleFire();
}

} // namespace KorrinGames
