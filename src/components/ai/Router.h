#pragma once

#include "components/ai/Route.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <list>
#include <vector>

namespace KRN {

class WayPoint;

// Finds the cheapest chain of way points of one group ("group"; empty: the
// way points without groups) between two positions: from the way point
// nearest the start to the one nearest the goal, over the directed links.
// The route is [from, way points..., to]; an end way point that would make
// the creature turn back by more than "wayPointDropAngle" degrees is
// dropped (its flag cleared). The way points are those alive at SceneLoaded,
// held by handle: a destroyed one drops out of later routes.
class Router : public Component {
    KRN_COMPONENT(Router, Component, UpdateStage::DebugDraw)
public:
    struct Def : Component::Def {
        Symbol group;
        float wayPointDropAngle = 180.0f;
        bool visible = false;
    };
    static void declareProperties(ComponentProperties<Router>& p);

    struct WeightedWayPoint {
        PoolHandle wayPoint;
        float weight = 0.0f;
        WeightedWayPoint* previous = nullptr;
    };
    using WayPointList = std::list<WeightedWayPoint>;

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // Nothing before SceneLoaded. Then `found` and `route` tell the result.
    void findRoute(V2f from, V2f to);
    // The live entry nearest p (the first on a tie); the end for none.
    WayPointList::iterator findClosestPoint(V2f p);
    static bool CloserWayPoint(const WeightedWayPoint* a, const WeightedWayPoint* b) { return a->weight < b->weight; }
    // Every active way point of the group, in registry order.
    void getWayPoints();
    void draw();

    Symbol group;
    float wayPointDropAngle = 180.0f;
    bool visible = false;
    Route::List route;
    Route::Iterator currentRoutePoint = route.end();
    bool found = false;
    WayPointList wayPoints;
    WayPointList::iterator startWayPoint = wayPoints.end();
    WayPointList::iterator goalWayPoint = wayPoints.end();

private:
    bool searchRoute();
    void postProcessRoute();
};

} // namespace KRN
