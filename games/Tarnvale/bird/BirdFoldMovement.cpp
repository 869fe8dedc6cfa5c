/*
 * Swaps the bird between flying and folded movement on node events, and on an update turns the
 * body's velocity into a posture target and a force. The enter and exit handlers funnel into
 * switchOn and switchOff, which hand control over between this component and the flying movement.
 * Switching on has to pass the checks in setActive, which depend on the handles that init collects
 * over two stages. While it runs, update feeds one velocity sample to both postureTarget and
 * force, and force picks its formula by the state machine's current state.
 */
#include "Tarnvale/bird/BirdFoldMovement.h"

#include "Tarnvale/DirectionAngle.h"
#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/MissingCompanions.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "gameflow/GameStateManager.h"
#include "math/Math.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstring>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdFoldMovement)

namespace {

// Casts the payload unchecked, so pass only a pointer to a State or null. Null and an unresolved
// name both give false.
bool foldStateNamed(const void* state, const char* name)
{
    const auto* s = static_cast<const KRN::State*>(state);
    const KRN::Symbol symbol = KRN::FindSymbol(name);
    return s && !symbol.empty() && s->name() == symbol;
}

bool foldInChaseLevel()
{
    // The existence test comes first so that instance() is not asked for without a manager; strcmp
    // gives 0 on equality, hence the negation.
    return Singleton<GameStateManager>::exists() &&
           !std::strcmp(Singleton<GameStateManager>::instance()->currentLevelKind().c_str(), "Chase");
}

} // namespace

void BirdFoldMovement::declareProperties(ComponentProperties<BirdFoldMovement>& p)
{
    using Self = BirdFoldMovement;
    p.field("postureFactor", &Self::m_postureFactor, &Def::postureFactor, "step=1.0");
    p.field("horizontalSlowDownFactor", &Self::m_horizontalSlowDownFactor, &Def::horizontalSlowDownFactor,
            "step=0.1 min=0");
    // The setter writes the saved and the current value together, so a value set here also
    // discards a running override.
    p.accessor("downwardForce", &Self::downwardForce, &Self::setSavedDownwardForce, &Def::downwardForce,
               "step=0.1 min=0");
    p.accessor("maxSpeed", &Self::maxSpeed, &Self::setSavedMaxSpeed, &Def::maxSpeed, "step=1.0 min=0");
    p.field("maxSideSpeed", &Self::m_maxSideSpeed, &Def::maxSideSpeed, "step=0.1 min=0");
    p.field("skyDiveDownwardForce", &Self::m_skyDiveDownwardForce, &Def::skyDiveDownwardForce, "step=0.1 min=0");
    p.field("skyDiveMaxSpeed", &Self::m_skyDiveMaxSpeed, &Def::skyDiveMaxSpeed, "step=1.0 min=0");
    p.field("skyDiveMaxSideSpeed", &Self::m_skyDiveMaxSideSpeed, &Def::skyDiveMaxSideSpeed, "step=0.1 min=0");
    p.field("skyDiveWindInfluence", &Self::m_skyDiveWindInfluence, &Def::skyDiveWindInfluence, "step=0.1 min=0");
    p.field("isAboveClouds", &Self::m_isAboveClouds, &Def::isAboveClouds);
    // The current values alone, and the saved ones back.
    p.wo("overrideDownwardForce", &Self::setDownwardForce, "visible=false").unsaved();
    p.wo("overrideMaxSpeed", &Self::setMaxSpeed, "visible=false").unsaved();
    p.callback("resetDownwardForce", &Self::resetDownwardForce).unsaved();
    p.callback("resetMaxSpeed", &Self::resetMaxSpeed).unsaved();
}

// ---- Companions

Pilot* BirdFoldMovement::pilot() const { return Pilot::getComponent(m_pilot); }
PhysicsAnimator* BirdFoldMovement::animator() const { return PhysicsAnimator::getComponent(m_animator); }
Box2dBody* BirdFoldMovement::body() const { return Box2dBody::getComponent(m_body); }
BirdStateMachine* BirdFoldMovement::machine() const { return BirdStateMachine::getComponent(m_machine); }
Component* BirdFoldMovement::flyingMovement() const
{
    return owner() ? owner()->getComponent<BirdFlyingMovement>() : nullptr;
}

