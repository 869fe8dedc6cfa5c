#include "Tarnvale/bird/BirdCollision.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Water.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/SoftCollision.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdCollision)

void BirdCollision::declareProperties(ComponentProperties<BirdCollision>& p)
{
    p.field("groundCollisionDistance", &BirdCollision::m_groundCollisionDistance, &Def::groundCollisionDistance);
    p.field("groundInclination", &BirdCollision::m_groundInclination, &Def::groundInclination);
    p.field("hardHeadedAngle", &BirdCollision::m_hardHeadedAngle, &Def::hardHeadedAngle);
    p.field("maxGroundVelocity", &BirdCollision::m_maxGroundVelocity, &Def::maxGroundVelocity);
    p.ro("hasGroundCollision", &BirdCollision::hasGroundCollision);
    p.ro("groundCollisionNormal", &BirdCollision::groundCollisionNormal);
    p.ro("isHardHeaded", &BirdCollision::isHardHeaded);
    p.ro("isFlyingTowardsGround", &BirdCollision::isFlyingTowardsGround);
    p.ro("isPushingOffGround", &BirdCollision::isPushingOffGround);
    p.ro("isStandingOnGround", &BirdCollision::isStandingOnGround);
    p.setUpdateDelay(UpdateStage::TickPostPhysics, ProbeDelay);
}

void BirdCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_nearest = Nearest();
        m_casting = nullptr;
        m_hasGroundCollision = false;
        m_groundCollisionNormal = m_lastHitNormal = V2f(0.0f, 0.0f);
        m_probeCount = 0;
        m_body = m_pilot = PoolHandle();
    } else if (stage == InitStage::Created && owner()) {
        m_body = handleOf(owner()->getComponent<Box2dBody>());
        m_pilot = handleOf(owner()->getComponent<Pilot>());
    }
}

void BirdCollision::update(UpdateStage::Enum) { probe(); }

void BirdCollision::probe()
{
    const Box2dBody* body = Box2dBody::getComponent(m_body);
    if (!owner() || !body || !body->body() || !Box2dManager::world())
        return;
    ++m_probeCount;
    // The probe's rays report through this component.
    Cast cast(*this);
    m_casting = &cast;
    castDown(cast, *this);
    m_casting = nullptr;
    m_nearest = cast.nearest;
    if (m_nearest.distance < Nearest().distance && !m_nearest.water)
        m_lastHitNormal = m_nearest.normal;
    m_hasGroundCollision = m_nearest.reach > m_nearest.distance && m_nearest.ground;
    if (m_hasGroundCollision)
        m_groundCollisionNormal = m_nearest.normal;
}

void BirdCollision::castDown(Cast& cast, b2RayCastCallback& through) const
{
    b2World* world = Box2dManager::world();
    if (!owner() || !world)
        return;
    const V2f middle = owner()->worldPosition();
    const float scale = Box2dManager::PHYSICS_SCALE;
    const bool walks = walking();
    // Below a walking bird the drop is counted from its feet: off an edge
    // onto ground a little less than the reach below them, it walks on.
    const float reach = m_groundCollisionDistance + (walks ? extent().below : 0.0f);
    auto castFrom = [&](V2f from) {
        cast.nearest = Nearest();
        cast.nearest.from = from;
        cast.nearest.reach = reach;
        const V2f to = from - V2f(0.0f, reach);
        const b2Vec2 a(from.x * scale, from.y * scale), b(to.x * scale, to.y * scale);
        if (b2DistanceSquared(a, b) > 0.0f)
            world->RayCast(&through, a, b);
        return cast.nearest;
    };
    cast.pastSteep = walks;
    const Nearest below = castFrom(middle);
    if (reach > below.distance || !walks)
        return;
    // Nothing to stand on right below the middle, a walking bird may still
    // be over ground at either side: off an edge, one whose middle has
    // passed it lands on what lies below its other half. (A bird in the air
    // keeps to its middle: wedged on an edge it cannot stand on, it would
    // count as over ground and neither walk nor fly.)
    const float half = extent().side;
    if (!(half > 0.0f))
        return;
    Nearest nearest = below;
    for (const float side : {-half, half}) {
        const Nearest aside = castFrom(middle + V2f(side, 0.0f));
        if (aside.distance < nearest.distance)
            nearest = aside;
    }
    cast.nearest = nearest;
}

