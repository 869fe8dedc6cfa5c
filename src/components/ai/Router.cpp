/*
 * Turns two positions into a list of points to follow, by a Dijkstra search over the directed
 * links between way points. The way points are collected at SceneLoaded; findRoute then picks the
 * entries nearest both positions, searches between them, puts the positions themselves around the
 * result and lets postProcessRoute drop end way points that turn too sharply. The search keeps its
 * weights and back pointers inside the shared wayPoints list, so it resets them at the start of a
 * run. Those pointers and the start and goal iterators rely on a std::list not moving its entries.
 */
#include "components/ai/Router.h"

#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace KRN {

KRN_REGISTER_COMPONENT(Router)

void Router::declareProperties(ComponentProperties<Router>& p)
{
    p.field("group", &Router::group, &Def::group);
    p.field("wayPointDropAngle", &Router::wayPointDropAngle, &Def::wayPointDropAngle,
            "hint='angle threshold to drop first/last waypoint, to route more directly'");
    p.field("visible", &Router::visible, &Def::visible);
}

void Router::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        found = false;
        // Clearing a list invalidates iterators to its elements, so the iterators are set back to
        // end() directly after their list is cleared.
        route.clear();
        currentRoutePoint = route.end();
        wayPoints.clear();
        startWayPoint = goalWayPoint = wayPoints.end();
    } else if (stage == InitStage::SceneLoaded) {
        getWayPoints();
    }
}

void Router::deInit()
{
    Super::deInit();
    route.clear();
    currentRoutePoint = route.end();
    wayPoints.clear();
    startWayPoint = goalWayPoint = wayPoints.end();
}

void Router::getWayPoints()
{
    wayPoints.clear();
    startWayPoint = goalWayPoint = wayPoints.end();
    std::vector<Component*> all;
    ComponentManager::getComponents(all, WayPoint::_info.type);
    for (Component* c : all) {
        WayPoint* w = static_cast<WayPoint*>(c);
        if (w->active() && w->hasGroup(group))
            wayPoints.push_back({w->handle, FLT_MAX, nullptr});
    }
}

Router::WayPointList::iterator Router::findClosestPoint(V2f p)
{
    auto best = wayPoints.end();
    float bestDistance = FLT_MAX;
    for (auto it = wayPoints.begin(); it != wayPoints.end(); ++it) {
        const WayPoint* w = resolveComponent<WayPoint>(it->wayPoint);
        if (!w || !w->owner())
            continue;
        // Squared distances order the points just as distances do, without a square root: an
        // offset of (3, 4) counts as 25.
        const V2f d = w->owner()->worldPosition() - p;
        const float distance = glm::dot(d, d);
        // The first test accepts the first live entry even if its squared distance overflows to
        // infinity; the strict comparison then keeps the earlier entry on a tie.
        if (best == wayPoints.end() || distance < bestDistance) {
            best = it;
            bestDistance = distance;
        }
    }
    return best;
}

void Router::findRoute(V2f from, V2f to)
{
    if (initStage() < InitStage::SceneLoaded)
        return;
    route.clear();
    currentRoutePoint = route.end();
    startWayPoint = findClosestPoint(from);
    goalWayPoint = findClosestPoint(to);
    // A failed search adds no points, so the route becomes the straight line [from, to] with found
    // false. The two ends must be added after the search, because it builds its chain with
    // push_front.
    found = searchRoute();
    route.push_front({from, true, 0});
    route.push_back({to, true, 0});
    postProcessRoute();
    // The start position is a valid current point here, since post-processing does not deactivate
    // the first point.
    currentRoutePoint = route.begin();
}

