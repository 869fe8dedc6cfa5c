/*
 * Lets a caught fish dive in zigzags and rise again once it is let go. "onFishGrabbed" takes the
 * brain to "zigZag", where searchOnce() picks points ahead and below and hands them to
 * FlyToPosition; a timer, contacts, "forceTurnAround" and too shallow targets switch the side.
 * Release leads to "accomplished", in which update() bends the pilot's direction upwards until the
 * Buoyancy properties let the brain return to "routine". The enter and exit events of these states
 * start and stop the parts involved, so the work depends on the brain's current state. With a
 * required sibling missing the component stays inert.
 */
#include "Tarnvale/creatures/DiveOnGrabbed.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/FishMovement.h"
#include "Tarnvale/creatures/SwimRandom.h"
#include "Tarnvale/creatures/WaterOrGrabber.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"

#include <box2d/b2_fixture.h>

#include <cmath>

namespace KorrinGames {

namespace {

constexpr float kDiveDirectionEpsilon = 1.1920929e-7f;
constexpr double kDivePi = 3.14159265358979323846;

} // namespace

void DiveOnGrabbed::declareProperties(KRN::ComponentProperties<DiveOnGrabbed>& p)
{
    using D = DiveOnGrabbed;
    p.field("horizontalDistanceRange", &D::horizontalDistanceRange, &Def::horizontalDistanceRange);
    p.field("interpolationFactor", &D::interpolationFactor, &Def::interpolationFactor, "step=0.001 min=0 max=1");
    p.field("turnAroundPause", &D::turnAroundPause, &Def::turnAroundPause);
    p.field("newTargetDistance", &D::newTargetDistance, &Def::newTargetDistance);
    p.field("lookDownAngle", &D::lookDownAngle, &Def::lookDownAngle, "step=1 min=0 max=90");
    p.field("zigZagSpeedFactor", &D::zigZagSpeedFactor, &Def::zigZagSpeedFactor, "step=0.33 min=0 max=100");
    p.field("groundBuffer", &D::groundBuffer, &Def::groundBuffer, "step=0.5 min=0 max=100");
    p.field("minDiveDepth", &D::minDiveDepth, &Def::minDiveDepth, "step=0.05 min=0 max=1");
}

void DiveOnGrabbed::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_side = 1;
        m_lastTurn = 0.0;
        m_depthReached = m_hasTarget = false;
        // Inert until Created has found all siblings; until then searches, turns and updates
        // return at once.
        m_inert = true;
        return;
    }
    if (!node)
        return;
    if (stage == KRN::InitStage::Created) {
        m_body = node->getComponent<KRN::Box2dBody>();
        m_pilot = node->getComponent<KRN::PilotBase>();
        m_movement = node->getComponent<FishMovement>();
        m_flight = node->getComponent<FlyToPosition>();
        m_pathfinder = node->getComponent<KRN::Pathfinder>();
        m_buoyancy = node->getComponent<Buoyancy>();
        m_brain = node->getComponent<CreatureBrain>();
        m_fixture = node->getComponent<KRN::Box2dFixture>();
        m_inert = !requireSiblings(this, {{KRN::handleOf(m_body.get()), "Box2dBody"},
                                          {KRN::handleOf(m_pilot.get()), "Pilot"},
                                          {KRN::handleOf(m_movement.get()), "FishMovement"},
                                          {KRN::handleOf(m_flight.get()), "FlyToPosition"},
                                          {KRN::handleOf(m_pathfinder.get()), "Pathfinder"},
                                          {KRN::handleOf(m_buoyancy.get()), "Buoyancy"},
                                          {KRN::handleOf(m_brain.get()), "CreatureBrain"},
                                          {KRN::handleOf(m_fixture.get()), "Box2dFixture"}});
        // Leaves before any state or transition is added, so the brain beside it keeps working
        // without the dive.
        if (m_inert)
            return;
        CreatureBrain* brain = m_brain.get();
        // Another component may have registered the state already; then that one is used.
        if (!brain->state("zigZag"))
            brain->registerState(new KRN::State("zigZag", true, node));
        KRN::State* zigZag = brain->state("zigZag");
        KRN::State* routine = brain->routineState();
        KRN::State* accomplished = brain->accomplishedState();
        // The same transition hangs on both states, so a fish caught again while it is still
        // rising dives again.
        auto* grabbed = new KRN::EventTransition(zigZag, node, "onFishGrabbed");
        routine->addTransition(grabbed);
        accomplished->addTransition(grabbed);
        zigZag->addTransition(new KRN::EventTransition(accomplished, node, "onFishReleased"));
        auto* back = new KRN::PropertyTransition(routine);
        back->addProperty("Buoyancy", "isInsideWater", true, node);
        back->addProperty("Buoyancy", "aboveMaxBuoyancyDepth", true, node);
        accomplished->addTransition(back);
    } else if (stage == KRN::InitStage::SceneLoaded && !m_inert) {
        m_turnTask = KRN::createTask<&DiveOnGrabbed::timedTurn>(this);
        CreatureBrain* brain = m_brain.get();
        KRN::Node* player = KRN::Node::find(KRN::Symbolize("thePlayer"));
        if (player && player->getComponent<KRN::PilotBase>()) {
            // A second way out of the dive: it reads the player's property, so the dive can end
            // without an "onFishReleased".
            auto* letGo = new KRN::PropertyTransition(brain->accomplishedState());
            letGo->addProperty("PilotBase", "isGrabbing", false, player);
            brain->state("zigZag")->addTransition(letGo);
        } else {
            KRN_LOG("DiveOnGrabbed on '%s': no \"thePlayer\" with a pilot; only \"onFishReleased\" ends a dive",
                    node->fullName().c_str());
        }
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onEnterAccomplished>(this, "enterAccomplished");
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onExitAccomplished>(this, "exitAccomplished");
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onEnterZigZag>(this, "enterZigZag");
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onExitZigZag>(this, "exitZigZag");
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onForceTurnAround>(this, "forceTurnAround");
        listenOnOwnNode<DiveOnGrabbed, &DiveOnGrabbed::onBeginContact>(this, "onBeginContact");
        // The "onBeginContact" listener above depends on the fixture sending that event.
        m_fixture->setUseBeginContactEvent(true);
    } else if (stage == KRN::InitStage::LevelStarted) {
        setActive(false);
        if (FlyToPosition* flight = m_flight.get())
            flight->setActive(false);
    }
}

