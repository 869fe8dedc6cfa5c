/*
 * Builds Box2D fixtures from a Path and keeps their material, collision filter and contact events
 * in step with the component. resetFixtures is the centre: it drops the old fixtures, turns the
 * path into one circle or several convex polygons and sends each through addShape, which copies
 * m_template and tags the fixture with this component; filter, body mass and the node event
 * follow. Setters change the saved value and the live fixtures together, overrides only the
 * current value, and resets copy the saved one back. Rebuilding, adding and flipping shapes is
 * refused while the world steps.
 */
#include "components/box2d/Box2dFixture.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/b2Polygon.h"
#include "components/geometry/Path.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentRef.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

// Notes on the shapes.
//
// Polygons come from the path's convex pieces. Box2D's polygon set-up rebuilds
// a hull, welds vertices closer than half its linear slop and needs a positive
// area; a piece that would fail there (or, with assertions compiled out, turn
// silently into Box2D's fallback box) is skipped, like a piece with an edge of
// next to no length. The area is summed in double from the first vertex, as
// Box2D sums it in float from one of them, and must stay positive after as
// many float roundings of the products as Box2D's sum can take.
//
// A dynamic body's mass: Box2D adds each shape's inertia about the body's
// origin in float and then takes away mass times the squared distance of the
// centre of mass, which cancels when a small shape lies far from the origin
// (and its assertion that the rest is positive stops the game). A shape is
// taken only while its inertia about its own centre is many float roundings
// of its inertia about the origin; then the body's sum, which is at least the
// shapes' own inertias, is too. The two are computed in double.
//
// Fixtures are held as raw Box2D pointers: Box2D tells the component through
// the listener when a body takes them along. The body and the node filter are
// components and are held by handle.

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dFixture)

namespace {

constexpr unsigned int kMaxPieces = 64;
// 2^-46: shorter edges (squared, in Box2D units) make a piece unusable.
constexpr float kMinEdgeLengthSquared = 1.4210855e-14f;
constexpr std::size_t kEventNameLength = 256;

// Columns m[0] and m[1] hold the linear part and m[2] the offset: with columns (2, 0), (0, 3) and
// (5, 5) the point (1, 1) becomes (7, 8).
V2f apply(const M23f& m, V2f p) { return m[0] * p.x + m[1] * p.y + m[2]; }

b2Vec2 fixtureToBox2d(V2f p) { return b2Vec2(p.x * Box2dManager::PHYSICS_SCALE, p.y * Box2dManager::PHYSICS_SCALE); }

// The inertia about the centre must be this many float roundings of the one
// about the origin (a body of up to about a hundred shapes sums fewer).
constexpr double kCentringRoundings = 64.0;

// m_leftOutWhy keeps only the pointer to such a reason until the notice goes out, so the reasons
// must be strings that outlive the call.
const char* const kNotFinite = "its numbers are not all finite";
const char* const kOutOfReach = "it lies beyond 1e5 physics units from the node";
const char* const kNotCentrable = "too small for its distance from the node to centre the mass";

// Per unit of density, Box2D units.
struct MassPerDensity {
    // At density 1 this is also the mass.
    double area = 0.0;
    double centralInertia = 0.0; // about the centre of mass
    double originInertia = 0.0;  // about the body's origin
};

// A counter-clockwise polygon's, from its first vertex as Box2D takes it.
MassPerDensity polygonMass(const b2Vec2* v, int n)
{
    MassPerDensity m;
    // Coordinates are taken relative to the first vertex, which keeps the products small for a
    // polygon far from the origin. The triangles that touch this vertex twice add nothing.
    const double sx = v[0].x, sy = v[0].y;
    double momentX = 0.0, momentY = 0.0, inertia = 0.0;
    for (int i = 0; i < n; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % n];
        const double ax = a.x - sx, ay = a.y - sy, bx = b.x - sx, by = b.y - sy;
        // Twice the signed area of the triangle made by the first vertex, a and b; positive when
        // counter-clockwise.
        const double cross = ax * by - ay * bx;
        m.area += 0.5 * cross;
        // The triangle's area, cross / 2, times its centroid, (0 + a + b) / 3, gives the division
        // by 6.
        momentX += cross * (ax + bx) / 6.0;
        momentY += cross * (ay + by) / 6.0;
        inertia += cross / 12.0 * (ax * ax + ax * bx + bx * bx + ay * ay + ay * by + by * by);
    }
    // Returns before dividing by the area; both inertias stay 0.
    if (m.area <= 0.0)
        return m;
    const double cx = momentX / m.area, cy = momentY / m.area;
    // The parallel axis rule, used twice: from the first vertex to the centre of mass, then on to
    // the body's origin. A unit square has 2/3 about its corner and 2/3 - 1/2 = 1/6 about its
    // centre; with its first corner at (10, 0) it has 1/6 + 110.5 about the origin.
    m.centralInertia = inertia - m.area * (cx * cx + cy * cy);
    m.originInertia = m.centralInertia + m.area * ((sx + cx) * (sx + cx) + (sy + cy) * (sy + cy));
    return m;
}

MassPerDensity circleMass(const b2Vec2& centre, float radius)
{
    MassPerDensity m;
    const double r2 = double(radius) * radius;
    m.area = b2_pi * r2;
    // A disc has half its mass times the squared radius about its centre; the next line moves that
    // to the body's origin.
    m.centralInertia = 0.5 * m.area * r2;
    m.originInertia = m.centralInertia + m.area * (double(centre.x) * centre.x + double(centre.y) * centre.y);
    return m;
}

