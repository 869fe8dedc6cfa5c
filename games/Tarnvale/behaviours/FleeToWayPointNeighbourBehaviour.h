#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/IntruderBehaviour.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Navigate;
class WayPoint;
} // namespace KRN

namespace KorrinGames {

// Flees from the world view's intruder by hopping along the way-point graph
// of "group": from the way point it is at (or nearest, when it is more than
// 7 units off on an axis) to the neighbour farthest from the intruder, or
// with "preferHeight" to the highest one when that is farther from the
// intruder than where it stands. Targets it failed to reach are skipped
// until it arrives somewhere or its nearest way point changes. Every
// "researchDelay" seconds (negative: never) it chooses again; a stop asks
// for one search in the next FrameDraw however many stops came.
class FleeToWayPointNeighbourBehaviour : public KRN::IntruderBehaviour {
    KRN_COMPONENT(FleeToWayPointNeighbourBehaviour, KRN::IntruderBehaviour,
                  KRN::UpdateStage::FrameDraw | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::IntruderBehaviour::Def {
        bool visible = true;
        float targetPreviewFactor = 0.0f;
        KRN::Symbol group;
        float researchDelay = 0.5f;
        bool preferHeight = false;
    };
    static void declareProperties(KRN::ComponentProperties<FleeToWayPointNeighbourBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage) override;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    void flee();
    void onStopMoving(void*);
    void onRouted(void*);
    void gatherWaypoints();
    // Makes the way point nearest the creature the current one.
    void getClosestWayPoint();
    // Where the debug drawing shows the intruder heading.
    KRN::V2f projectedTarget() const;

    KRN::Navigate* navigate() const;
    KRN::WayPoint* currentWayPoint() const;
    KRN::WayPoint* targetWayPoint() const;
    // The live ones; gone way points leave the list.
    std::vector<KRN::WayPoint*> failedWayPoints();
    bool fleeRequested() const { return m_fleeRequested; }

    bool visible = true;
    float targetPreviewFactor = 0.0f;
    KRN::Symbol group;
    float researchDelay = 0.5f;
    bool preferHeight = false;

private:
    void draw();
    bool failed(const KRN::WayPoint* w);

    KRN::PoolHandle m_navigate;
    BehaviourTimer m_fleeTask;
    KRN::PoolHandle m_current;
    KRN::PoolHandle m_target;
    std::vector<KRN::PoolHandle> m_wayPoints;
    std::vector<KRN::PoolHandle> m_failed;
    bool m_fleeRequested = false;
};

} // namespace KorrinGames
