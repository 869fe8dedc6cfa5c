#include "Tarnvale/bird/BirdRide.h"

#include "Tarnvale/bird/BirdFaces.h"
#include "Tarnvale/bird/BirdWalk.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;

namespace KorrinGames {

const b2Body* BirdRide::bodyOf(PoolHandle handle)
{
    const Box2dBody* component = Box2dBody::getComponent(handle);
    return component ? component->body() : nullptr;
}

void BirdRide::standOn(const b2Body* ground) { m_stoodOn = handleOf(bodyComponent(const_cast<b2Body*>(ground))); }

bool BirdRide::stoodOnPace(V2f at, BirdCollision::Footing* ground) const
{
    if (m_stoodOn.isNull())
        return false;
    ground->body = bodyOf(m_stoodOn);
    if (ground->body)
        ground->velocity = Box2dUtils::physicsToWorld(
            ground->body->GetLinearVelocityFromWorldPoint(Box2dUtils::worldToPhysics(at)));
    return true;
}

float BirdRide::backPace(const Box2dBody& body, V2f d, const BirdCollision::Footing& ground)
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
        if (std::fabs(glm::dot(body.velocity() - ground.velocity, ahead)) < BirdWalk::RestSpeed) {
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

void BirdRide::stepFeet(Box2dBody& body, bool walkingBack, float inclination)
{
    loosenFeet(body, walkingBack && offPlace() ? bodyOf(m_anchorOn) : nullptr, inclination);
}

void BirdRide::letGo(Box2dBody* body)
{
    m_anchorOn = PoolHandle();
    if (body)
        loosenFeet(*body, nullptr, 0.0f);
    m_loosened = PoolHandle();
}

void BirdRide::loosenFeet(Box2dBody& body, const b2Body* on, float inclination)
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
    // Only a touching contact has a normal to judge; sensors hold nothing.
    // How far the contact's normal rises (from the other body out), or
    // nothing to judge.
    auto rises = [&body](b2Contact* contact, float* up) {
        if (!contact->IsTouching() || contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
            return false;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // Box2D's normal points from fixture A to fixture B.
        *up = contact->GetFixtureB()->GetBody() == body.body() ? manifold.normal.y : -manifold.normal.y;
        return true;
    };
    float up = 0.0f;
    auto ground = [&](b2Contact* contact) { return rises(contact, &up) && up > inclination; };
    // Walls and ceilings are the flight's: their friction is its alone.
    auto wall = [&](b2Contact* contact) { return rises(contact, &up) && up <= BirdFaces::WallNormalMaxY; };
    for (b2ContactEdge* edge = body.body() ? body.body()->GetContactList() : nullptr; edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (edge->other == on) {
            if (ground(contact))
                contact->SetFriction(0.0f);
        } else if (edge->other == loosened && !wall(contact)) {
            // All but the walls, though the body has turned since: one let
            // go that no longer touches would meet the ground slippery.
            contact->ResetFriction();
        }
    }
    m_loosened = on ? handleOf(bodyComponent(const_cast<b2Body*>(on))) : PoolHandle();
    m_loosenedWorld = Box2dManager::worldSerial();
}

} // namespace KorrinGames