bool centrable(const MassPerDensity& m)
{
    // 64 roundings of FLT_EPSILON are 2^-17, so a circle passes while its centre lies within about
    // 256 of its radii from the origin.
    return m.centralInertia >= kCentringRoundings * FLT_EPSILON * m.originInertia;
}

// Why points (and a radius around them) can be no shape, or null.
const char* unreachable(const b2Vec2* v, int n, float radius)
{
    if (!std::isfinite(radius))
        return kNotFinite;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y))
            return kNotFinite;
    // Runs only after every coordinate proved finite, because a NaN makes these comparisons false
    // and would count as within reach. The limit holds for each axis by itself, not for the
    // distance.
    for (int i = 0; i < n; ++i)
        if (std::fabs(v[i].x) + radius > Box2dFixture::MaxShapeReach ||
            std::fabs(v[i].y) + radius > Box2dFixture::MaxShapeReach)
            return kOutOfReach;
    return nullptr;
}

// Whether b2PolygonShape::Set takes the (finite) vertices as they are.
bool box2dAcceptsPolygon(const b2Vec2* v, int n)
{
    if (n < 3 || n > b2_maxPolygonVertices)
        return false;
    const float weld = Box2dFixture::MinShapeSpan;
    // Every pair is compared, not only neighbours, since Box2D welds any two vertices that lie too
    // close.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (b2DistanceSquared(v[i], v[j]) < weld * weld)
                return false;
    // The fan of triangles from the first vertex gives the area; products sums the lengths
    // multiplied in each triangle and so bounds the size of the rounding errors.
    double area = 0.0, products = 0.0;
    for (int i = 1; i + 1 < n; ++i) {
        const double ax = double(v[i].x) - v[0].x, ay = double(v[i].y) - v[0].y;
        const double bx = double(v[i + 1].x) - v[0].x, by = double(v[i + 1].y) - v[0].y;
        area += 0.5 * (ax * by - ay * bx);
        products += std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
    }
    // For a unit square the area is 1, products about 2.83 and the margin 16 * FLT_EPSILON * 2.83,
    // about 5.4e-6, so it passes easily. A clockwise piece sums to a negative area and fails.
    return area - 2.0 * (n + 4) * FLT_EPSILON * products > b2_epsilon;
}

u16 namesToBits(const std::vector<FixedSymbol>& names) { return Box2dManager::collisionCategory(names); }

std::vector<FixedSymbol> bitsToNames(u16 bits)
{
    std::vector<FixedSymbol> names;
    Box2dManager::collisionCategories(&names, bits);
    return names;
}

// With current 6 and bits 3, Add gives 7, Remove 4 and Replace 3; an unknown mode leaves 6.
u16 overridden(u16 current, u16 bits, Override::Enum mode)
{
    switch (mode) {
    case Override::Add: return current | bits;
    case Override::Remove: return current & ~bits;
    case Override::Replace: return bits;
    }
    return current;
}

} // namespace

void Box2dFixture::declareProperties(ComponentProperties<Box2dFixture>& p)
{
    // The listener reaches the component through these function pointers, so they must be
    // installed before contacts are reported to it.
    Box2dListener::Receivers& receivers = Box2dListener::receivers();
    receivers.beginContactEvent = [](Box2dFixture* c) { return c->beginContactEvent(); };
    receivers.endContactEvent = [](Box2dFixture* c) { return c->endContactEvent(); };
    receivers.onFixtureDestroyed = [](Box2dFixture* c, b2Fixture* f) { c->onFixtureDestroyed(f); };

    Enum::getOrCreate("ShapeType", ShapeTypeEnum)->add("polygon", Polygon).add("circle", Circle);

    using Names = const std::vector<FixedSymbol>&;
    using NamesSetter = void (Box2dFixture::*)(Names);
    using Callback = void (Box2dFixture::*)();

    // Registered in the order fromDef applies them.
    p.accessor("density", &Box2dFixture::density, &Box2dFixture::setDensity, &Def::density,
               "min=0 step=0.01 precision=4");
    p.accessor("friction", &Box2dFixture::friction, &Box2dFixture::setFriction, &Def::friction,
               "min=0 max=1 step=0.01");
    p.wo("overrideFriction", &Box2dFixture::overrideFriction, "min=0 max=1").unsaved();
    p.callback("resetFriction", &Box2dFixture::resetFriction, "visible=false").unsaved();
    p.accessor("restitution", &Box2dFixture::restitution, &Box2dFixture::setRestitution, &Def::restitution,
               "min=0 max=1 step=0.01");
    // Comes after density on purpose: setSensor(true) sets the density to 0, and a density applied
    // later would give the sensor mass again.
    p.accessor("sensor", &Box2dFixture::sensor, &Box2dFixture::setSensor, &Def::sensor);
    p.accessor("collisionCategory", &Box2dFixture::collisionCategory,
               static_cast<NamesSetter>(&Box2dFixture::setCollisionCategory), &Def::collisionCategory);
    p.accessor("collisionMask", &Box2dFixture::collisionMask,
               static_cast<NamesSetter>(&Box2dFixture::setCollisionMask), &Def::collisionMask);
    p.accessor("excludeMask", &Box2dFixture::excludeMask, static_cast<NamesSetter>(&Box2dFixture::setExcludeMask),
               &Def::excludeMask);
    p.accessor("pathNode", &Box2dFixture::pathNode, &Box2dFixture::setPathNode, &Def::pathNode);
    p.accessor<ShapeTypeEnum>("shapeType", &Box2dFixture::shapeType, &Box2dFixture::setShapeType, &Def::shapeType);
    p.accessor("useBeginContactEvent", &Box2dFixture::useBeginContactEvent, &Box2dFixture::setUseBeginContactEvent,
               &Def::useBeginContactEvent);
    p.accessor("useEndContactEvent", &Box2dFixture::useEndContactEvent, &Box2dFixture::setUseEndContactEvent,
               &Def::useEndContactEvent);
    p.callback("resetFixtures", static_cast<Callback>(&Box2dFixture::resetFixtures), "visible=false").unsaved();
    p.wo("addCollisionMask", &Box2dFixture::addCollisionMask).unsaved();
    p.wo("removeCollisionMask", &Box2dFixture::removeCollisionMask).unsaved();
    p.wo("replaceCollisionMask", &Box2dFixture::replaceCollisionMask).unsaved();
    p.wo("addCollisionCategory", &Box2dFixture::addCollisionCategory).unsaved();
    p.wo("removeCollisionCategory", &Box2dFixture::removeCollisionCategory).unsaved();
    p.wo("addExcludeMask", &Box2dFixture::addExcludeMask).unsaved();
    p.wo("removeExcludeMask", &Box2dFixture::removeExcludeMask).unsaved();
    p.callback("resetCollisionMask", &Box2dFixture::resetCollisionMask, "visible=false").unsaved();
    p.callback("resetExcludeMask", &Box2dFixture::resetExcludeMask, "visible=false").unsaved();
}