bool BirdCollision::walking() const
{
    const BirdStateMachine* machine = owner() ? owner()->getComponent<BirdStateMachine>() : nullptr;
    const Symbol landed = FindSymbol("landed");
    return machine && !landed.empty() && machine->isInState(landed);
}

BirdCollision::Extent BirdCollision::extent() const
{
    const Box2dBody* own = Box2dBody::getComponent(m_body);
    const b2Body* body = own ? own->body() : nullptr;
    if (!body)
        return {};
    const b2Vec2 at = body->GetPosition();
    Extent e;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (!solid(f))
            continue;
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
            e.side = std::max({e.side, box.upperBound.x - at.x, at.x - box.lowerBound.x});
            e.below = std::max(e.below, at.y - box.lowerBound.y);
        }
    }
    e.side *= Box2dManager::INV_PHYSICS_SCALE;
    e.below *= Box2dManager::INV_PHYSICS_SCALE;
    return e;
}

bool BirdCollision::solid(const b2Fixture* own)
{
    return !own->IsSensor() && (own->GetFilterData().maskBits & GroundCategories);
}

float BirdCollision::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    return m_casting ? m_casting->ReportFixture(fixture, point, normal, fraction) : -1.0f;
}

float BirdCollision::Cast::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                                         float fraction)
{
    return self.report(nearest, pastSteep, fixture, point, normal, fraction);
}

float BirdCollision::report(Nearest& nearest, bool pastSteep, b2Fixture* fixture, const b2Vec2& point,
                            const b2Vec2& normal, float fraction) const
{
    // For a walking bird a face too steep to stand on (the end of a slab, a
    // wall below a ledge) hides nothing beyond it, nor does water: walked
    // off the edge or into the water, it lands on the ground there. Below a
    // bird in the air such a face, or a water's surface, is what it meets,
    // and no ground: a hill does not stand on the floor it hides, and a
    // bird over a shallow pool falls into the water, not onto its bottom.
    const bool water = isWater(fixture), counts = !water && countsAsGround(fixture);
    const bool ground = counts && normal.y > m_groundInclination;
    if (!ground && (pastSteep || !(counts || water)))
        return -1.0f;
    const float distance = glm::length(Box2dUtils::physicsToWorld(point) - nearest.from);
    if (!(distance < nearest.distance))
        return -1.0f;
    nearest.distance = distance;
    nearest.normal = V2f(normal.x, normal.y);
    nearest.velocity = Box2dUtils::physicsToWorld(fixture->GetBody()->GetLinearVelocityFromWorldPoint(point));
    nearest.body = fixture->GetBody();
    nearest.ground = ground;
    nearest.water = water;
    return fraction;
}

bool BirdCollision::isWater(b2Fixture* fixture)
{
    if (fixture->GetFilterData().categoryBits & WaterCategory)
        return true;
    // A water volume's own fixture is water, whatever its category.
    const Box2dFixture* component = fixtureComponent(fixture);
    const Node* hit = component ? component->owner() : nullptr;
    return hit && hit->getComponentByType(Water::_info.type, false);
}

bool BirdCollision::countsAsGround(b2Fixture* fixture) const
{
    const b2Filter& filter = fixture->GetFilterData();
    if (!(filter.categoryBits & GroundCategories) || isWater(fixture))
        return false;
    const Box2dFixture* component = fixtureComponent(fixture);
    const Node* hit = component ? component->owner() : nullptr;
    // A soft body counts only when it lets the bird pass and the bird may.
    const bool passable = hit && owner() && hit->hasAnyTags(SoftCollision::TagSemipermeable) &&
                          owner()->hasAnyTags(SoftCollision::TagUseSemipermeability);
    if (hit && hit->hasAnyTags(SoftCollision::TagSoftCollision) && !passable)
        return false;
    // Group 0 is no group: an ungrouped bird skips nothing of its own.
    const Box2dBody* own = Box2dBody::getComponent(m_body);
    const b2Fixture* first = own && own->body() ? own->body()->GetFixtureList() : nullptr;
    const uint16_t ownGroup = first ? uint16_t(first->GetFilterData().groupIndex) : 0;
    if ((ownGroup != 0 && uint16_t(filter.groupIndex) == ownGroup) || fixture->IsSensor())
        return false;
    const b2Body* other = fixture->GetBody();
    if (other->GetType() != b2_staticBody && !(other->GetLinearVelocity().LengthSquared() < m_maxGroundVelocity))
        return false;
    // Only what the bird's body meets holds it up: not a handle it passes
    // through, nor a loose body it does not collide with.
    const b2World* world = Box2dManager::world();
    b2Body* body = own ? own->body() : nullptr;
    if (!world || !body)
        return true;
    b2ContactFilter* meets = world->GetContactManager().m_contactFilter;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (solid(f) && (!meets || meets->ShouldCollide(f, fixture)))
            return true;
    return false;
}

