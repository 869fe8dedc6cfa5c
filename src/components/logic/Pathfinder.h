#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

class AStar;

// A node's way to ask the grid's AStar for paths: it holds the search
// parameters, sends a request, and hears the answer as "pathFound" or
// "pathNotFound" on its own node (payload: this), within the request when
// the AStar's per-tick budget is unlimited and nothing waits before it,
// else in a later tick. The points, start cell's centre first, are then
// read through hasMoreTargets / getCurrentTarget / nextTarget; each answer
// replaces them.
//
// "unpassableCost" is the saved threshold; "overrideUnpassableCost" and
// "resetUnpassableCost" change the current one only, and a save
// ("userDataSaved", "transcendingNodeSaved") restores the saved one.
// "visible" draws the found path in the editor's debug stage.
class Pathfinder : public Component {
    KRN_COMPONENT(Pathfinder, Component, UpdateStage::DebugDraw)
public:
    struct Def : Component::Def {
        bool visible = false;
        std::vector<i32> wayCost; // empty: the default table at DefApplied
        V2i groundCost{0, 0};     // x: steps into grounded cells, y: the others
        u8 unpassableCost = 200;
        V2f fromPosition{0.0f, 0.0f};
        V2f toPosition{0.0f, 0.0f};
        Symbol collisionGrid; // empty: "collisionGrid"
        bool checkTargetSurrounding = true;
        bool treatWallsAsGround = false;
    };

    // Steps down-left, down, down-right, left, none, right, up-left, up, up-right.
    static const std::vector<i32>& defaultWayCost();

    static void declareProperties(ComponentProperties<Pathfinder>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // DebugDraw: the found path while visible.
    void update(UpdateStage::Enum stage);

    // A search from "fromPosition" to "toPosition".
    void findPath();
    // A search from the node's position to the point.
    void findPath(V2f to);
    // Announces "pathNotFound"; a request that is out is still answered later.
    void cancelPathfinding();
    // The AStar's answer (the points are in place).
    void setFoundPath(bool found);
    void setFindPath(bool find);

    bool hasMoreTargets() const { return m_target < m_points.size(); }
    // (0, 0) past the last point.
    V2f getCurrentTarget() const { return hasMoreTargets() ? m_points[m_target] : V2f(0.0f, 0.0f); }
    void nextTarget()
    {
        if (hasMoreTargets())
            ++m_target;
    }

    bool isReachable(V2f point) const { return isReachable(point, checkTargetSurrounding); }
    bool isReachable(V2f point, bool checkSurrounding) const;
    // Only the low 8 bits of the truncated threshold count (300 tests against 44).
    bool isReachable(V2f point, bool checkSurrounding, float threshold) const;

    // The found path in green; with `state` also the AStar's search.
    void draw(bool state) const;

    Symbol collisionGrid() const { return m_collisionGrid; }
    // The full name of the AStar's node; applied from SceneLoaded on.
    void setCollisionGrid(Symbol name);
    AStar* aStar() const { return m_aStar.get(); }

    u8 unpassableCost() const { return m_unpassableCost; }
    void setSavedUnpassableCost(u8 cost) { m_unpassableCost = m_savedUnpassableCost = cost; }
    void setUnpassableCost(u8 cost) { m_unpassableCost = cost; }
    void resetUnpassableCost() { m_unpassableCost = m_savedUnpassableCost; }
    void onSync(void*) { resetUnpassableCost(); }

    bool found() const { return m_found; }
    bool searching() const { return m_searching; }
    const std::vector<V2f>& points() const { return m_points; }
    // Where the AStar writes an answer's points.
    std::vector<V2f>& pointList() { return m_points; }

    bool visible = false;
    std::vector<i32> wayCost;
    V2i groundCost{0, 0};
    V2f fromPosition{0.0f, 0.0f};
    V2f toPosition{0.0f, 0.0f};
    bool checkTargetSurrounding = true;
    bool treatWallsAsGround = false;

private:
    ComponentRef<AStar> m_aStar;
    Symbol m_collisionGrid;
    u8 m_unpassableCost = 200;
    u8 m_savedUnpassableCost = 200;
    bool m_found = false;
    bool m_searching = false;
    std::vector<V2f> m_points;
    std::size_t m_target = 0;
};

} // namespace KRN