// ---- Life cycle

void Box2dFixture::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_category = m_mask = m_allowed = 0;
        m_body = PoolHandle();
        m_nodeFilter = PoolHandle();
        m_beginContactEvent = m_endContactEvent = EventHandle();
        m_leftOut = 0;
        m_leftOutWhy = nullptr;
        m_rebuilding = false;
        // The saved material starts at the defaults, which stand when a
        // value is refused.
        m_template.density = Def().density;
        m_template.friction = Def().friction;
        m_template.restitution = Def().restitution;
        m_template.isSensor = Def().sensor;
        break;
    case InitStage::Created:
        // The body handle has to be found before the shapes are built, since resetFixtures returns
        // at once without a body.
        if (Node* node = owner())
            if (Box2dBody* b = node->getComponent<Box2dBody>())
                m_body = b->handle;
        // Passes false because setActive on the next line is what puts the current filter on the
        // fixtures. findNodeFilter comes last because it looks at the first fixture built here.
        resetFixtures(false);
        setActive(active());
        connectEditEvents();
        findNodeFilter();
        break;
    default:
        break;
    }
}

void Box2dFixture::deInit()
{
    // Must come before the handles are cleared: without the body the fixtures would only leave the
    // list and stay in Box2D.
    destroyFixtures();
    m_body = PoolHandle();
    m_nodeFilter = PoolHandle();
    m_beginContactEvent = m_endContactEvent = EventHandle();
    Super::deInit();
}

void Box2dFixture::setActive(bool on)
{
    Super::setActive(on);
    // Earlier stages set no filter. An inactive component keeps its fixtures on the body; only
    // their mask changes, in applyCurrentFilter.
    if (initStage() >= InitStage::Created)
        applyCurrentFilter();
}

// The handle is resolved anew on each call and can yield null, so callers test the result before
// they use it.
Box2dBody* Box2dFixture::body() const { return resolveComponent<Box2dBody>(m_body); }

NodeFilter* Box2dFixture::nodeFilter() const { return resolveComponent<NodeFilter>(m_nodeFilter); }

bool Box2dFixture::refusedWhileStepping(const char* what) const
{
    const b2World* world = Box2dManager::world();
    if (!world || !world->IsLocked())
        return false;
    KRN_LOG("Box2dFixture %s: %s refused during a physics step", name().c_str(), what);
    return true;
}

// ---- Shapes

Path* Box2dFixture::findPath(M23f* transform) const
{
    // Needs an owner, which the callers check beforehand.
    Node* node = owner();
    // A Box2D body has position and rotation but no scale, so the scale must go into the shape
    // itself. The absolute value keeps the vertices counter-clockwise: a world scale of (-2, 3)
    // gives a matrix with 2 and 3.
    const V2f scale = glm::abs(node->worldScale());
    *transform = M23f(V2f(scale.x, 0.0f), V2f(0.0f, scale.y), V2f(0.0f, 0.0f));
    if (m_pathNode.empty())
        return node->getComponent<Path>();
    Node* child = node->getChildByPath(m_pathNode.c_str());
    if (!child)
        return nullptr;
    // Replaces the matrix above: a path on another node is placed by that node's local
    // transformation, and the owner's world scale plays no part.
    child->localTransformation(transform);
    return child->getComponent<Path>();
}

