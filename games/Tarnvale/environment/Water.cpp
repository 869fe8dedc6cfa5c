/*
 * Gives bodies buoyancy in two halves that share m_bodyAreas and m_processedFixtures. During the
 * physics step onPreSolveCollision measures the submerged part of each touching fixture and adds
 * it to its body's entry; at the next tick update turns each entry into one upward force and
 * empties both containers. Separately, the trigger's enter and leave events tag nodes and switch
 * their body's gravity scale and damping. The measuring functions are static and free of component
 * state, so they can be followed on their own.
 */
#include "Tarnvale/environment/Water.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/TriggerListening.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

// Measuring: a polygon's submerged part is summed directly (shoelace about
// the points' mean) rather than through b2PolygonShape::Set and ComputeMass.
// Box2D 2.4 welds close points, asserts on hulls of fewer than three and on
// tiny areas, and stands in a 1 x 1 box for what it refuses; the direct sum
// of the clipped list gives the same mass and centroid as splitting a
// nine-point list into two polygons would.

namespace KorrinGames {

namespace {

// Serves two purposes: the smallest fraction of an edge between a crossing and an end point, and
// the smallest clipped area worth adding.
constexpr float kWaterEdgeTolerance = 1.1920929e-7f;   // 2^-23
// Compared with a squared length, so it is the square of 2^-23.
constexpr float kWaterCrossingWeld = 1.4210855e-14f;    // 2^-46, squared distance
constexpr float kWaterPi = 3.14159265358979f;

// Twice the signed area of the triangle (origin, a, b), positive when a to b turns
// counterclockwise.
float waterCross(b2Vec2 a, b2Vec2 b) { return a.x * b.y - a.y * b.x; }

} // namespace

void Water::declareProperties(KRN::ComponentProperties<Water>& p)
{
    p.field("density", &Water::m_density, &Def::density);
    p.field("angularDamping", &Water::m_angularDamping, &Def::angularDamping);
    p.field("linearDamping", &Water::m_linearDamping, &Def::linearDamping);
    p.field("debugDraw", &Water::m_debugDraw, &Def::debugDraw);
}

void Water::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_processedFixtures.clear();
        m_bodyAreas.clear();
        m_surfaceLevel = 0.0f;
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::Node* node = owner();
        KRN::EventManager* events = the<KRN::EventManager>();
        auto* trigger = static_cast<KRN::Trigger*>(
            node->getComponentByType(KRN::Trigger::_info.type, false, KRN::Symbol(), false, false));
        // The trigger is optional: without one bodies are still lifted, but this component gives
        // them no tag, gravity scale or damping.
        if (trigger)
            listenToTrigger<Water, &Water::onEnter, &Water::onLeave>(trigger, this);
        KRN::Event* preSolve = events->getEvent(node, "onPreSolveCollision");
        preSolve->connectMethod<Water, &Water::onPreSolveCollision>(this);
        events->addSubscriber(this, preSolve);
        // A snapshot for surfaceLevel() only; the measuring reads the bounds afresh, so water that
        // moves is measured at its present top.
        m_surfaceLevel = node->boundingBox().max.y;
        break;
    }
    default:
        break;
    }
}

// ---- Measuring

float Water::circleAreaBelow(float centreY, float radius, float surface)
{
    const float r = radius;
    // Height of the smaller cap that the surface line cuts off, whichever side of the centre it
    // lies on.
    const float h = r - std::fabs(surface - centreY);
    const float whole = kWaterPi * r * r;
    if (h <= 0.0f)
        return whole;
    // Circular sector minus its triangle; the max keeps rounding from putting a negative number
    // under the root. For radius 1, centre 0 and surface 0.5, h is 0.5 and the cap about 1.047 -
    // 0.433 = 0.614. The surface is above the centre, so the cap is the dry part and about 2.527
    // remains.
    const float segment = r * r * std::acos(1.0f - h / r) - (r - h) * std::sqrt(std::max(0.0f, 2.0f * r * h - h * h));
    return surface > centreY ? whole - segment : segment;
}

