#include "Tarnvale/bird/BirdCollision.h"

#include "Tarnvale/bird/Pilot.h"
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
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdCollision)

namespace {
constexpr float probeNoHitDistance = 3.4028235e38f;
}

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
        m_nearestDistance = probeNoHitDistance;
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
    Box2dBody* body = Box2dBody::getComponent(m_body);
    b2World* world = Box2dManager::world();
    if (!owner() || !body || !body->body() || !world)
        return;
    ++m_probeCount;
    m_probeFrom = owner()->worldPosition();
    m_nearestDistance = probeNoHitDistance;
    // Group 0 is no group: an ungrouped bird skips nothing of its own.
    const b2Fixture* first = body->body()->GetFixtureList();
    m_ownGroup = first ? uint16_t(first->GetFilterData().groupIndex) : 0;
    const V2f to = m_probeFrom - V2f(0.0f, m_groundCollisionDistance);
    const float scale = Box2dManager::PHYSICS_SCALE;
    const b2Vec2 a(m_probeFrom.x * scale, m_probeFrom.y * scale), b(to.x * scale, to.y * scale);
    if (b2DistanceSquared(a, b) > 0.0f)
        world->RayCast(this, a, b);
    if (m_groundCollisionDistance > m_nearestDistance) {
        m_hasGroundCollision = m_lastHitNormal.y > m_groundInclination;
        if (m_hasGroundCollision)
            m_groundCollisionNormal = m_lastHitNormal;
    } else {
        m_hasGroundCollision = false;
    }
}

float BirdCollision::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    const b2Filter& filter = fixture->GetFilterData();
    if (!(filter.categoryBits & GroundCategories) || (filter.categoryBits & WaterCategory))
        return -1.0f;
    const Box2dFixture* component = fixtureComponent(fixture);
    const Node* hit = component ? component->owner() : nullptr;
    // A soft body counts only when it lets the bird pass and the bird may.
    const bool passable = hit && hit->hasAnyTags(SoftCollision::TagSemipermeable) &&
                          owner()->hasAnyTags(SoftCollision::TagUseSemipermeability);
    if (hit && hit->hasAnyTags(SoftCollision::TagSoftCollision) && !passable)
        return -1.0f;
    if ((m_ownGroup != 0 && uint16_t(filter.groupIndex) == m_ownGroup) || fixture->IsSensor())
        return -1.0f;
    const b2Body* other = fixture->GetBody();
    if (other->GetType() != b2_staticBody && !(other->GetLinearVelocity().LengthSquared() < m_maxGroundVelocity))
        return -1.0f;
    const float distance = glm::length(Box2dUtils::physicsToWorld(point) - m_probeFrom);
    if (!(distance < m_nearestDistance))
        return -1.0f;
    m_nearestDistance = distance;
    m_lastHitNormal = V2f(normal.x, normal.y);
    return fraction;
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
    return m_hasGroundCollision && glm::dot(m_groundCollisionNormal, steering()) < m_hardHeadedAngle - 1.0f;
}

bool BirdCollision::isFlyingTowardsGround() const
{
    return m_hasGroundCollision && glm::dot(m_groundCollisionNormal, steering()) < 0.0f;
}

bool BirdCollision::pushesOff(V2f d, V2f n)
{
    const float length = glm::length(d);
    return length > 0.0f && glm::dot(d / length, n) > PushOffCosine;
}

// Unlike the others, not gated by "hasGroundCollision": the normal is the
// last ground found, and one never found is zero.
bool BirdCollision::isPushingOffGround() const { return pushesOff(steering(), m_groundCollisionNormal); }

bool BirdCollision::isStandingOnGround() const
{
    const Box2dBody* body = Box2dBody::getComponent(m_body);
    return body && Box2dUtils::forEachTouchingContact(
                       body->body(), GroundCategories, WaterCategory, [this](const Box2dContact& contact) {
                           // The record's normal points from the bird to the ground.
                           return -contact.getNormal().y > m_groundInclination;
                       });
}

} // namespace KorrinGames