void DiveOnGrabbed::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_turnTask, true);
    m_turnTask = KRN::PoolHandle();
    Super::deInit();
}

bool DiveOnGrabbed::inState(const char* name) const
{
    const CreatureBrain* brain = m_brain.get();
    return brain && brain->currentStateName() == KRN::Symbolize(name);
}

// Switching off goes straight through, but switching on is granted only in the three states named
// here. onEnterZigZag() therefore needs the brain to report one of them by the time the event
// arrives.
void DiveOnGrabbed::setActive(bool active)
{
    if (active)
        active = !m_inert && (inState("alarm") || inState("accomplished") || inState("zigZag"));
    Super::setActive(active);
}

// Maps r from 0 to 1 onto the distance range and lays that distance out along lookDownAngle, where
// 0 is level and 90 straight down. With a range of 4 to 8, r = 0.5 and 30 degrees, the distance is
// 6 and the point lies about 5.2 to the current side and 3 below the fish.
KRN::V2f DiveOnGrabbed::candidate(double r) const
{
    const double distance =
        double(horizontalDistanceRange.x) + (double(horizontalDistanceRange.y) - double(horizontalDistanceRange.x)) * r;
    const double angle = double(lookDownAngle) * kDivePi / 180.0;
    const KRN::V2f p = owner()->worldPosition();
    return KRN::V2f(float(p.x + m_side * distance * std::cos(angle)), float(p.y - distance * std::sin(angle)));
}

