#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class Box2dBody;
class Box2dFixture;
class Pathfinder;
class PilotBase;
} // namespace KRN

namespace KorrinGames {

class Buoyancy;
class CreatureBrain;
class FishMovement;
class FlyToPosition;

// Makes a small fish the player holds drag it down: "onFishGrabbed" (from
// the level's wiring) moves its brain to "zigZag", where it heads for points
// below it at "lookDownAngle", alternately left and right, through its
// FlyToPosition; it turns at obstacles, after a random pause, where a target
// would be too shallow and on "forceTurnAround". "onFishReleased", or the
// player ("thePlayer") no longer grabbing, makes it rise straight up
// ("accomplished") until it is back within its buoyancy depth.
//
// A target search is bounded: raising an unreachable target stops once it
// is above the water's surface, where it counts as too shallow, or after
// MaxRaises raises; without a grid it is not raised at all. Such a target is
// not handed over; the side flips once per search for shallow targets,
// after which the fish keeps its current target. Without one of its
// siblings the component stays inert, unreported.
class DiveOnGrabbed : public KRN::Component {
    KRN_COMPONENT(DiveOnGrabbed, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f horizontalDistanceRange{5.0f, 10.0f};
        float interpolationFactor = 0.01f;
        KRN::V2f turnAroundPause{3.0f, 5.0f};
        float newTargetDistance = 2.0f; // kept, not read
        float lookDownAngle = 20.0f;    // degrees
        float zigZagSpeedFactor = 3.0f;
        float groundBuffer = 6.0f;
        float minDiveDepth = 0.5f;
    };
    static constexpr int MaxRaises = 32;
    static constexpr float UnforcedTurnPause = 0.2f;
    static constexpr float DiveFlipThreshold = 5.0f;
    static void declareProperties(KRN::ComponentProperties<DiveOnGrabbed>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Active only while the brain is in "alarm", "accomplished" or "zigZag".
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    // Picks a dive target on the current side (bounded, see above).
    void newTarget();
    void turnAround(bool forced);
    void timedTurn() { turnAround(false); }

    int side() const { return m_side; }
    void setSide(int side) { m_side = side < 0 ? -1 : 1; }
    KRN::V2f currentTarget() const { return m_target; }
    bool hasTarget() const { return m_hasTarget; }
    bool depthReached() const { return m_depthReached; }
    bool inert() const { return m_inert; }
    KRN::PoolHandle turnTask() const { return m_turnTask; }
    // The first candidate of a search before any raising, for a random r.
    KRN::V2f candidate(double r) const;

    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
    void onEnterZigZag(void*);
    void onExitZigZag(void*);
    void onForceTurnAround(void*);
    void onBeginContact(void* contact);

    KRN::V2f horizontalDistanceRange{5.0f, 10.0f};
    float interpolationFactor = 0.01f;
    KRN::V2f turnAroundPause{3.0f, 5.0f};
    float newTargetDistance = 2.0f;
    float lookDownAngle = 20.0f;
    float zigZagSpeedFactor = 3.0f;
    float groundBuffer = 6.0f;
    float minDiveDepth = 0.5f;

private:
    // One pass of the search: a target handed over, none that could be
    // (the search ends), or one too shallow on this side (the side flips).
    enum class Search { HandedOver, Unreachable, TooShallow };
    Search searchOnce();
    bool inState(const char* name) const;
    void scheduleTurn();

    int m_side = 1;
    KRN::V2f m_target{0.0f, 0.0f};
    bool m_hasTarget = false;
    double m_lastTurn = 0.0;
    bool m_depthReached = false;
    float m_rate = 0.0f;
    KRN::V2f m_riseDirection{0.0f, 1.0f};
    bool m_inert = true;
    KRN::PoolHandle m_turnTask;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<KRN::PilotBase> m_pilot;
    KRN::ComponentRef<FishMovement> m_movement;
    KRN::ComponentRef<FlyToPosition> m_flight;
    KRN::ComponentRef<KRN::Pathfinder> m_pathfinder;
    KRN::ComponentRef<Buoyancy> m_buoyancy;
    KRN::ComponentRef<CreatureBrain> m_brain;
    KRN::ComponentRef<KRN::Box2dFixture> m_fixture;
};

} // namespace KorrinGames
