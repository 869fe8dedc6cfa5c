#pragma once

#include "components/ai/NavigateBehaviour.h"

#include <vector>

namespace KRN {

class WayPoint;

// The base of behaviours that roam over the level's way points of one
// "group" (empty: the way points without groups). The list is collected
// when the group is set and at SceneLoaded; way points made later join at
// the next collection. They are held by handle.
class WayPointBehaviour : public NavigateBehaviour {
    KRN_ABSTRACT_COMPONENT(WayPointBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {
        Symbol group;
    };

    static void declareProperties(ComponentProperties<WayPointBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;

    Symbol group() const { return m_group; }
    void setGroup(Symbol group);
    // Every active way point of the group, in the pool's order.
    void getWayPoints();
    // The live ones.
    std::vector<WayPoint*> wayPoints() const;
    size_t wayPointCount() const { return m_wayPoints.size(); }

protected:
    std::vector<PoolHandle> m_wayPoints;

private:
    Symbol m_group;
};

// Walks to a random way point of its group (scattered by up to
// "targetVariance" on each axis), drawing up to four times for one the
// navigator can reach and trying again 0.05 s later when none is; it picks
// anew when a route comes out unreachable and, with "pickOnStopMoving",
// whenever it stops.
class PickRandomWayPointBehaviour : public WayPointBehaviour {
    KRN_COMPONENT(PickRandomWayPointBehaviour, WayPointBehaviour, 0)
public:
    struct Def : WayPointBehaviour::Def {
        bool pickOnStopMoving = false;
        float targetVariance = 0.0f;
    };

    static void declareProperties(ComponentProperties<PickRandomWayPointBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum) {}

    void setNewTarget();
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void onRouted(void*);
    void onStopMoving(void*);

    bool pickOnStopMoving = false;
    float targetVariance = 0.0f;

private:
    void pickLater();
    PoolHandle repickTask();

    PoolHandle m_task;
};

// Starts at the way point nearest the creature (chosen at SceneLoaded) and
// on every stop hops on to a random neighbour of the way point it was
// heading for. Entering the state again without a stop starts from the
// same way point.
class WayPointHoppingBehaviour : public WayPointBehaviour {
    KRN_COMPONENT(WayPointHoppingBehaviour, WayPointBehaviour, 0)
public:
    struct Def : WayPointBehaviour::Def {};

    static void declareProperties(ComponentProperties<WayPointHoppingBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    void getClosestWayPoint();
    void navigateToRandomNeighbour();
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void onStopMoving(void*);

    // Full names; empty when there is none.
    Symbol startWayPoint() const;
    Symbol targetNode() const;

private:
    PoolHandle m_start;
    PoolHandle m_targetNode;
};

} // namespace KRN