V2f Box2dFixture::size() const
{
    if (!owner())
        return V2f(0.0f, 0.0f);
    M23f transform;
    const Path* path = findPath(&transform);
    if (!path)
        return V2f(0.0f, 0.0f);
    // The matrix filled in by findPath is not applied, so the result is in the path's own units,
    // without any node scale.
    if (m_shapeType != Circle)
        return path->size();
    float radius = 0.0f;
    // The diameter reaches the point farthest from the centre: a 6 by 8 rectangle around
    // path->center() has corners at distance 5 and gives 10 by 10.
    for (const V2f& p : path->points)
        radius = std::max(radius, glm::distance(p, path->center()));
    return V2f(2.0f * radius, 2.0f * radius);
}

V2f Box2dFixture::leastNodeScale(Node* node)
{
    // Stays 0 on an axis where no shape sets a limit.
    V2f least(0.0f, 0.0f);
    if (!node)
        return least;
    // The smallest span is a Box2D length, here turned into world units to compare with path
    // extents.
    const float span = MinShapeSpan * Box2dManager::INV_PHYSICS_SCALE;
    // `outer`: the |scale| the node's own one is multiplied by on the way to
    // `n`'s world scale.
    const auto visit = [&](const auto& self, Node* n, V2f outer) -> void {
        for (Component* c : n->components()) {
            auto* fixture = dynamic_cast<Box2dFixture*>(c);
            // A shape from another node's path does not take this scale.
            if (!fixture || !fixture->m_pathNode.empty() || !fixture->body())
                continue;
            const auto* path = n->getComponent<Path>();
            V2f lo, hi;
            if (!path || !Path::bounds(path->points, &lo, &hi))
                continue;
            V2f extent = hi - lo;
            // A circle takes its radius from the farthest point, so the longer side decides on
            // both axes.
            if (fixture->m_shapeType == Circle)
                extent = V2f(std::max(extent.x, extent.y));
            // Solves extent * outer * scale >= span for the scale and keeps the largest answer.
            // With a span of 0.5, an extent of 100 and an outer scale of 1 the limit is 0.005; an
            // outer scale of 2 halves it. A flat path or a zero outer scale is passed over, which
            // also avoids dividing by zero.
            for (int axis = 0; axis < 2; ++axis)
                if (extent[axis] > 0.0f && outer[axis] > 0.0f)
                    least[axis] = std::max(least[axis], span / (extent[axis] * outer[axis]));
        }
        for (Node* child : n->children())
            self(self, child, outer * glm::abs(child->scale()));
    };
    // Starts with the parent's scale, not the node's own, because the node's scale is the unknown
    // being bounded. Child scales are multiplied in on the way down.
    visit(visit, node, node->parent() ? glm::abs(node->parent()->worldScale()) : V2f(1.0f, 1.0f));
    return least;
}

V2f Box2dFixture::soundNodeScale(Node* node, V2f scale, V2f fallback)
{
    if (!node)
        return scale;
    const V2f least = leastNodeScale(node);
    const bool body = node->holdsBody();
    for (int axis = 0; axis < 2; ++axis) {
        // copysign keeps a mirrored node mirrored: with a limit of 0.005, -0.001 becomes -0.005.
        if (std::fabs(scale[axis]) < least[axis])
            scale[axis] = std::copysign(least[axis], scale[axis]);
        else if (scale[axis] == 0.0f && body)
            scale[axis] = fallback[axis];
    }
    return scale;
}

void Box2dFixture::resetFixtures(bool applyFilter)
{
    Box2dBody* b = body();
    if (!b || !b->body() || !owner() || refusedWhileStepping("rebuilding the shapes"))
        return;
    destroyFixtures();
    b2Body* physical = b->body();
    // While the body is disabled, new fixtures get no broad-phase proxies; Box2D creates them
    // together on enabling. The old state is put back at the end, so a body that was disabled
    // stays disabled.
    const bool wasEnabled = physical->IsEnabled();
    physical->SetEnabled(false);

    M23f transform;
    const Path* path = findPath(&transform);
    // The old fixtures are already gone at this point, so without a path the body is left with no
    // shapes of this component, and neither the mass update nor the event follows.
    if (!path) {
        const std::string text =
            std::string(owner()->name().c_str()) + "(" + name().c_str() + ") has no Path!";
        Notices::notify(WarnLevel::Error, text.c_str(), this);
        physical->SetEnabled(wasEnabled);
        return;
    }
    // While this is set, leaveOut only counts, so a rebuild that drops several shapes sends a
    // single notice.
    m_rebuilding = true;
    if (m_shapeType == Circle)
        makeCircle(*path, transform);
    else
        makePolygons(*path, transform);
    m_rebuilding = false;
    tellLeftOut();

    // Until this runs, the new fixtures carry the saved filter words from m_template, without the
    // current overrides or the inactive state.
    if (applyFilter)
        applyCurrentFilter();
    // Once for all shapes, after the last one is in place. The event after it goes out while the
    // body is still disabled.
    b->resetMassData();
    Singleton<EventManager>::instance()->emitNodeEvent(owner(), "fixtureUpdated", this);
    physical->SetEnabled(wasEnabled);
}