// Makes one attempt on the current side. Only HandedOver changes the target; with the other two
// results the fish keeps heading for the one it had.
DiveOnGrabbed::Search DiveOnGrabbed::searchOnce()
{
    KRN::V2f target = candidate(double(std::rand()) / 2147483647.0);
    const KRN::Pathfinder* pathfinder = m_pathfinder.get();
    const Buoyancy* buoyancy = m_buoyancy.get();
    const Water* water = buoyancy ? buoyancy->surfaceWater() : nullptr;
    const float surface = water ? water->surfaceLevel() : 0.0f;
    if (!pathfinder || !pathfinder->isReachable(target)) {
        // Without a grid no raise would ever reach.
        if (!pathfinder || !pathfinder->aStar())
            return Search::Unreachable;
        int raises = 0;
        do {
            if (raises >= MaxRaises)
                return Search::Unreachable;
            // Raised out of the water (past a wall that stands above it), the
            // target is too shallow: the dive turns to the other side.
            if (water && target.y > surface)
                return Search::TooShallow;
            target.y += groundBuffer;
            ++raises;
        } while (!pathfinder->isReachable(target));
        // One more step on top gives clearance from the ground. With groundBuffer 2, a target at
        // -10 that becomes reachable at -6 ends at -4.
        target.y += groundBuffer;
    }
    if (water && buoyancy) {
        const KRN::AxisAlignedBox2f& bounds = water->owner()->boundingBox();
        const float depth = bounds.max.y - bounds.min.y;
        // The limit by maxBuoyancyDepth holds throughout; the one by minDiveDepth, a fraction of
        // the water's height, joins in once the fish has been that deep. With the surface at 0, a
        // height of 20, minDiveDepth 0.25 and maxBuoyancyDepth 3, a target at -4 passes at first,
        // but is too shallow once the limit of -5 applies.
        if ((m_depthReached && target.y > surface - minDiveDepth * depth) ||
            target.y > surface - buoyancy->maxBuoyancyDepth)
            return Search::TooShallow;
    }
    m_target = target;
    m_hasTarget = true;
    if (FlyToPosition* flight = m_flight.get())
        flight->setTarget(target);
    return Search::HandedOver;
}

void DiveOnGrabbed::newTarget()
{
    if (m_inert)
        return;
    // Unreachable also returns here: no turn is made for it.
    if (searchOnce() != Search::TooShallow)
        return;
    // The forced turn, once per search: both sides too shallow keep the current target.
    the<KRN::TaskManager>()->cancel(m_turnTask, false);
    // The side stays switched even if the second search fails as well, so the next one starts from
    // there.
    m_side = -m_side;
    searchOnce();
    scheduleTurn();
}

void DiveOnGrabbed::scheduleTurn()
{
    // A lower bound of 0.3 or less means no timed turns; the side then changes through contacts,
    // "forceTurnAround" and shallow targets.
    if (turnAroundPause.x > 0.3f)
        the<KRN::TaskManager>()->addTask(swimRandomIn(turnAroundPause), m_turnTask, false, false);
}

void DiveOnGrabbed::turnAround(bool forced)
{
    if (m_inert)
        return;
    // Limits turns that come from contacts and "forceTurnAround", which can arrive in quick
    // succession. Forced turns neither wait for the pause nor restart it.
    if (!forced) {
        const double now = the<KRN::GameClock>()->gameTime();
        if (now - m_lastTurn < UnforcedTurnPause)
            return;
        m_lastTurn = now;
    }
    the<KRN::TaskManager>()->cancel(m_turnTask, false);
    m_side = -m_side;
    // May switch the side back: if the new side is too shallow, newTarget() turns once more and
    // searches on the old one.
    newTarget();
    scheduleTurn();
}

