#include "Tarnvale/bird/BirdGroundMovement.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdFaces.h"
#include "Tarnvale/bird/BirdFacing.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/wind/Twister.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "math/Math.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    if (stage == InitStage::Allocated)
        m_twister = m_anchorOn = m_loosened = m_stoodOn = PoolHandle();
    else if (stage == InitStage::Created)
        listenOnOwnNode<BirdGroundMovement, &BirdGroundMovement::onWhirl>(this, "whirl");
}

void BirdGroundMovement::setActive(bool on)
{
    // Switched off, it no longer walks the rider back: its feet grip.
    if (!on)
        letGo();
    Component::setActive(on);
}

void BirdGroundMovement::deInit()
{
    letGo();
    Component::deInit();
}

void BirdGroundMovement::letGo()
{
    m_anchorOn = PoolHandle();
    if (Box2dBody* body = owner() ? owner()->getComponent<Box2dBody>() : nullptr)
        loosenFeet(*body, nullptr, 0.0f);
    m_loosened = PoolHandle();
}

const b2Body* BirdGroundMovement::bodyOf(PoolHandle handle)
{
    const Box2dBody* component = Box2dBody::getComponent(handle);
    return component ? component->body() : nullptr;
}

void BirdGroundMovement::onWhirl(void* twister) { m_twister = handleOf(static_cast<Twister*>(twister)); }