void Box2dFixture::makeCircle(const Path& path, const M23f& transform)
{
    // Distances do not need the offset, and leaving it out keeps float digits when it is large; it
    // is added again for the centre only.
    M23f linear = transform;
    linear[2] = V2f(0.0f, 0.0f);
    const V2f centre = apply(linear, path.center());
    // Measured after scaling, so an uneven scale takes the longer reach: points one unit from the
    // centre on each axis, under scale (2, 1), give radius 2.
    float radius = 0.0f;
    for (const V2f& p : path.points)
        radius = std::max(radius, glm::distance(apply(linear, p), centre));
    b2CircleShape circle;
    circle.m_radius = radius * Box2dManager::PHYSICS_SCALE;
    circle.m_p = fixtureToBox2d(transform[2] + centre);
    addShape(circle);
}

void Box2dFixture::makePolygons(const Path& path, const M23f& transform)
{
    std::vector<b2Polygon> pieces;
    path.getConvexPolygons(pieces, kMaxPieces);
    // An unusable first piece ends the build without looking at the others.
    if (pieces.empty() || !pieces.front().IsUsable())
        return;
    for (const b2Polygon& piece : pieces) {
        const int n = piece.vertexCount;
        if (n < 3)
            continue;
        // All checks below run on the transformed vertices in Box2D units, since the scale can
        // make a sound piece too small or move it too far out.
        std::vector<b2Vec2> vertices(n);
        for (int i = 0; i < n; ++i)
            vertices[i] = fixtureToBox2d(apply(transform, V2f(piece.x[i], piece.y[i])));
        bool shortEdge = false;
        for (int i = 0; i < n && !shortEdge; ++i)
            shortEdge = b2DistanceSquared(vertices[i], vertices[(i + 1) % n]) < kMinEdgeLengthSquared;
        // Pieces dropped here, or by box2dAcceptsPolygon, go without a notice; those out of reach
        // or not finite are counted for one.
        if (shortEdge)
            continue;
        // Has to come before box2dAcceptsPolygon, which relies on finite vertices. A NaN passes
        // the edge test above, as its comparison is false.
        if (const char* why = unreachable(vertices.data(), n, 0.0f)) {
            leaveOut(why);
            continue;
        }
        if (!box2dAcceptsPolygon(vertices.data(), n))
            continue;
        b2PolygonShape polygon;
        polygon.Set(vertices.data(), n);
        addShape(polygon);
    }
}

void Box2dFixture::destroyFixtures()
{
    Box2dBody* b = body();
    b2Body* physical = b ? b->body() : nullptr;
    if (physical && refusedWhileStepping("destroying the shapes")) {
        // They stay with the body until it goes, but no longer speak for
        // this component.
        for (b2Fixture* f : m_fixtures)
            f->GetUserData().pointer = 0;
        m_fixtures.clear();
        return;
    }
    // Each pointer leaves the list, and the listener is told, before Box2D frees the fixture, so
    // callbacks during the destruction do not find it in m_fixtures. Without a body nothing is
    // destroyed and only the list empties, because Box2D frees fixtures together with their body.
    while (!m_fixtures.empty()) {
        b2Fixture* f = m_fixtures.back();
        m_fixtures.pop_back();
        Box2dListener::forgetFixture(f);
        if (physical)
            physical->DestroyFixture(f);
    }
}

b2Fixture* Box2dFixture::addShape(const b2Shape& shape)
{
    Box2dBody* b = body();
    if (!b || !b->body() || refusedWhileStepping("adding a shape"))
        return nullptr;
    // The mass test applies only to a dynamic body; leaveOutUnfitForDynamic makes it up for shapes
    // that were accepted under another body type.
    if (const char* why = unfitShape(shape, b->body()->GetType() == b2_dynamicBody)) {
        leaveOut(why);
        return nullptr;
    }
    b2FixtureDef def = m_template;
    def.shape = &shape;
    // The way back from a Box2D fixture to its component; destroyFixtures sets it to 0 for
    // fixtures it cannot destroy.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D clones the shape, so the caller's local shape may go out of scope afterwards.
    b2Fixture* f = b->body()->CreateFixture(&def);
    if (!f)
        return nullptr;
    // b2Filter has no room for the allowed categories, so the listener holds them per fixture and
    // each new fixture must be entered. This is the saved word; applyCurrentFilter brings the
    // current one.
    Box2dListener::setAllowedCategories(f, m_savedAllowed);
    m_fixtures.push_back(f);
    return f;
}

const char* Box2dFixture::unfitShape(const b2Shape& shape, bool dynamic)
{
    MassPerDensity mass;
    if (shape.GetType() == b2Shape::e_circle) {
        const auto& circle = static_cast<const b2CircleShape&>(shape);
        if (const char* why = unreachable(&circle.m_p, 1, circle.m_radius))
            return why;
        mass = circleMass(circle.m_p, circle.m_radius);
    } else if (shape.GetType() == b2Shape::e_polygon) {
        const auto& polygon = static_cast<const b2PolygonShape&>(shape);
        if (const char* why = unreachable(polygon.m_vertices, polygon.m_count, polygon.m_radius))
            return why;
        mass = polygonMass(polygon.m_vertices, polygon.m_count);
    } else {
        return nullptr; // edges and chains carry no mass
    }
    // The reach check above holds for every body type, the centring check for dynamic ones only,
    // as the others have no mass to centre.
    return dynamic && !centrable(mass) ? kNotCentrable : nullptr;
}

