#pragma once

#include "components/ai/Route.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

class PilotBase;
class Pathfinder;

// Moves a creature towards a target point: a route of coarse points
// (straight, or through the way points of the node's Router), each leg a
// path of fine points (the node's Pathfinder's grid path, or straight), and
// every tick the unit direction towards the current path point written into
// the node's pilot, which it switches on and off as movement starts and
// stops ("startMoving", "stopMoving"; "routed" when a leg's path is built;
// all on the own node with this as payload).
//
// "targetReachedDistance", "useRouter" and "usePathFinder" are overridable
// settings (saved and live; "override..." and "reset..." touch the live one;
// a save brings the saved ones back). A target given while the level loads
// is acted on when it starts. Pilot and pathfinder are held by handle; a
// node without a pilot is reported once and not steered.
class Navigate : public Component {
    KRN_COMPONENT(Navigate, Component, UpdateStage::TickControl | UpdateStage::DebugDraw)
public:
    struct Def : Component::Def {
        float targetReachedDistance = 0.0f;
        V2f target{0.0f, 0.0f}; // not written to scene files
        bool useRouter = true;
        bool usePathFinder = true;
        float newTargetMinOffset = 0.0f;
        float pointReachedDistance = 1.0f;
        bool neverGoBack = false;
        bool checkMissedPathPoints = false;
        bool visible = false;
    };
    static void declareProperties(ComponentProperties<Navigate>& p);

    static constexpr float NoTarget = 3.4028235e38f;

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void setTarget(V2f p);
    V2f target() const { return m_target; }
    // A route to where the creature stands, which runs out at once.
    virtual void stop() { setTarget(currentPosition()); }

    bool isReachable(V2f p) const;
    bool isReachable(V2f p, bool checkSurrounding) const;

    bool isNearTarget() const;
    bool targetReached() const { return m_currentRoutePoint == m_route.end() && m_pathActive; }
    bool done() const { return m_currentRoutePoint == m_route.end() || !m_pathActive; }
    bool targetReachable() const { return m_pathActive; }
    bool pathDone() const;

    void nextSubTarget();
    Route::Iterator targetNextRoutePoint();
    void onRouted(void*);
    // The save events bring the saved settings back; derived navigators add theirs.
    virtual void onSync(void*);

    // ---- Overridable by derived navigators
    virtual void postProcessPath();
    virtual Route::Iterator targetNextPathPoint();
    virtual void directTo(V2f d);
    virtual bool pointReached(V2f d) const;
    virtual V2f currentPosition() const;
    virtual void update(UpdateStage::Enum stage);

    // ---- Settings
    float targetReachedDistance() const { return m_targetReachedDistance; }
    void setSavedTargetReachedDistance(float d) { m_targetReachedDistance = m_savedTargetReachedDistance = d; }
    void setTargetReachedDistance(float d) { m_targetReachedDistance = d; }
    void resetTargetReachedDistance() { m_targetReachedDistance = m_savedTargetReachedDistance; }
    bool useRouter() const { return m_useRouter; }
    void setSavedUseRouter(bool on) { m_useRouter = m_savedUseRouter = on; }
    void setUseRouter(bool on) { m_useRouter = on; }
    bool savedUseRouter() const { return m_savedUseRouter; }
    bool usePathFinder() const { return m_usePathFinder; }
    void setSavedUsePathFinder(bool on) { m_usePathFinder = m_savedUsePathFinder = on; }
    void setUsePathFinder(bool on) { m_usePathFinder = on; }
    void resetUsePathFinder() { m_usePathFinder = m_savedUsePathFinder; }

    float newTargetMinOffset = 0.0f;
    float pointReachedDistance = 1.0f;
    bool neverGoBack = false;
    bool checkMissedPathPoints = false;
    bool visible = false;

    // ---- State, for derived navigators and tests
    Route::List& route() { return m_route; }
    Route::Iterator currentRoutePoint() const { return m_currentRoutePoint; }
    Route::List& path() { return m_path; }
    Route::Iterator currentPathPoint() const { return m_currentPathPoint; }
    bool hasCurrentPathPoint() const { return m_currentPathPoint != m_path.end(); }
    bool hasCurrentRoutePoint() const { return m_currentRoutePoint != m_route.end(); }
    bool targetPending() const { return m_targetPending; }
    V2f routeStart() const { return m_routeStart; }
    // The known pathfinder, or null.
    Pathfinder* pathfinder() const;
    // The node's pilot, or null (reported once).
    PilotBase* pilot();

protected:
    void draw();
    // The node's Pathfinder, kept as the known one.
    Pathfinder* lookUpPathfinder();
    void sendOwnEvent(const char* name);
    bool following() const;

    Route::List m_route;
    Route::Iterator m_currentRoutePoint = m_route.end();
    Route::List m_path;
    Route::Iterator m_currentPathPoint = m_path.end();
    V2f m_target{NoTarget, NoTarget};
    bool m_targetPending = false;
    V2f m_routeStart{0.0f, 0.0f};
    bool m_pathActive = false;
    PoolHandle m_pathfinder;
    PoolHandle m_pilot;
    bool m_reportedNoPilot = false;

    float m_targetReachedDistance = 0.0f;
    float m_savedTargetReachedDistance = 0.0f;
    bool m_useRouter = true;
    bool m_savedUseRouter = true;
    bool m_usePathFinder = true;
    bool m_savedUsePathFinder = true;
};

} // namespace KRN