bool BirdFoldMovement::companionsComplete()
{
    return companionsPresent({{bool(pilot()), "Pilot"},
                              {bool(animator()), "PhysicsAnimator"},
                              {bool(body()), "Box2dBody"},
                              {bool(machine()), "BirdStateMachine"},
                              {bool(flyingMovement()), "BirdFlyingMovement"}},
                             m_reportedCompanions, "it does not fold", this);
}

// ---- Lifecycle

void BirdFoldMovement::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_pilot = m_animator = m_body = m_machine = PoolHandle();
        // Clearing m_companionsChecked makes setActive(true) refuse until SceneLoaded sets it
        // again.
        m_reportedCompanions = m_companionsChecked = false;
    } else if (stage == InitStage::Created && owner()) {
        m_pilot = handleOf(owner()->getComponent<Pilot>());
        m_animator = handleOf(owner()->getComponent<PhysicsAnimator>());
        EventManager* events = the<EventManager>();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            Event* e = events->getEvent(Symbolize(name));
            e->connectMethod<BirdFoldMovement, &BirdFoldMovement::onSync>(this);
            // Removed before it is added, so running this stage again does not leave a second
            // subscription.
            events->removeSubscriber(this, e);
            events->addSubscriber(this, e);
        }
    } else if (stage == InitStage::SceneLoaded && owner()) {
        listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::enterNosedive>(this, "enterNosedive");
        listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::exitNosedive>(this, "exitNosedive");
        listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::enterSkydive>(this, "enterSkydive");
        listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::exitSkydive>(this, "exitSkydive");
        listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::onDeath>(this, "enterDead");
        if (foldInChaseLevel()) {
            listenOnOwnNode<BirdFoldMovement, &BirdFoldMovement::onDeath>(this, "onOffscreenDeath");
            EventManager* events = the<EventManager>();
            // Unlike the handlers above, this one listens to the event manager's event, not to one
            // of the bird's own node.
            Event* e = events->getEvent(Symbolize("onSuddenDeath"));
            e->connectMethod<BirdFoldMovement, &BirdFoldMovement::onDeath>(this);
            events->removeSubscriber(this, e);
            events->addSubscriber(this, e);
        }
        m_body = handleOf(owner()->getComponent<Box2dBody>());
        m_machine = handleOf(owner()->getComponent<BirdStateMachine>());
        // Set before the check and whatever its result: it records that the lookups are done, not
        // that they succeeded.
        m_companionsChecked = true;
        companionsComplete();
        setActive(false);
    }
}

void BirdFoldMovement::setActive(bool active)
{
    // Switching off skips the checks below, so a missing companion cannot keep the movement
    // running.
    if (!active) {
        Super::setActive(false);
        return;
    }
    const Pilot* p = pilot();
    // Above the clouds a missing pilot gets past this test, but companionsComplete then refuses.
    if (!(p && p->isFolding()) && !m_isAboveClouds)
        return;
    // Before the scene has loaded the companions are not all looked up yet.
    if (!m_companionsChecked || !companionsComplete())
        return;
    Super::setActive(true);
}

// ---- Handlers

void BirdFoldMovement::switchOn()
{
    setActive(true);
    if (Component* flight = flyingMovement())
        flight->setActive(false);
    if (PhysicsAnimator* a = animator()) {
        a->setRemoteControlled(true, true);
        a->setMirrorAngles(false);
    }
}

void BirdFoldMovement::switchOff()
{
    setActive(false);
    if (Component* flight = flyingMovement())
        flight->setActive(true);
    if (owner())
        if (auto* first = owner()->getComponent<NodeAnimator>())
            first->setRemoteControlled(true, false);
}

void BirdFoldMovement::enterNosedive(void*) { switchOn(); }

void BirdFoldMovement::exitNosedive(void*) { switchOff(); }

// Pairs with exitSkydive: on the way skydive, "skygrab", skydive neither handler switches, so the
// flying movement stays off throughout. Change the two together. A null previous state switches
// nothing either.
void BirdFoldMovement::enterSkydive(void* previous)
{
    // Back from the grab in the sky the fold movement is still running.
    if (!previous || foldStateNamed(previous, "skygrab"))
        return;
    switchOn();
}