void Box2dFixture::leaveOutUnfitForDynamic()
{
    Box2dBody* b = body();
    b2Body* physical = b ? b->body() : nullptr;
    if (!physical || refusedWhileStepping("leaving out shapes"))
        return;
    // Runs backwards so that an erase shifts only entries already visited.
    for (std::size_t k = m_fixtures.size(); k-- > 0;) {
        b2Fixture* f = m_fixtures[k];
        // Judged as if the body were dynamic, whatever its type is at the moment.
        const char* why = unfitShape(*f->GetShape(), true);
        if (!why)
            continue;
        leaveOut(why);
        m_fixtures.erase(m_fixtures.begin() + static_cast<std::ptrdiff_t>(k));
        Box2dListener::forgetFixture(f);
        physical->DestroyFixture(f);
    }
    tellLeftOut();
}

void Box2dFixture::leaveOut(const char* why)
{
    // Only the first reason is kept: three shapes dropped in one rebuild, the first for its reach,
    // are told as "3 shapes are left out" with that reason.
    if (m_leftOut++ == 0)
        m_leftOutWhy = why;
    if (!m_rebuilding)
        tellLeftOut();
}

void Box2dFixture::tellLeftOut()
{
    if (m_leftOut == 0)
        return;
    const std::string count = m_leftOut == 1 ? "a shape is" : std::to_string(m_leftOut) + " shapes are";
    notify(count + " left out: " + m_leftOutWhy);
    // Cleared after telling, so the next notice counts from 0.
    m_leftOut = 0;
    m_leftOutWhy = nullptr;
}

void Box2dFixture::notify(const std::string& text) const
{
    const std::string node = owner() ? owner()->name().c_str() : "";
    Notices::notify(WarnLevel::Warning, (node + "(" + name().c_str() + "): " + text).c_str(), this);
}

void Box2dFixture::flip(bool horizontal)
{
    Box2dBody* b = body();
    if (!b || !b->body() || refusedWhileStepping("flipping"))
        return;
    // The mirror runs through the body's origin: horizontal negates x, otherwise y.
    const b2Vec2 factor = horizontal ? b2Vec2(-1.0f, 1.0f) : b2Vec2(1.0f, -1.0f);
    auto mirrored = [factor](const b2Vec2& v) { return b2Vec2(factor.x * v.x, factor.y * v.y); };
    for (std::size_t k = m_fixtures.size(); k-- > 0;) {
        b2Fixture* old = m_fixtures[k];
        b2CircleShape circle;
        b2PolygonShape polygon;
        const b2Shape* shape = nullptr;
        if (old->GetType() == b2Shape::e_circle) {
            const auto* source = static_cast<const b2CircleShape*>(old->GetShape());
            circle.m_radius = source->m_radius;
            circle.m_p = mirrored(source->m_p);
            shape = &circle;
        } else if (old->GetType() == b2Shape::e_polygon) {
            const auto* source = static_cast<const b2PolygonShape*>(old->GetShape());
            const int n = source->m_count;
            b2Vec2 vertices[b2_maxPolygonVertices];
            // Mirroring turns counter-clockwise into clockwise, so the vertices are read
            // backwards: (0, 0), (1, 0), (0, 1) becomes (0, 1), (-1, 0), (0, 0), counter-clockwise
            // again.
            for (int i = 0; i < n; ++i)
                vertices[i] = mirrored(source->m_vertices[n - 1 - i]);
            polygon.Set(vertices, n);
            shape = &polygon;
        } else {
            continue;
        }
        // The replacement starts from m_template, so a friction override does not carry over. The
        // current filter does, through applyCurrentFilter after the loop.
        b2FixtureDef def = m_template;
        def.shape = shape;
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        Box2dListener::forgetFixture(old);
        b->body()->DestroyFixture(old);
        b2Fixture* replacement = b->body()->CreateFixture(&def);
        Box2dListener::setAllowedCategories(replacement, m_savedAllowed);
        // Takes the old slot, so the order of m_fixtures stays the same.
        m_fixtures[k] = replacement;
    }
    applyCurrentFilter();
}

// ---- Material

void Box2dFixture::setDensity(float density)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well. A refused value leaves the saved density as it was.
    if (!(density >= 0.0f && density <= MaxDensity)) {
        char text[96];
        std::snprintf(text, sizeof text, "density %g refused: it must lie within 0 .. %g", double(density),
                      double(MaxDensity));
        notify(text);
        return;
    }
    m_template.density = density;
    for (b2Fixture* f : m_fixtures)
        f->SetDensity(density);
    // Box2D's SetDensity does not touch the body's mass, so the mass data must be computed again.
    if (Box2dBody* b = body(); b && b->body())
        b->resetMassData();
}

void Box2dFixture::setFriction(float friction)
{
    m_template.friction = friction;
    overrideFriction(friction);
}

void Box2dFixture::overrideFriction(float friction)
{
    // Box2D mixes the friction into a contact when the contact is created, so contacts that
    // already exist keep their old value. m_template is not touched, which lets resetFriction
    // return to it.
    for (b2Fixture* f : m_fixtures)
        f->SetFriction(friction);
}

void Box2dFixture::resetFriction() { overrideFriction(m_template.friction); }

void Box2dFixture::setRestitution(float restitution)
{
    m_template.restitution = restitution;
    for (b2Fixture* f : m_fixtures)
        f->SetRestitution(restitution);
}

void Box2dFixture::setSensor(bool sensor)
{
    m_template.isSensor = sensor;
    for (b2Fixture* f : m_fixtures)
        f->SetSensor(sensor);
    // A sensor adds no mass. The saved density is overwritten too, so turning the sensor off
    // leaves 0 until a density is set again.
    if (sensor)
        setDensity(0.0f);
}

