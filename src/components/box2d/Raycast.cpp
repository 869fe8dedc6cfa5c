/*
 * Wraps Box2D ray casts and box queries so that callers work in world units, and computes and
 * draws ballistic paths. The overloads taking names turn them into category bits and hand over to
 * the overload taking bits, which fills a callback object, lets the world report fixtures into it
 * and returns it. The callbacks do the filtering, and the draw methods take the finished results.
 */
#include "components/box2d/Raycast.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "core/GameClock.h"
#include "graphics/Primitives.h"

#include <box2d/box2d.h>

#include <cfloat>
#include <cmath>

namespace KRN {

namespace {

const V4f Missed(0.1f, 0.5f, 0.7f, 0.32f);
const V4f Hit(0.5f, 1.0f, 0.7f, 0.32f);

// Joins the bits of the names and skips empty ones. A list with no usable name gives 0, which
// matches no fixture, so the cast or query finds nothing rather than everything.
u16 bitsOf(const std::vector<Symbol>& names)
{
    u16 bits = 0;
    for (Symbol name : names)
        if (!name.empty())
            bits |= Box2dManager::collisionCategory(FixedSymbol(name));
    return bits;
}

u16 bitsOf(const char* name)
{
    return name && *name ? Box2dManager::collisionCategory(FixedSymbolize(name)) : 0;
}

bool finitePoint(V2f p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

// Returning -1 makes Box2D go on as if the fixture were not there. Returning the fraction shortens
// the ray: after a hit at 0.7, one at 0.3 may still be reported and overwrites it, so the last
// accepted hit is the closest, whatever the order of reports.
float RaycastCallback::ReportFixture(b2Fixture* hit, const b2Vec2& at, const b2Vec2& n, float fraction)
{
    const b2Filter& filter = hit->GetFilterData();
    if ((filter.categoryBits & categories) == 0 || hit->IsSensor())
        return -1.0f;
    // Box2D's group index is signed, so group -1 is matched by an ignoredGroup of 65535.
    if (ignoredGroup != 0 && static_cast<u16>(filter.groupIndex) == ignoredGroup)
        return -1.0f;
    if (staticOnly && hit->GetBody()->GetType() != b2_staticBody)
        return -1.0f;
    // Clipping the ray here leaves only closer fixtures to report.
    fixture = fixtureComponent(hit);
    normal = n;
    point = Box2dUtils::physicsToWorld(at);
    return fraction;
}

// Each path returns true, because false would end the query before the remaining fixtures were
// reported.
bool QueryCallback::ReportFixture(b2Fixture* found)
{
    if (found->IsSensor() || (found->GetFilterData().categoryBits & categories) == 0)
        return true;
    if (skipStatic && found->GetBody()->GetType() == b2_staticBody)
        return true;
    fixtures.push_back(fixtureComponent(found));
    return true;
}

RaycastCallback Raycast::cast(V2f from, V2f to, bool staticOnly, u16 categories, u16 ignoredGroup)
{
    // The filter and both ends are filled in before the early returns, so a result without a hit
    // can still be drawn.
    RaycastCallback result;
    result.categories = categories;
    result.ignoredGroup = ignoredGroup;
    result.staticOnly = staticOnly;
    result.from = Box2dUtils::worldToPhysics(from);
    result.to = Box2dUtils::worldToPhysics(to);
    // Box2D stops the program on a ray of no length or of broken ends.
    if (std::fabs(from.x - to.x) < FLT_EPSILON && std::fabs(from.y - to.y) < FLT_EPSILON)
        return result;
    // The length is tested again in Box2D units, since a very short ray may have a squared length
    // of zero after conversion.
    if (!finitePoint(from) || !finitePoint(to) || !b2IsValid(result.from.x) || !b2IsValid(result.from.y) ||
        !b2IsValid(result.to.x) || !b2IsValid(result.to.y) || (result.to - result.from).LengthSquared() <= 0.0f)
        return result;
    if (b2World* world = Box2dManager::world())
        world->RayCast(&result, result.from, result.to);
    return result;
}

RaycastCallback Raycast::cast(V2f from, V2f to, bool staticOnly, const std::vector<Symbol>& categoryNames,
                              u16 ignoredGroup)
{
    return cast(from, to, staticOnly, bitsOf(categoryNames), ignoredGroup);
}

RaycastCallback Raycast::cast(V2f from, V2f to, bool staticOnly, const char* categoryName, u16 ignoredGroup)
{
    return cast(from, to, staticOnly, bitsOf(categoryName), ignoredGroup);
}

QueryCallback Raycast::query(const AxisAlignedBox2<float>& box, bool skipStatic, u16 categories)
{
    QueryCallback result;
    result.categories = categories;
    result.skipStatic = skipStatic;
    result.box = box;
    b2AABB aabb;
    aabb.lowerBound = Box2dUtils::worldToPhysics(box.min);
    aabb.upperBound = Box2dUtils::worldToPhysics(box.max);
    // A box that is not finite, or whose lower corner lies beyond its upper one, gives an empty
    // result without a query.
    if (b2World* world = Box2dManager::world(); world && aabb.IsValid())
        world->QueryAABB(&result, aabb);
    return result;
}

QueryCallback Raycast::query(const AxisAlignedBox2<float>& box, bool skipStatic,
                             const std::vector<Symbol>& categoryNames)
{
    return query(box, skipStatic, bitsOf(categoryNames));
}

QueryCallback Raycast::query(const AxisAlignedBox2<float>& box, bool skipStatic, const char* categoryName)
{
    return query(box, skipStatic, bitsOf(categoryName));
}

V2f Raycast::getTrajectoryPoint(V2f start, V2f velocity, float n)
{
    const float t = 1.0f / GameClock::TARGET_FPS;
    const V2f g = Box2dManager::gravity();
    // Stepwise integration adds g*t*t once in the first step, twice in the second and so on, which
    // sums to n(n+1)/2. For n = 2 that is 3, where the continuous formula would give 2.
    return start + velocity * (n * t) + g * (0.5f * (n * n + n) * t * t);
}

V2f Raycast::getTrajectoryForce(V2f displacement, float t)
{
    if (!(t > 0.0f))
        return V2f(0.0f, 0.0f);
    const V2f g = Box2dManager::gravity();
    // Solves d = v*t + g*t*t/2 for v, with gravity acting on y only. For d = (10, 5), t = 2 and
    // g.y = -10 the result is (5, 12.5).
    return V2f(displacement.x / t, (displacement.y - 0.5f * g.y * t * t) / t);
}

void Raycast::draw(const RaycastCallback& cast)
{
    const V2f from = Box2dUtils::physicsToWorld(cast.from);
    // The full ray comes first, so that the part up to the hit is drawn over it.
    Primitives::drawLine(from, Box2dUtils::physicsToWorld(cast.to), Missed);
    if (cast.fixture)
        Primitives::drawLine(from, cast.point, Hit);
}

void Raycast::draw(const QueryCallback& query)
{
    Primitives::drawAABB(query.box, M23f(1.0f), query.fixtures.empty() ? Missed : Hit);
}

void Raycast::drawArc(V2f start, V2f velocity, float steps, const V4f& colour)
{
    V2f previous = start;
    // Step 0 is the start itself, so the first line has no length. With steps = 3 the arc ends at
    // the point of step 2.
    for (int n = 0; float(n) < steps; ++n) {
        const V2f p = getTrajectoryPoint(start, velocity, float(n));
        Primitives::drawLine(previous, p, colour);
        previous = p;
    }
}

} // namespace KRN