void BirdFoldMovement::exitSkydive(void* next)
{
    // A null next state does not match, so it counts as a real exit.
    if (foldStateNamed(next, "skygrab"))
        return;
    switchOff();
}

// Does not stop a running movement; it only means that the next switch-on needs a folding pilot.
void BirdFoldMovement::onDeath(void*) { m_isAboveClouds = false; }

void BirdFoldMovement::onSync(void*)
{
    // Drops a run-time override of either value at both save events.
    m_downwardForce = m_savedDownwardForce;
    m_maxSpeed = m_savedMaxSpeed;
}

// ---- Per tick

float BirdFoldMovement::postureTarget(V2f v, float b) const
{
    const float speed = glm::length(v);
    // A bird at rest counts as heading straight down.
    const V2f d = speed > 0.0f ? v / speed : V2f(0.0f, -1.0f);
    const float a = signedDirectionAngle(d);
    // The factor multiplies the angle error, so the target lies far past the heading: with factor
    // 100, b = 1.0 and a = 1.1 it is 1.0 + 100 * 0.1 = 11. A factor of 1 would aim at the heading
    // itself.
    return b + m_postureFactor * Math<float>::UnwrapRadian(a - b);
}

V2f BirdFoldMovement::force(V2f v) const
{
    const Pilot* steering = pilot();
    // A missing or disabled pilot steers straight, with 0 sideways.
    const float p = steering && steering->enabled() ? steering->direction().x : 0.0f;
    const V2f g = Box2dManager::gravity();
    const BirdStateMachine* m = machine();
    static const FixedSymbol nosediveState = FixedSymbolize("nosedive");
    const bool nosedive = m && m->currentStateName() == nosediveState;
    // Any state other than "nosedive" lands here, as does a missing state machine.
    if (!nosedive) {
        V2f f(m_skyDiveMaxSideSpeed * p, g.y * m_skyDiveDownwardForce);
        // A steep brake, not a clamp: at v.y = -132 with a limit of 130 it adds -100 * (-132 +
        // 130) = 200 upwards. Only falling speed is limited; sideways and rising speed are not.
        if (v.y < -m_skyDiveMaxSpeed)
            f.y += -100.0f * (v.y + m_skyDiveMaxSpeed);
        // The wind's push, as its carrier last gave it.
        V2f wind(0.0f, 0.0f);
        if (owner() && owner()->getPropertyValue("CarriedByWind", "appliedForce", &wind) && wind != V2f(0.0f, 0.0f))
            f += m_skyDiveWindInfluence * wind;
        return f;
    }
    // Serves mainly as a direction, since its length is replaced below. Sideways speed counts
    // against itself: with no steering, v.x = 10 and a factor of 0.2 give x = -2.
    const V2f target(m_maxSideSpeed * p - m_horizontalSlowDownFactor * v.x, g.y * m_downwardForce);
    const float L = glm::length(target);
    float k = 1.0f;
    // Guards the division. With a maximum of 0, u comes out as zero or a tiny target, and the
    // result simply brakes the bird.
    if (m_maxSpeed != 0.0f) {
        const float r = std::max(0.0f, L / m_maxSpeed);
        // The shorter the target, the faster the wanted speed, from nearly twice the maximum down
        // to the maximum. With 60, a target of length 12 gives r = 0.2, k = 1.8 and a speed of
        // 108; from length 60 upwards it stays 60.
        k = r > 1.0f ? 1.0f : 2.0f - r;
    }
    const V2f u = L > 1e-6f ? target / L * k * m_maxSpeed : target;
    // The velocity error is the force, so it fades to zero as the bird reaches u.
    return u - v;
}

void BirdFoldMovement::update(UpdateStage::Enum)
{
    Box2dBody* b = body();
    // Both the component and the physics body inside it must exist before velocity and angle are
    // read.
    if (!b || !b->body() || !machine())
        return;
    const V2f v = b->velocity();
    // Without an animator only the posture is skipped; the force still applies.
    if (PhysicsAnimator* a = animator())
        a->snapshotKeyframe().target = postureTarget(v, b->angle());
    b->applyForceAtCenter(force(v), true);
}

} // namespace KorrinGames