BirdGroundMovement::Forces BirdGroundMovement::forces(V2f d, V2f v, V2f weight, Contact contact,
                                                      const BirdCollision::Footing& ground, float back,
                                                      V2f lift) const
{
    const bool touching = contact == Contact::Touching;
    Forces f;
    f.down = V2f(0.0f, -m_downwardForce);
    const V2f n = ground.normal;
    const V2f ahead(n.y, -n.x);
    // Over the ground it touches, as a rider of a moving body sees it.
    const float way = glm::dot(v - ground.velocity, ahead);
    // Its friction alone lets it slide off any slope steeper than about 17
    // degrees, and walk up a steep one at half its pace: while it touches,
    // the pull of its weight and the press along the ground is held.
    const V2f load = weight + f.down;
    const float hold = touching ? -glm::dot(load, ahead) : 0.0f;
    const float length = glm::length(d);
    const float s = std::min(1.0f, length);
    const V2f u = s > 0.0f ? d / length : V2f(0.0f, 0.0f);
    const bool pushing = touching && BirdCollision::pushesOff(d, n);
    if (u.x != 0.0f) {
        // Up with a side walks at full speed (up a slope it does not take
        // off from); level and down it walks at its level part.
        const float pace = (u.y > 0.0f && !pushing ? 1.0f : std::fabs(u.x)) * s * (u.x < 0.0f ? -1.0f : 1.0f);
        f.walk = (m_walkAcceleration * (m_walkSpeed * pace - way) + hold) * ahead;
    } else if (contact != Contact::None) {
        // It stands: braked by no more than its weight would push it.
        const float cap = glm::length(load);
        f.walk = (hold + std::clamp(-m_walkAcceleration * (way - back), -cap, cap)) * ahead;
        // Further from the pace back than the body's own pace is: the
        // feet's friction, which holds the body's pace, brakes it too.
        f.slipping = std::fabs(way - back) > std::fabs(back) + AnchorSpeed;
    }
    const float lifted = glm::length(lift);
    if (pushing && lifted > 0.0f)
        f.takeOff = std::max(0.0f, glm::dot(lift / lifted, n)) * s * m_takeOffForce * n;
    return f;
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
    // Held to the ground, or landed, the whirl could not lift it.
    const Twister* twister = resolveComponent<Twister>(m_twister);
    if (twister && twister->holds(node)) {
        m_wasLanded = false;
        m_landing = Landing::None;
        letGo();
        return;
    }
    const bool landed = std::strcmp(machine->currentStateName().c_str(), "landed") == 0;
    const unsigned tick = the<GameClock>()->tickCount();
    const bool entered = landed && !m_wasLanded;
    m_wasLanded = landed;
    // The rule the machine read at the last tick: the one that landed it.
    const Landing landedBy = m_landing;
    m_landing = Landing::None;
    // Zero while the pilot is disabled: the player's input disables it
    // whenever no steering key is held, so that is a let-go bird too.
    V2f d(0.0f, 0.0f);
    node->getPropertyValue("PilotBase", "direction", &d);
    if (!landed) {
        // Where it rested on a moving body before it flew is no place to
        // walk back to once it lands again.
        letGo();
        // A flap, fold, grab, stun, swim or anything else the flight does
        // after the push-off settles it as a flight: nothing is taken back.
        const Symbol state = machine->currentStateName();
        if (std::strcmp(state.c_str(), "fly") != 0 && std::strcmp(state.c_str(), "flutter") != 0)
            m_pushOff.made = false;
        m_landing = landing(*machine, *probe, *body, d, tick);
        return;
    }
    // The ground it touches now: the probe's last hit may be 0.2 s old, from
    // the slope before a crest.
    BirdCollision::Footing ground;
    const bool touching = probe->footing(&ground);
    if (touching)
        m_stoodOn = handleOf(bodyComponent(const_cast<b2Body*>(ground.body)));
    // A take-off taken back: it hopped off, and returns to the ground at
    // once rather than falling back, until it touches it again.
    if (entered)
        m_returning = landedBy == Landing::TakeBack;
    if (touching || tick - m_pushOff.tick > 2 * TakeBackTicks)
        m_returning = false;
    // Off the ground for a moment, the part of its way that leads away from
    // the ground below is taken out, as a rider of the ground it stood on
    // sees it: a platform that drops or turns away carries it along, and a
    // body that passes below a still ledge it walked off does not.
    Contact contact = touching ? Contact::Touching : Contact::None;
    if (!touching && !m_stoodOn.isNull()) {
        // Its pace is still that of the ground it stood on (a ground since
        // gone stands still), not of whatever the probe finds below.
        const Box2dBody* stood = Box2dBody::getComponent(m_stoodOn);
        ground.body = stood ? stood->body() : nullptr;
        if (ground.body)
            ground.velocity = Box2dUtils::physicsToWorld(
                ground.body->GetLinearVelocityFromWorldPoint(Box2dUtils::worldToPhysics(body->position())));
    }
    BirdCollision::Footing below;
    if (!touching && probe->groundBelow(&below)) {
        contact = Contact::Below;
        if (m_stoodOn.isNull()) {
            ground.velocity = below.velocity;
            ground.body = below.body;
        }
        if (!probe->isPushingOffGround()) {
            const float away = glm::dot(body->velocity() - ground.velocity, below.normal);
            const float least = m_returning ? -ReturnSpeed : 0.0f;
            if (away > least)
                body->applyImpulseAtCenter((least - away) * below.normal, true);
        }
    }
    const float back = contact == Contact::None ? 0.0f : anchorPace(*body, d, ground);
    // The weight of the bird and its rig, as the world pulls it.
    const V2f weight = body->modelMass() * body->gravityScale() * Box2dManager::gravity();
    const Forces f = forces(d, body->velocity(), weight, contact, ground, back, alongWalls(*body, d));
    // Only off its place and not slipping: at its place the friction of its
    // feet is what keeps it at the body's pace.
    const bool walkedBack = contact == Contact::Touching && !f.slipping && m_offPlace > AnchorSlack;
    loosenFeet(*body, walkedBack ? bodyOf(m_anchorOn) : nullptr, probe->groundInclination());
    if (f.takeOff != V2f(0.0f, 0.0f))
        m_pushOff = PushOff{true, tick, d, ground.normal};
    if (f.walk != V2f(0.0f, 0.0f) || f.takeOff != V2f(0.0f, 0.0f)) {
        body->applyForceAtCenter(f.walk, false);
        body->applyForceAtCenter(f.takeOff, false);
    }
    body->applyForceAtCenter(f.down, false);
    standOnGround(*body, d, ground.normal);
}