// ---- Filter

void Box2dFixture::setCollisionCategory(u16 bits)
{
    // Sets the current and the saved word together, which also discards any earlier override.
    m_category = bits;
    m_template.filter.categoryBits = bits;
    applyCurrentFilter();
}

void Box2dFixture::setCollisionCategory(const std::vector<FixedSymbol>& names)
{
    setCollisionCategory(namesToBits(names));
}

void Box2dFixture::setCollisionMask(u16 bits)
{
    m_mask = bits;
    m_template.filter.maskBits = bits;
    applyCurrentFilter();
}

void Box2dFixture::setCollisionMask(const std::vector<FixedSymbol>& names) { setCollisionMask(namesToBits(names)); }

void Box2dFixture::setExcludeMask(u16 bits)
{
    // Stored as the complement: excluding 0x0003 allows 0xFFFC. The cast drops the upper bits that
    // ~ produces after promotion to int.
    m_allowed = m_savedAllowed = static_cast<u16>(~bits);
    applyCurrentFilter();
}

void Box2dFixture::setExcludeMask(const std::vector<FixedSymbol>& names) { setExcludeMask(namesToBits(names)); }

std::vector<FixedSymbol> Box2dFixture::collisionCategory() const { return bitsToNames(m_category); }

std::vector<FixedSymbol> Box2dFixture::collisionMask() const { return bitsToNames(m_mask); }

std::vector<FixedSymbol> Box2dFixture::excludeMask() const { return bitsToNames(static_cast<u16>(~m_allowed)); }

Box2dFixture::CollisionFilter Box2dFixture::collisionFilter() const
{
    // Gives the component's own mask even while it is inactive, unlike the words
    // applyCurrentFilter puts on the fixtures.
    return CollisionFilter{m_category, m_mask, m_allowed, m_template.filter.groupIndex};
}

void Box2dFixture::overrideCollisionCategory(u16 bits, Override::Enum mode)
{
    // m_template keeps the saved category, which resetCollisionCategory copies back.
    m_category = overridden(m_category, bits, mode);
    applyCurrentFilter();
}

void Box2dFixture::overrideCollisionMask(u16 bits, Override::Enum mode)
{
    m_mask = overridden(m_mask, bits, mode);
    applyCurrentFilter();
}

void Box2dFixture::overrideExcludeMask(u16 bits, Override::Enum mode)
{
    // The word kept is the allowed one: excluding clears its bits.
    const u16 excluded = overridden(static_cast<u16>(~m_allowed), bits, mode);
    // With 0xFFFC allowed, 3 is excluded; adding 4 makes it 7 and leaves 0xFFF8 allowed.
    m_allowed = static_cast<u16>(~excluded);
    applyCurrentFilter();
}

void Box2dFixture::resetCollisionCategory()
{
    m_category = m_template.filter.categoryBits;
    applyCurrentFilter();
}

void Box2dFixture::resetCollisionMask()
{
    m_mask = m_template.filter.maskBits;
    applyCurrentFilter();
}

void Box2dFixture::resetExcludeMask()
{
    m_allowed = m_savedAllowed;
    applyCurrentFilter();
}

void Box2dFixture::addCollisionMask(const std::vector<FixedSymbol>& names)
{
    overrideCollisionMask(namesToBits(names), Override::Add);
}

void Box2dFixture::removeCollisionMask(const std::vector<FixedSymbol>& names)
{
    overrideCollisionMask(namesToBits(names), Override::Remove);
}

void Box2dFixture::replaceCollisionMask(const std::vector<FixedSymbol>& names)
{
    overrideCollisionMask(namesToBits(names), Override::Replace);
}

void Box2dFixture::addCollisionCategory(const std::vector<FixedSymbol>& names)
{
    overrideCollisionCategory(namesToBits(names), Override::Add);
}

void Box2dFixture::removeCollisionCategory(const std::vector<FixedSymbol>& names)
{
    overrideCollisionCategory(namesToBits(names), Override::Remove);
}

void Box2dFixture::addExcludeMask(const std::vector<FixedSymbol>& names)
{
    overrideExcludeMask(namesToBits(names), Override::Add);
}

void Box2dFixture::removeExcludeMask(const std::vector<FixedSymbol>& names)
{
    overrideExcludeMask(namesToBits(names), Override::Remove);
}

void Box2dFixture::setCollisionGroup(u16 group)
{
    // Box2D reads the group as signed, so 65535 becomes -1. In its default filtering an equal
    // negative group never collides and an equal positive one always does. The group has no
    // separate current value: it lives in m_template, and rebuilt shapes carry it on.
    m_template.filter.groupIndex = static_cast<int16>(group);
    applyCurrentFilter();
}

void Box2dFixture::applyCurrentFilter()
{
    // Inactive means mask 0 on the fixtures only; m_mask keeps its bits, so activating again
    // restores them.
    applyFilter(CollisionFilter{m_category, active() ? m_mask : u16(0), m_allowed, m_template.filter.groupIndex});
}