void DiveOnGrabbed::update(KRN::UpdateStage::Enum)
{
    if (m_inert)
        return;
    if (inState("zigZag")) {
        const Buoyancy* buoyancy = m_buoyancy.get();
        // Stays set until the next dive begins, so swimming up a little does not relax the depth
        // rule in searchOnce().
        if (!m_depthReached && buoyancy && buoyancy->currentDepthPercent() > minDiveDepth)
            m_depthReached = true;
        return;
    }
    KRN::PilotBase* pilot = m_pilot.get();
    if (!inState("accomplished") || !pilot)
        return;
    KRN::V2f d = pilot->enabled() ? pilot->direction() : KRN::V2f(0.0f, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero direction, as from a disabled pilot, is left as it is instead of being divided by
    // zero; the blend below then yields a purely upward one.
    if (length > 1e-6f)
        d /= length;
    const KRN::V2f gap = d - m_riseDirection;
    if (std::sqrt(gap.x * gap.x + gap.y * gap.y) > kDiveDirectionEpsilon)
        d = d * (1.0f - m_rate) + m_riseDirection * m_rate;
    pilot->setDirection(d);
}

void DiveOnGrabbed::onEnterZigZag(void*)
{
    const KRN::PilotBase* pilot = m_pilot.get();
    const float x = pilot && pilot->enabled() ? pilot->direction().x : 0.0f;
    // The dive starts towards the side the fish was heading for; no horizontal direction counts as
    // right.
    m_side = x < 0.0f ? -1 : 1;
    // Must be cleared before newTarget(), which would otherwise apply the depth rule of the
    // previous dive.
    m_depthReached = false;
    if (FlyToPosition* flight = m_flight.get()) {
        flight->setActive(true);
        flight->setSpeedFactor(zigZagSpeedFactor);
    }
    if (FishMovement* movement = m_movement.get())
        movement->setLiveFlipThreshold(DiveFlipThreshold);
    newTarget();
    scheduleTurn();
    setActive(true);
}

void DiveOnGrabbed::onExitZigZag(void*)
{
    if (FlyToPosition* flight = m_flight.get()) {
        flight->setActive(false);
        flight->resetSpeedFactor();
    }
    // A turn still waiting would otherwise set a new target after the dive. The component itself
    // stays active, as the rise in "accomplished" needs update().
    the<KRN::TaskManager>()->cancel(m_turnTask, false);
}

void DiveOnGrabbed::onEnterAccomplished(void*)
{
    m_rate = 2.0f * interpolationFactor;
    m_riseDirection = KRN::V2f(0.0f, 1.0f);
}

void DiveOnGrabbed::onExitAccomplished(void*)
{
    // The dive's threshold is kept through the rise and undone here. A fish caught again also
    // passes through this, so "exitAccomplished" has to come before "enterZigZag", which sets it
    // and the activity anew.
    if (FishMovement* movement = m_movement.get())
        movement->setLiveFlipThreshold(movement->savedFlipThreshold());
    setActive(false);
}

void DiveOnGrabbed::onForceTurnAround(void*)
{
    // Not forced despite the event's name, so the pause between turns applies.
    if (inState("zigZag"))
        turnAround(false);
}

void DiveOnGrabbed::onBeginContact(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    if (!contact || !inState("zigZag"))
        return;
    if (isWaterOrGrabber(contact->otherFixture ? contact->otherFixture->owner() : nullptr))
        return;
    // An area or trigger is no obstacle.
    if (contact->otherB2Fixture && contact->otherB2Fixture->IsSensor())
        return;
    // The record's normal points from the fish to the other side.
    const KRN::V2f n = contact->getNormal() * -1.0f;
    // After the negation n points from the obstacle to the fish, so a large y means ground below:
    // a new target is enough, and the side is kept unless it is too shallow.
    if (n.y > 0.6f) {
        newTarget();
        return;
    }
    const KRN::V2f scale = owner()->scale();
    const float f = scale.x < 0.0f || scale.y < 0.0f ? -1.0f : 1.0f;
    // A wall has n.y near 0 and turns the fish. For an unmirrored fish a slope with n.y between
    // 0.5 and 0.6 does nothing; with a negative scale the sign is swapped, so 0.55 becomes -0.55
    // and it turns.
    if (n.y * f < 0.5f)
        turnAround(false);
}

KRN_REGISTER_COMPONENT(DiveOnGrabbed)

} // namespace KorrinGames