bool Router::searchRoute()
{
    if (startWayPoint == wayPoints.end() || goalWayPoint == wayPoints.end())
        return false;
    std::vector<WeightedWayPoint*> open;
    open.reserve(wayPoints.size());
    for (WeightedWayPoint& entry : wayPoints) {
        // FLT_MAX stands for "not reached yet"; weights and back pointers of the previous search
        // must not leak into this one.
        entry.weight = FLT_MAX;
        entry.previous = nullptr;
        // A way point destroyed since the list was made takes no part.
        if (resolveComponent<WayPoint>(entry.wayPoint))
            open.push_back(&entry);
    }
    startWayPoint->weight = 0.0f;
    // From here on open stays sorted by weight, so its front is the cheapest point not yet
    // settled.
    std::stable_sort(open.begin(), open.end(), &CloserWayPoint);
    const PoolHandle goal = goalWayPoint->wayPoint;
    while (!open.empty()) {
        WeightedWayPoint* s = open.front();
        open.erase(open.begin());
        // If even the cheapest open point is unreached, nothing left can be reached from the
        // start, the goal included.
        if (s->weight == FLT_MAX)
            return false;
        if (s->wayPoint == goal)
            break;
        const WayPoint* w = resolveComponent<WayPoint>(s->wayPoint);
        if (!w)
            continue;
        bool resort = false;
        for (const auto& [neighbour, edge] : w->weightedNeighbours()) {
            if (!neighbour->hasGroup(group))
                continue;
            auto at = std::find_if(open.begin(), open.end(), [target = neighbour->handle](const WeightedWayPoint* e) {
                return e->wayPoint == target;
            });
            // A neighbour missing from open is either settled, and as weights are distances no
            // later path can be cheaper, or not in this router's list.
            if (at == open.end())
                continue;
            const float g = s->weight + edge;
            if (g < (*at)->weight) {
                (*at)->weight = g;
                (*at)->previous = s;
                // Sorting is needed only if the lowered entry now undercuts the one before it.
                // With weights 2, 5, 9, lowering 9 to 7 keeps the order, while lowering it to 3
                // does not.
                if (at != open.begin() && (*std::prev(at))->weight > g)
                    resort = true;
            }
        }
        if (resort)
            std::stable_sort(open.begin(), open.end(), &CloserWayPoint);
    }
    // Follows the back pointers from goal to start; push_front reverses them into travelling
    // order. If start and goal are the same entry, the route gets that single way point.
    for (const WeightedWayPoint* e = &*goalWayPoint; e; e = e == &*startWayPoint ? nullptr : e->previous) {
        const WayPoint* w = resolveComponent<WayPoint>(e->wayPoint);
        if (w && w->owner())
            route.push_front({w->owner()->worldPosition(), true, 0});
    }
    return true;
}

namespace {

// The dot product of the unit vectors b - a and d - b; NaN for a zero-length segment.
float routerTurn(V2f a, V2f b, V2f d)
{
    const V2f first = b - a, second = d - b;
    const float l1 = glm::length(first), l2 = glm::length(second);
    // The callers test the result with "< c", which is false for NaN, so a point that coincides
    // with a neighbour is kept.
    if (l1 == 0.0f || l2 == 0.0f)
        return NAN;
    return glm::dot(first / l1, second / l2);
}

} // namespace

void Router::postProcessRoute()
{
    // Without a way point between from and to there is nothing to drop.
    if (route.size() < 3)
        return;
    constexpr float pi = std::numbers::pi_v<float>;
    // The result is compared as a cosine: 1 is straight on, 0 a right angle, -1 a full reversal.
    // With 90 degrees c is 0, so in (0, 0), (-1, 0), (5, 0) the middle point gives -1 and is
    // dropped. With the default 180 c is -1, which the product does not go below except by
    // rounding.
    const float radians = std::remainder(wayPointDropAngle * pi / 180.0f, 2.0f * pi);
    const float c = std::cos(radians);
    {
        auto a = route.begin();
        auto b = Route::nextActive(route, a);
        auto d = Route::nextActive(route, b);
        if (b != route.end() && d != route.end() && routerTurn(a->position, b->position, d->position) < c)
            b->active = false;
    }
    {
        // Backwards: the first point stands for none.
        auto previousOrFirst = [this](Route::Iterator it) {
            while (it != route.begin()) {
                --it;
                if (it->active)
                    return it;
            }
            return route.begin();
        };
        auto a = std::prev(route.end());
        if (!a->active)
            a = previousOrFirst(a);
        auto b = previousOrFirst(a);
        auto d = previousOrFirst(b);
        // If the first pass dropped the only way point, b is now the start position, which must
        // stay; the test against begin() ensures that.
        if (b != route.begin() && routerTurn(a->position, b->position, d->position) < c)
            b->active = false;
    }
}

void Router::update(UpdateStage::Enum)
{
    if (visible)
        draw();
}

void Router::draw()
{
    const V4f cyan(0.0f, 1.0f, 1.0f, 1.0f), grey(0.5f, 0.5f, 0.5f, 1.0f);
    auto kept = route.end();
    for (auto it = route.begin(); it != route.end(); ++it) {
        if (it->active) {
            // kept stays on the last active point, so the cyan line bypasses dropped points, and
            // each of those hangs on a grey line from the active point before it.
            if (kept != route.end())
                Primitives::drawLine(kept->position, it->position, cyan);
            kept = it;
        } else if (kept != route.end()) {
            Primitives::drawLine(kept->position, it->position, grey);
        }
    }
    if (currentRoutePoint != route.end())
        Primitives::drawCircle(currentRoutePoint->position, 2.5f, cyan, false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
}

} // namespace KRN
