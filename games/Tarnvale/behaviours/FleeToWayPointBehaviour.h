#pragma once

#include "components/ai/NavigateBehaviour.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class WayPoint;
class WorldView;
} // namespace KRN

namespace KorrinGames {

// Flees from the world view's intruder to the way points of "group" (empty:
// those without groups): a flee point "targetDistance" away from the
// intruder (with "projectToLookDirection" horizontally away, turned with
// the body), the way point nearest it, and once arrived there (or when it
// cannot be reached) that way point's reachable neighbour farthest from the
// intruder. A running flight is re-planned only when the intruder has moved
// more than 2 units; the logic runs about every 4/60 s. Way points are held
// by handle: a gone one leaves the list.
class FleeToWayPointBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(FleeToWayPointBehaviour, KRN::NavigateBehaviour,
                  KRN::UpdateStage::TickLogic | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        bool visible = true;
        bool projectToLookDirection = true;
        KRN::Symbol group;
        float targetDistance = 10.0f;
    };
    static void declareProperties(KRN::ComponentProperties<FleeToWayPointBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    // Appends the active way points of the group; the list is not cleared.
    void gatherWaypoints();
    // The way point nearest p (the first of equals); gathers first when the
    // list is empty; null without way points.
    KRN::WayPoint* getClosestWayPoint(KRN::V2f p);
    // The reachable neighbour of w farthest from p, else w itself.
    KRN::WayPoint* getFarthestNeighbour(KRN::WayPoint* w, KRN::V2f p);

    KRN::WorldView* worldView() const;
    KRN::WayPoint* selectedWayPoint() const;
    KRN::V2f fleePoint() const { return m_fleePoint; }
    KRN::V2f lastIntruderPosition() const { return m_lastIntruderPosition; }
    size_t wayPointCount() const { return m_wayPoints.size(); }

    bool visible = true;
    bool projectToLookDirection = true;
    KRN::Symbol group;
    float targetDistance = 10.0f;

private:
    void fleeStep();
    void draw();

    KRN::PoolHandle m_worldView;
    KRN::V2f m_lastIntruderPosition{0.0f, 0.0f};
    KRN::V2f m_fleePoint{0.0f, 0.0f};
    KRN::PoolHandle m_selected;
    std::vector<KRN::PoolHandle> m_wayPoints;
};

} // namespace KorrinGames