float BirdGroundMovement::anchorPace(const Box2dBody& body, V2f d, const BirdCollision::Footing& ground)
{
    // Its friction-like stand alone lets a rider slip at each sharp turn of
    // a platform, a little more one way than the other lap after lap.
    const b2Body* under = ground.body;
    m_offPlace = 0.0f;
    if (d.x != 0.0f || !under || under->GetType() == b2_staticBody) {
        m_anchorOn = PoolHandle();
        return 0.0f;
    }
    const V2f ahead(ground.normal.y, -ground.normal.x);
    const V2f at = body.position();
    if (under != bodyOf(m_anchorOn)) {
        m_anchorOn = PoolHandle();
        if (std::fabs(glm::dot(body.velocity() - ground.velocity, ahead)) < AnchorSpeed) {
            m_anchorOn = handleOf(bodyComponent(const_cast<b2Body*>(under)));
            m_anchor = Box2dUtils::physicsToWorld(under->GetLocalPoint(Box2dUtils::worldToPhysics(at)));
        }
        return 0.0f;
    }
    const V2f held = Box2dUtils::physicsToWorld(under->GetWorldPoint(Box2dUtils::worldToPhysics(m_anchor)));
    if (glm::length(held - at) > AnchorReach) {
        m_anchor = Box2dUtils::physicsToWorld(under->GetLocalPoint(Box2dUtils::worldToPhysics(at)));
        return 0.0f;
    }
    m_offPlace = glm::length(held - at);
    return AnchorRate * glm::dot(held - at, ahead);
}

