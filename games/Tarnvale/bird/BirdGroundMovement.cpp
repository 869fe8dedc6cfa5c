#include "Tarnvale/bird/BirdGroundMovement.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "math/Math.h"

#include <glm/geometric.hpp>

#include <string>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdGroundMovement)

void BirdGroundMovement::declareProperties(ComponentProperties<BirdGroundMovement>& p)
{
    p.field("walkSpeed", &BirdGroundMovement::m_walkSpeed, &Def::walkSpeed, " min=0 ");
    p.field("walkAcceleration", &BirdGroundMovement::m_walkAcceleration, &Def::walkAcceleration,
            " min=0 step=0.01 ");
    p.field("downwardForce", &BirdGroundMovement::m_downwardForce, &Def::downwardForce, " step=0.1 ");
    p.field("takeOffForce", &BirdGroundMovement::m_takeOffForce, &Def::takeOffForce, " min=0 step=0.1 ");
    p.field("postureFactor", &BirdGroundMovement::m_postureFactor, &Def::postureFactor, " step=1 ");
    p.field("postureVelocityFactor", &BirdGroundMovement::m_postureVelocityFactor, &Def::postureVelocityFactor,
            " step=0.1 ");
    p.field("airPostureTime", &BirdGroundMovement::m_airPostureTime, &Def::airPostureTime, " step=0.1 ");
    p.ro("takesBack", &BirdGroundMovement::takesBack);
    p.ro("landsStalledFlight", &BirdGroundMovement::landsStalledFlight);
}

void BirdGroundMovement::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_holder = PoolHandle();
        m_ride = BirdRide();
        m_takeOff = BirdTakeOff();
    } else if (stage == InitStage::Created) {
        listenOnOwnNode<BirdGroundMovement, &BirdGroundMovement::onHeld>(this, "heldByForce");
        listenOnOwnNode<BirdGroundMovement, &BirdGroundMovement::onLetGo>(this, "letGoByForce");
    }
}

void BirdGroundMovement::setActive(bool on)
{
    // Switched off, it no longer walks the rider back: its feet grip.
    if (!on)
        m_ride.letGo(owner() ? owner()->getComponent<Box2dBody>() : nullptr);
    Component::setActive(on);
}

void BirdGroundMovement::deInit()
{
    m_ride.letGo(owner() ? owner()->getComponent<Box2dBody>() : nullptr);
    Component::deInit();
}

void BirdGroundMovement::onHeld(void* holder) { m_holder = handleOf(static_cast<Component*>(holder)); }

void BirdGroundMovement::onLetGo(void* holder)
{
    if (handleOf(static_cast<Component*>(holder)) == m_holder)
        m_holder = PoolHandle();
}

void BirdGroundMovement::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (!node)
        return;
    const BirdStateMachine* machine = node->getComponent<BirdStateMachine>();
    Box2dBody* body = node->getComponent<Box2dBody>();
    const BirdCollision* probe = node->getComponent<BirdCollision>();
    if (!machine || !body || !probe) {
        if (!m_reportedCompanions) {
            m_reportedCompanions = true;
            std::string missing;
            for (auto [found, name] : {std::pair{bool(machine), "BirdStateMachine"}, {bool(body), "Box2dBody"},
                                       {bool(probe), "BirdCollision"}})
                if (!found)
                    missing += std::string(missing.empty() ? "" : ", ") + name;
            Notices::notify(WarnLevel::Warning, ("no " + missing + "; it does not walk").c_str(), this);
        }
        return;
    }
    // Held to the ground, or landed, the force could not lift it.
    if (resolveComponent<Component>(m_holder)) {
        m_wasLanded = false;
        m_landing = BirdLanding::Rule::None;
        m_ride.letGo(body);
        return;
    }
    static const FixedSymbol landedState = FixedSymbolize("landed");
    const bool landed = machine->currentStateName() == landedState;
    const unsigned tick = the<GameClock>()->tickCount();
    const bool entered = landed && !m_wasLanded;
    m_wasLanded = landed;
    // The rule the machine read at the last tick: the one that landed it.
    const BirdLanding::Rule landedBy = m_landing;
    m_landing = BirdLanding::Rule::None;
    // Zero while the pilot is disabled: the player's input disables it
    // whenever no steering key is held, so that is a let-go bird too.
    V2f d(0.0f, 0.0f);
    node->getPropertyValue("PilotBase", "direction", &d);
    if (landed)
        walk(*probe, *body, d, tick, entered, landedBy);
    else
        fly(*machine, *probe, *body, d, tick);
}