// Walks the edges once, keeping each point at or below the line and adding a point where an edge
// crosses it. The square (0,0), (2,0), (2,2), (0,2) with surface 1 becomes (0,0), (2,0), (2,1),
// (0,1), the last two being crossings. The winding is kept, which polygonArea needs for a positive
// result.
void Water::clipBelow(const b2Vec2* points, int count, float surface, Clipped* out)
{
    out->count = 0;
    bool haveCrossing = false;
    b2Vec2 firstCrossing(0.0f, 0.0f);
    const auto append = [out](b2Vec2 p, bool crossing) {
        if (out->count >= Clipped::Capacity)
            return;
        out->points[out->count] = p;
        out->crossing[out->count] = crossing;
        ++out->count;
    };
    for (int i = 0; i < count; ++i) {
        const b2Vec2 p = points[i];
        const b2Vec2 next = points[(i + 1) % count];
        if (p.y <= surface)
            append(p, false);
        // Strict on both ends: a point exactly on the line was already appended as a point and
        // must not come back as a crossing.
        const bool crosses = (p.y < surface && surface < next.y) || (p.y > surface && surface > next.y);
        if (!crosses)
            continue;
        // The weight of p: 1 at p, 0 at next. The ends lie strictly on opposite sides of the line,
        // so the divisor is not zero.
        const float t = (surface - next.y) / (p.y - next.y);
        if (!(t >= kWaterEdgeTolerance && 1.0f - t >= kWaterEdgeTolerance))
            continue;
        const b2Vec2 c(t * p.x + (1.0f - t) * next.x, surface);
        if (haveCrossing && (c - firstCrossing).LengthSquared() <= kWaterCrossingWeld)
            continue;
        if (!haveCrossing) {
            haveCrossing = true;
            firstCrossing = c;
        }
        append(c, true);
    }
}