void Box2dFixture::applyFilter(const CollisionFilter& filter)
{
    b2Filter words;
    words.categoryBits = filter.category;
    words.maskBits = filter.mask;
    words.groupIndex = filter.group;
    // Both halves must be set for each fixture: the b2Filter words in Box2D and the allowed
    // categories in the listener.
    for (b2Fixture* f : m_fixtures) {
        f->SetFilterData(words);
        Box2dListener::setAllowedCategories(f, filter.allowedCategories);
    }
}

// ---- Contact events

void Box2dFixture::setContactEvent(EventHandle* event, bool on, const char* eventName)
{
    *event = EventHandle();
    // Switching off, or having no owner, leaves the handle empty, and the getters then return
    // null.
    if (!on || !owner())
        return;
    // A component named "foot" sends "foot_onBeginContact", an unnamed one plain "onBeginContact",
    // which keeps several fixtures on one node apart. The name is read at this moment; a longer
    // one is cut to 255 characters.
    std::string full = name().empty() ? std::string(eventName) : std::string(name().c_str()) + "_" + eventName;
    if (full.size() >= kEventNameLength)
        full.resize(kEventNameLength - 1);
    *event = Singleton<EventManager>::instance()->getEventHandle(owner(), full.c_str());
}

void Box2dFixture::setUseBeginContactEvent(bool on) { setContactEvent(&m_beginContactEvent, on, "onBeginContact"); }

void Box2dFixture::setUseEndContactEvent(bool on) { setContactEvent(&m_endContactEvent, on, "onEndContact"); }

Event* Box2dFixture::beginContactEvent() const
{
    // Resolved from the handle on each call instead of keeping an Event pointer.
    return m_beginContactEvent.empty() ? nullptr : Singleton<EventManager>::instance()->resolve(m_beginContactEvent);
}

Event* Box2dFixture::endContactEvent() const
{
    return m_endContactEvent.empty() ? nullptr : Singleton<EventManager>::instance()->resolve(m_endContactEvent);
}

// ---- Queries and handlers

bool Box2dFixture::isInside(V2f point) const
{
    // The point is in world units; TestPoint applies the body's transform itself.
    const b2Vec2 p = fixtureToBox2d(point);
    for (const b2Fixture* f : m_fixtures)
        if (f->TestPoint(p))
            return true;
    return false;
}

void Box2dFixture::onFixtureDestroyed(b2Fixture* fixture)
{
    // Box2D frees a body's fixtures newest first, so searching from the back finds each one
    // quickly. The fixture is only taken off the list, as Box2D destroys it itself.
    auto it = std::find(m_fixtures.rbegin(), m_fixtures.rend(), fixture);
    // A reverse iterator's base() lies one past its element, so the step by std::next makes it
    // point at the element itself.
    if (it != m_fixtures.rend())
        m_fixtures.erase(std::next(it).base());
}

void Box2dFixture::onEdited(void*) { resetFixtures(true); }

void Box2dFixture::onPreSolveCollision(void* payload)
{
    auto* record = static_cast<Box2dContact*>(payload);
    // The event belongs to the node, so records for its other fixtures arrive here too and are
    // passed over.
    if (!record || record->ownFixture != this || !record->contact)
        return;
    const NodeFilter* filter = nodeFilter();
    Node* other = record->otherBody ? record->otherBody->owner() : nullptr;
    // Holds for the current step only, because Box2D enables a contact again each time it updates
    // it; the filter is therefore asked on every pre-solve. With no filter, or no component on the
    // other body, the contact stays as it is.
    if (filter && other && !filter->filter(other))
        record->contact->SetEnabled(false);
}

void Box2dFixture::connectEditEvents()
{
    Node* node = owner();
    if (!node)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    auto connect = [this, events](Node* on, const char* eventName) {
        Event* e = events->getEvent(on, eventName);
        e->connectMethod<Box2dFixture, &Box2dFixture::onEdited>(this);
        events->addSubscriber(this, e);
    };
    connect(node, "onScaleEdited");
    // A path on the own node moves with the body, so only its points matter. A path on another
    // node enters the shape through that node's local transformation, so its rotation, position
    // and scale are watched as well.
    if (m_pathNode.empty()) {
        connect(node, "pathChanged");
        return;
    }
    if (Node* child = node->getChildByPath(m_pathNode.c_str()))
        for (const char* eventName : {"pathChanged", "onRotationEdited", "onPositionEdited", "onScaleEdited"})
            connect(child, eventName);
}

void Box2dFixture::findNodeFilter()
{
    m_nodeFilter = PoolHandle();
    Node* node = owner();
    // The filter is matched by name: it must be a NodeFilter on the same node with this
    // component's name, so an unnamed fixture has none.
    if (name().empty() || !node)
        return;
    NodeFilter* filter = node->getComponent<NodeFilter>(name());
    if (!filter)
        return;
    m_nodeFilter = filter->handle;
    // The pre-solve event of the body of the first fixture.
    Box2dBody* solved = m_fixtures.empty() ? body() : bodyComponent(m_fixtures.front()->GetBody());
    // The body sends pre-solve events only while they are switched on, and they are off by
    // default; without this the handler connected below would not be called.
    if (solved)
        solved->setUsePreSolveEvent(true);
    EventManager* events = Singleton<EventManager>::instance();
    Event* e = events->getEvent(node, "onPreSolveCollision");
    e->connectMethod<Box2dFixture, &Box2dFixture::onPreSolveCollision>(this);
    events->addSubscriber(this, e);
}

} // namespace KRN
