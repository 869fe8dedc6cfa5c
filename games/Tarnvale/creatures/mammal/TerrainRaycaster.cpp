/*
 * Finds the nearest fixture along a segment that the creature would collide with. cast() clears
 * the caller's Info and starts Box2D's ray cast, which calls ReportFixture during that call for
 * the fixtures it crosses, in no guaranteed order. Each report either filters its fixture out or
 * compares it with the best hit so far, and its return value tells Box2D how to go on. The next
 * cast that runs overwrites the same Info, so a result needed longer must be copied first.
 */
#include "Tarnvale/creatures/mammal/TerrainRaycaster.h"

#include "Tarnvale/GameStructs.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace KorrinGames {

namespace {
constexpr float kTerrainEpsilon = 1.1920929e-7f;

bool terrainFinite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

KRN::Box2dFixture* TerrainRaycaster::Info::liveComponent() const
{
    return KRN::resolveComponent<KRN::Box2dFixture>(fixtureComponent);
}

// The handle is resolved first, then the stored pointer is only compared with the component's
// current fixtures, never dereferenced.
b2Fixture* TerrainRaycaster::Info::liveFixture() const
{
    const KRN::Box2dFixture* component = fixture ? liveComponent() : nullptr;
    if (!component)
        return nullptr;
    // The component may have rebuilt its shapes: the pointer must still be one of its fixtures.
    const auto& own = component->fixtures();
    return std::find(own.begin(), own.end(), fixture) != own.end() ? fixture : nullptr;
}

TerrainRaycaster::TerrainRaycaster(Info* info, KRN::Box2dFixture* ownFixture,
                                   const std::vector<u16>& excludeGroups, float minMass)
    : m_own(ownFixture), m_minMass(minMass), m_info(info)
{
    // Groups past the limit are dropped silently: {4, 5, 6, 7} keeps 4, 5 and 6.
    for (u16 group : excludeGroups) {
        if (m_numExcludeGroups == MaxExcludeGroups)
            break;
        m_excludeGroups[m_numExcludeGroups++] = group;
    }
}

bool TerrainRaycaster::cast(KRN::V2f start, KRN::V2f end)
{
    const float s = KRN::Box2dManager::PHYSICS_SCALE;
    return cast(b2Vec2(start.x * s, start.y * s), b2Vec2(end.x * s, end.y * s));
}

bool TerrainRaycaster::cast(b2Vec2 start, b2Vec2 end)
{
    // Box2D's tree asserts that a ray has a length. NaN coordinates slip through this test because
    // comparisons with NaN are false, hence the finite check after it.
    if (std::fabs(start.x - end.x) < kTerrainEpsilon && std::fabs(start.y - end.y) < kTerrainEpsilon)
        return false;
    // An infinite or NaN end would reach Box2D's tree walk: refused like a zero-length one.
    if (!terrainFinite(start) || !terrainFinite(end) || !m_info)
        return false;
    m_start = start;
    m_end = end;
    // normal and point keep their old values, so they mean something only while hit is true.
    m_info->hit = false;
    m_info->soft = false;
    m_info->water = false;
    m_info->fixture = nullptr;
    m_info->fixtureComponent = KRN::PoolHandle();
    m_bestDistanceSquared = FLT_MAX;
    if (b2World* world = KRN::Box2dManager::world())
        world->RayCast(this, start, end);
    // Candidates are compared by squared distance, so one square root at the end is enough.
    // Without a hit the distance stays at FLT_MAX.
    m_info->distance = m_info->hit ? std::sqrt(m_bestDistanceSquared) : FLT_MAX;
    return m_info->hit;
}

float TerrainRaycaster::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    // In Box2D a result of -1 leaves this fixture out and continues the ray unchanged, whereas 0
    // would end the cast.
    constexpr float ignore = -1.0f;
    if (!fixture || fixture->IsSensor())
        return ignore;
    KRN::Box2dFixture* otherComponent = KRN::fixtureComponent(fixture);
    KRN::Node* otherNode = otherComponent ? otherComponent->owner() : nullptr;
    KRN::Node* ownNode = m_own ? m_own->owner() : nullptr;