float Water::polygonArea(const b2Vec2* points, int count, b2Vec2* centroid)
{
    // The area does not depend on the reference point, but using the mean keeps the products
    // small, so a small polygon far from the origin loses less float precision.
    b2Vec2 mean(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        mean += points[i];
    if (count > 0)
        mean *= 1.0f / float(count);
    float area = 0.0f;
    b2Vec2 moment(0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        const b2Vec2 a = points[i] - mean;
        const b2Vec2 b = points[(i + 1) % count] - mean;
        const float twice = waterCross(a, b);
        area += 0.5f * twice;
        // The triangle (mean, a, b) has its centroid at (a + b) / 3 about the mean.
        moment += (0.5f * twice / 3.0f) * (a + b);
    }
    // Without area there is nothing to divide by, so the mean stands in for the centroid.
    if (centroid)
        *centroid = area != 0.0f ? mean + (1.0f / area) * moment : mean;
    return area;
}

Water::BodyArea& Water::getBodyAreaEntry(KRN::PoolHandle body) { return m_bodyAreas[body]; }

void Water::addPolygon(KRN::PoolHandle body, const b2Vec2* points, int count)
{
    b2Vec2 centroid;
    const float area = polygonArea(points, count, &centroid);
    const float mass = area * m_density;
    BodyArea& entry = getBodyAreaEntry(body);
    // Weighted by mass so that several fixtures combine: mass 2 at x = 1 and mass 1 at x = 4 sum
    // to 6, and update divides by 3 to get x = 2.
    entry.mass += mass;
    entry.center += mass * centroid;
}

void Water::measureCircle(KRN::PoolHandle body, const b2Body* b2body, const b2Fixture* fixture, float surface)
{
    const auto* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
    const b2Vec2 centre = b2Mul(b2body->GetTransform(), circle->m_p);
    // The centre stands for the centroid of the submerged part.
    const float mass = circleAreaBelow(centre.y, circle->m_radius, surface) * m_density;
    BodyArea& entry = getBodyAreaEntry(body);
    entry.mass += mass;
    entry.center += mass * centre;
}

void Water::measurePolygon(KRN::PoolHandle body, const b2Body* b2body, const b2Fixture* fixture, float surface)
{
    const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    const int n = polygon->m_count;
    b2Vec2 world[b2_maxPolygonVertices];
    bool anyAbove = false;
    for (int i = 0; i < n; ++i) {
        world[i] = b2Mul(b2body->GetTransform(), polygon->m_vertices[i]);
        anyAbove = anyAbove || world[i].y > surface;
    }
    // A polygon wholly under water needs no clipping and so gets no debug marks either.
    if (!anyAbove) {
        addPolygon(body, world, n);
        return;
    }
    Clipped clipped;
    clipBelow(world, n, surface, &clipped);
    drawMarks(clipped);
    if (clipped.count < 3)
        return;
    // A sliver is dropped before it can create an entry whose tiny mass update would divide by.
    if (polygonArea(clipped.points, clipped.count, nullptr) > kWaterEdgeTolerance)
        addPolygon(body, clipped.points, clipped.count);
}

void Water::drawMarks(const Clipped& clipped) const
{
    if (!m_debugDraw || !the<KRN::GameClock>()->debugStageActive())
        return;
    for (int i = 0; i < clipped.count; ++i) {
        const KRN::V4f colour = clipped.crossing[i] ? KRN::V4f(1.0f, 0.0f, 0.0f, 0.8f) : KRN::V4f(0.8f, 0.8f, 0.8f, 0.8f);
        KRN::Primitives::drawCircle(KRN::Box2dUtils::physicsToWorld(clipped.points[i]), 0.5f, colour, false,
                                    KRN::V2f(0.0f), KRN::Layer::UIEditorWorld, 7.0f);
    }
}

void Water::onPreSolveCollision(void* payload)
{
    auto* record = static_cast<KRN::Box2dContact*>(payload);
    if (!record || !record->contact)
        return;
    // Nothing collides with water, sleepers included.
    record->contact->SetEnabled(false);
    const b2Fixture* fixture = record->otherB2Fixture;
    if (!fixture)
        return;
    const b2Body* b2body = fixture->GetBody();
    // Sleeping bodies leave before being recorded as processed, so one that wakes before the next
    // tick can still be measured.
    if (!b2body->IsAwake())
        return;
    // One fixture can have several contacts with the water, and several steps may run before the
    // next tick. It is measured once until update clears the set; otherwise its lift would be
    // counted again.
    if (!m_processedFixtures.insert(fixture).second)
        return;
    // A body without a component has no handle to be found by next tick.
    if (!record->otherBody)
        return;
    const KRN::PoolHandle body = record->otherBody->handle;
    const float surface = owner()->boundingBox().max.y * KRN::Box2dManager::PHYSICS_SCALE;
    switch (fixture->GetType()) {
    case b2Shape::e_circle:
        measureCircle(body, b2body, fixture, surface);
        break;
    case b2Shape::e_polygon:
        measurePolygon(body, b2body, fixture, surface);
        break;
    // Edges and chains enclose no area, so they add no lift.
    default:
        break;
    }
}

// ---- Lifting

void Water::update(KRN::UpdateStage::Enum)
{
    const b2World* world = KRN::Box2dManager::world();
    const float gravityY = world ? world->GetGravity().y : 0.0f;
    for (const auto& [handle, entry] : m_bodyAreas) {
        KRN::Box2dBody* component = KRN::Box2dBody::getComponent(handle);
        b2Body* body = component ? component->body() : nullptr;
        // Checked again because the body may have been destroyed or fallen asleep since it was
        // measured.
        if (!body || !body->IsAwake() || body->GetType() != b2_dynamicBody)
            continue;
        // Water of density 0 weighs nothing and has no point to push at.
        if (!(entry.mass > 0.0f) || !std::isfinite(entry.mass))
            continue;
        const b2Vec2 point = (1.0f / entry.mass) * entry.center;
        // The mass is that of the displaced water, not of the body. With gravity -10 and 3 units
        // of water the force is +30; a body of mass 2 weighs 20, so it rises with a net 10.
        const b2Vec2 force(0.0f, -entry.mass * gravityY);
        if (!point.IsValid() || !force.IsValid())
            continue;
        // Applied at the centre of the submerged part, so a body floating askew also receives a
        // turning force.
        body->ApplyForce(force, point, true);
    }
    m_bodyAreas.clear();
    m_processedFixtures.clear();
}

// ---- Entering and leaving

void Water::settleGravity(KRN::Node& node)
{
    KRN::Box2dBody* body = node.getComponent<KRN::Box2dBody>();
    if (!body)
        return;
    // The tag alone decides, which is why onEnter and onLeave change it before they call
    // setBodyValues.
    if (node.hasAnyTags(UnderwaterTag))
        body->setGravityScale(GravityScale);
    else
        body->resetGravityScale();
}

void Water::setBodyValues(KRN::Node* node, bool entering)
{
    KRN::Box2dBody* body = node->getComponent<KRN::Box2dBody>();
    // A node without a body of its own leaves its parent's body untouched.
    if (!body)
        return;
    settleGravity(*node);
    // Looked up on the root, so a body on a child node of the player counts as the player's too.
    // Its gravity has already been settled above; just the damping is left alone.
    const bool player = node->root()->hasAnyTags(GameTags::player);
    if (entering) {
        if (!player) {
            body->setAngularDamping(m_angularDamping);
            body->setLinearDamping(m_linearDamping);
        }
        return;
    }
    if (!player) {
        body->resetAngularDamping();
        body->resetLinearDamping();
    }
}

void Water::onEnter(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node)
        return;
    // Taken before the event goes out, since afterwards the pointer may no longer be read.
    const KRN::PoolHandle handle = node->handle;
    the<KRN::EventManager>()->emitNodeEvent(node, "waterEntered", this);
    // A handler may have destroyed the node.
    node = KRN::Node::get(handle);
    if (!node)
        return;
    node->addTags(UnderwaterTag, false);
    setBodyValues(node, true);
}

void Water::onLeave(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node)
        return;
    const KRN::PoolHandle handle = node->handle;
    the<KRN::EventManager>()->emitNodeEvent(node, "waterLeft", this);
    node = KRN::Node::get(handle);
    if (!node)
        return;
    // The tag must go first: settleGravity would otherwise still find it and keep the water's
    // gravity scale.
    node->removeTags(UnderwaterTag, false);
    setBodyValues(node, false);
}

KRN_REGISTER_COMPONENT(Water)

} // namespace KorrinGames