void BirdGroundMovement::fly(const BirdStateMachine& machine, const BirdCollision& probe, Box2dBody& body, V2f d,
                             unsigned tick)
{
    // Where it rested on a moving body before it flew is no place to walk
    // back to once it lands again.
    m_ride.letGo(&body);
    static const FixedSymbol flying = FixedSymbolize("fly"), fluttering = FixedSymbolize("flutter");
    const Symbol state = machine.currentStateName();
    if (state != flying && state != fluttering)
        m_takeOff.settle();
    if (active())
        m_landing = BirdLanding::judge(m_takeOff, machine, probe, body, d, tick, m_walkSpeed);
}

void BirdGroundMovement::walk(const BirdCollision& probe, Box2dBody& body, V2f d, unsigned tick, bool entered,
                              BirdLanding::Rule landedBy)
{
    // The ground it touches now: the probe's last hit may be 0.2 s old, from
    // the slope before a crest.
    BirdCollision::Footing ground;
    const bool touching = probe.footing(&ground);
    if (touching)
        m_ride.standOn(ground.body);
    if (entered)
        m_takeOff.land(landedBy == BirdLanding::Rule::TakeBack);
    m_takeOff.touch(touching, tick);
    // Off the ground for a moment, the part of its way that leads away from
    // the ground below is taken out, as a rider of the ground it stood on
    // sees it: a platform that drops or turns away carries it along, and a
    // body that passes below a still ledge it walked off does not.
    BirdWalk::Contact contact = touching ? BirdWalk::Contact::Touching : BirdWalk::Contact::None;
    const bool stood = !touching && m_ride.stoodOnPace(body.position(), &ground);
    BirdCollision::Footing below;
    if (!touching && probe.groundBelow(&below)) {
        contact = BirdWalk::Contact::Below;
        if (!stood) {
            ground.velocity = below.velocity;
            ground.body = below.body;
        }
        if (!probe.isPushingOffGround()) {
            const float away = glm::dot(body.velocity() - ground.velocity, below.normal);
            const float least = m_takeOff.leastAway();
            if (away > least)
                body.applyImpulseAtCenter((least - away) * below.normal, true);
        }
    }
    const float back = contact == BirdWalk::Contact::None ? 0.0f : m_ride.backPace(body, d, ground);
    // The weight of the bird and its rig, as the world pulls it.
    const V2f weight = body.modelMass() * body.gravityScale() * Box2dManager::gravity();
    const BirdWalk::Forces f =
        BirdWalk::forces(gait(), d, body.velocity(), weight, contact, ground, back, BirdTakeOff::lift(body, d));
    // Only off its place and not slipping: at its place the friction of its
    // feet is what keeps it at the body's pace.
    m_ride.stepFeet(body, contact == BirdWalk::Contact::Touching && !f.slipping, probe.groundInclination());
    if (f.takeOff != V2f(0.0f, 0.0f))
        m_takeOff.pushOff(tick, d, ground.normal);
    if (f.walk != V2f(0.0f, 0.0f) || f.takeOff != V2f(0.0f, 0.0f)) {
        body.applyForceAtCenter(f.walk, false);
        body.applyForceAtCenter(f.takeOff, false);
    }
    body.applyForceAtCenter(f.down, false);
    BirdWalk::stand(*owner(), body, posture(), d, ground.normal);
}

void BirdGroundMovement::keepGroundPosture()
{
    if (Box2dBody* body = owner() ? owner()->getComponent<Box2dBody>() : nullptr)
        BirdWalk::keepPosture(*body, posture(), 0.5f * Math<float>::PI);
}

} // namespace KorrinGames