    const b2Filter& b = fixture->GetFilterData();
    const u16 allowedB = ::Box2dListener::allowedCategories(fixture);
    if (m_own) {
        const KRN::Box2dFixture::CollisionFilter a = m_own->collisionFilter();
        // Every category bit of the other fixture must be allowed, not just one: with allowed 0x6
        // and category 0x3 the overlap is 0x2, so the fixture is ignored. The next test asks the
        // same in the other direction, and the last one needs the masks to match both ways.
        if ((a.allowedCategories & b.categoryBits) != b.categoryBits)
            return ignore;
        if ((a.category & ~allowedB) != 0)
            return ignore;
        if ((b.maskBits & a.category) == 0 || (a.mask & b.categoryBits) == 0)
            return ignore;
    }
    // Comes after the category tests, so water that the creature's fixture does not collide with
    // leaves the flag alone.
    if (b.categoryBits & GameCategories::water) {
        m_info->water = true;
        return ignore;
    }
    b2Body* otherBody = fixture->GetBody();
    if (ownNode && ownNode->hasAnyTags(GameTags::underwater) && otherBody->GetType() == b2_staticBody)
        return ignore;
    // Group 0 means no group in Box2D and is never excluded here. The index is signed there, so a
    // negative one is matched by its bits: -2 equals an excluded 65534.
    if (b.groupIndex != 0)
        for (int i = 0; i < m_numExcludeGroups; ++i)
            if (u16(b.groupIndex) == m_excludeGroups[i])
                return ignore;
    // Either side's node filter can veto the pair. otherComponent needs no test of its own, as
    // otherNode was obtained from it.
    if (m_own && otherNode) {
        if (const KRN::NodeFilter* filter = m_own->nodeFilter(); filter && !filter->filter(otherNode))
            return ignore;
        if (const KRN::NodeFilter* filter = otherComponent->nodeFilter(); filter && ownNode && !filter->filter(ownNode))
            return ignore;
    }

    bool soft = false;
    const KRN::SoftCollision* softCollision =
        ownNode && otherNode && ownNode->hasAnyTags(KRN::SoftCollision::TagUseSemipermeability)
            ? otherNode->getComponent<KRN::SoftCollision>()
            : nullptr;
    // A soft collision is looked up only when ownNode exists, which implies m_own. This branch
    // also exempts soft bodies from the minimum mass below.
    if (softCollision) {
        soft = true;
        const KRN::Box2dBody* ownBody = m_own->body();
        const float angle = ownBody ? ownBody->semipermeabilityAngle() : -1.0f;
        if (softCollision->isSemiPermeable() &&
            softCollision->checkSemipermeableInclination(KRN::V2f(normal.x, normal.y), angle))
            return ignore;
        if (const KRN::NodeFilter* pass = softCollision->passFilter(); pass && pass->filter(ownNode))
            return ignore;
    } else if (otherBody->GetType() == b2_dynamicBody && otherBody->GetMass() < m_minMass) {
        return ignore;
    }

    // Measured from the start in physics units: from (1, 1) to (4, 5) the difference is (3, 4) and
    // the square 25, which cast() turns into a distance of 5. On an exact tie the earlier report
    // stays.
    const b2Vec2 d = point - m_start;
    const float distanceSquared = d.x * d.x + d.y * d.y;
    if (distanceSquared < m_bestDistanceSquared) {
        const float inv = KRN::Box2dManager::INV_PHYSICS_SCALE;
        m_info->hit = true;
        m_info->water = false;
        m_info->normal = KRN::V2f(normal.x, normal.y);
        m_info->point = KRN::V2f(point.x * inv, point.y * inv);
        m_info->fixture = fixture;
        m_info->fixtureComponent = KRN::handleOf(otherComponent);
        m_info->soft = soft;
        m_bestDistanceSquared = distanceSquared;
    }
    // Clips the ray at this point, so Box2D can leave out fixtures that lie farther away.
    return fraction;
}

} // namespace KorrinGames