void BirdGroundMovement::loosenFeet(Box2dBody& body, const b2Body* on, float inclination)
{
    // Walked back to its place, the rider steps: the friction of its feet
    // would hold it to the body's own pace and keep it where a slip left
    // it, stronger than the walk back. Slipping, its feet grip.
    // Bodies of a world since shut down have no contacts left to mend.
    const bool sameWorld = Box2dManager::world() && m_loosenedWorld == Box2dManager::worldSerial();
    const b2Body* loosened = sameWorld ? bodyOf(m_loosened) : nullptr;
    if (!on && !loosened) {
        m_loosened = PoolHandle();
        return;
    }
    for (b2ContactEdge* edge = body.body() ? body.body()->GetContactList() : nullptr; edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (edge->other == on) {
            // Only a touching contact has a normal to judge; sensors hold
            // nothing.
            if (!contact->IsTouching() || contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
                continue;
            // Walls and ceilings are the flight's.
            b2WorldManifold manifold;
            contact->GetWorldManifold(&manifold);
            // Box2D's normal points from fixture A to fixture B.
            const float up =
                contact->GetFixtureB()->GetBody() == body.body() ? manifold.normal.y : -manifold.normal.y;
            if (up > inclination)
                contact->SetFriction(0.0f);
        } else if (edge->other == loosened) {
            // All of them, though the body has turned since: the flight sets
            // the walls it guides along again at each step.
            contact->ResetFriction();
        }
    }
    m_loosened = on ? handleOf(bodyComponent(const_cast<b2Body*>(on))) : PoolHandle();
    m_loosenedWorld = Box2dManager::worldSerial();
}

V2f BirdGroundMovement::alongWalls(const Box2dBody& body, V2f d) const
{
    if (!body.body() || d == V2f(0.0f, 0.0f))
        return d;
    BirdFaces::Face near[BirdFaces::MaxFaces];
    V2f faces[BirdFaces::MaxFaces];
    const int count = BirdFaces::collect(body.body(), BirdFaces::TakeOffReach, near);
    for (int i = 0; i < count; ++i)
        faces[i] = near[i].normal;
    V2f along = d;
    BirdFlyingMovement::guideAlong(faces, count, glm::length(d), along);
    return along;
}

void BirdGroundMovement::standOnGround(Box2dBody& body, V2f d, V2f n)
{
    // Level with the ground, facing the way it walks: a turn mirrors the rig
    // and turns the heading round at once, as a bird turns on its feet
    // (rolling over would tip it through the vertical).
    Node* node = owner();
    AnimationController* controller = node->getComponent<AnimationController>();
    // A flip begun in the air ends where it stands: the bird faces as its rig
    // is mirrored now, and a turn on the ground is made at once.
    if (controller && controller->flipTarget() != 0.0f)
        controller->finishSmoothFlip();
    const bool facingLeft = BirdFacing::facesLeft(*node);
    if (controller && std::fabs(d.x) > TurnThreshold && (d.x < 0.0f) != facingLeft) {
        // At once, with the heading: a smooth flip would show it upside down meanwhile.
        const float upright = BirdFacing::uprightAngle(*node);
        controller->setFlip(d.x < 0.0f);
        body.setAngle(Math<float>::UnwrapRadian(body.angle() + BirdFacing::uprightAngle(*node) - upright));
    }
    keepPosture(body, standingAngle(n));
}

BirdGroundMovement::Landing BirdGroundMovement::landing(const BirdStateMachine& machine,
                                                        const BirdCollision& probe, const Box2dBody& body, V2f d,
                                                        unsigned tick) const
{
    if (!active() || d == V2f(0.0f, 0.0f) || !machine.isInState(Symbolize("activeFlight")))
        return Landing::None;
    BirdCollision::Footing ground;
    if (pushedOffLately(tick)) {
        // Only a side key the push-off lacked turns it into a walk, and
        // not the side that leads down and off the ground: Up, then the
        // side the ground rises to; with the ground below to return to and
        // no take-off from it as the machine judges it, or it would leave
        // again at once. A flap, fold or grab pressed with the side comes
        // in the same frame and wins: the machine tries this rule last.
        if (d.y > 0.0f && addsSide(d) && !BirdCollision::pushesOff(d, m_pushOff.normal) &&
            probe.groundBelow(&ground) && !BirdCollision::pushesOff(d, probe.groundNormal()))
            return Landing::TakeBack;
        // Still steered off the ground it left: a take-off under way.
        if (BirdCollision::pushesOff(d, m_pushOff.normal))
            return Landing::None;
    }
    // A flap asked for is given before the ground takes the bird.
    if (!std::strcmp(machine.currentStateName().c_str(), "buildupFlap"))
        return Landing::None;
    // On ground it touches, slower over it than a walk, or pushing into it
    // (a flap into a steep face): walking it carries the bird on.
    if (probe.footing(&ground) && !BirdCollision::pushesOff(d, ground.normal) &&
        (glm::length(body.velocity() - ground.velocity) <= m_walkSpeed || probe.pushesInto(d, ground.normal)))
        return Landing::StalledFlight;
    return Landing::None;
}

bool BirdGroundMovement::addsSide(V2f d) const
{
    const V2f before = m_pushOff.direction;
    return d.x != 0.0f && (before.x == 0.0f || (d.x > 0.0f) != (before.x > 0.0f));
}

float BirdGroundMovement::standingAngle(V2f n) const
{
    const float level = std::atan2(-n.x, n.y);
    return owner() ? level + BirdFacing::uprightAngle(*owner()) : level;
}

void BirdGroundMovement::keepGroundPosture()
{
    if (Box2dBody* body = owner() ? owner()->getComponent<Box2dBody>() : nullptr)
        keepPosture(*body, 0.5f * Math<float>::PI);
}

void BirdGroundMovement::keepPosture(Box2dBody& body, float target)
{
    const b2Body* b = body.body();
    if (!b)
        return;
    const float angle = Math<float>::UnwrapRadian(target - b->GetAngle());
    body.applyTorque((angle - b->GetAngularVelocity() * m_postureVelocityFactor) * m_postureFactor, false);
}

} // namespace KorrinGames