V2f BirdCollision::steering() const
{
    const Pilot* pilot = Pilot::getComponent(m_pilot);
    const V2f d = pilot && pilot->enabled() ? pilot->direction() : V2f(0.0f, 0.0f);
    const float length = glm::length(d);
    return length > 0.0f && std::isfinite(length) ? d / length : V2f(0.0f, 0.0f);
}

bool BirdCollision::isHardHeaded() const
{
    return m_hasGroundCollision && pushesInto(steering(), m_groundCollisionNormal);
}

bool BirdCollision::pushesInto(V2f d, V2f n) const
{
    const float length = glm::length(d);
    return length > 0.0f && glm::dot(n, d / length) < m_hardHeadedAngle - 1.0f;
}

bool BirdCollision::isFlyingTowardsGround() const
{
    return m_hasGroundCollision && glm::dot(m_groundCollisionNormal, steering()) < 0.0f;
}

bool BirdCollision::pushesOff(V2f d, V2f n)
{
    const float length = glm::length(d);
    return length > 0.0f && d.y / length > PushOffCosine && glm::dot(d / length, n) > PushOffSine;
}

// Not gated by "hasGroundCollision": off the ground it touches, else off
// the last found (none found, the normal is zero and nothing pushes off).
bool BirdCollision::isPushingOffGround() const { return pushesOff(steering(), groundNormal()); }

V2f BirdCollision::groundNormal() const
{
    Footing now;
    return footing(&now) ? now.normal : m_groundCollisionNormal;
}

bool BirdCollision::isStandingOnGround() const { return footing(nullptr); }

bool BirdCollision::footing(Footing* out) const
{
    const Box2dBody* body = Box2dBody::getComponent(m_body);
    if (!body || !body->body())
        return false;
    V2f normals(0.0f, 0.0f), velocities(0.0f, 0.0f);
    const b2Body* first = nullptr;
    int points = 0;
    bool standing = false;
    Box2dUtils::forEachTouchingContact(
        body->body(), GroundCategories, WaterCategory, [&](const Box2dContact& contact) {
            // The record's normal points from the bird to the ground.
            const V2f n = -contact.getNormal();
            if (n.y > m_groundInclination && countsAsGround(contact.otherB2Fixture)) {
                standing = true;
                if (!out)
                    return true;
                normals += n;
                const b2Body* ground = contact.otherB2Fixture->GetBody();
                if (!first)
                    first = ground;
                for (int i = 0; i < contact.contact->GetManifold()->pointCount; ++i, ++points) {
                    const b2Vec2 at = Box2dUtils::worldToPhysics(contact.getWorldContactPoint(u32(i)));
                    velocities += Box2dUtils::physicsToWorld(ground->GetLinearVelocityFromWorldPoint(at));
                }
            }
            return false;
        });
    if (standing && out) {
        out->normal = glm::normalize(normals);
        out->velocity = points > 0 ? velocities / float(points) : V2f(0.0f, 0.0f);
        out->body = first;
    }
    return standing;
}

bool BirdCollision::groundBelow(Footing* out) const
{
    // The probe's own results stay as they are.
    Cast cast(*this);
    castDown(cast, cast);
    const Nearest& nearest = cast.nearest;
    if (!(nearest.reach > nearest.distance) || !nearest.ground)
        return false;
    out->normal = nearest.normal;
    out->velocity = nearest.velocity;
    out->body = nearest.body;
    return true;
}

} // namespace KorrinGames
