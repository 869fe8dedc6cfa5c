#pragma once

#include "components/ai/Navigate.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <utility>
#include <vector>

namespace KRN {
class Box2dBody;
class PilotGround;
} // namespace KRN

namespace KorrinGames {

class MammalMovement;

// The navigation of the walking mammals: the engine's Navigate for a walker
// that can leap. Every point of a new leg is snapped onto the ground below
// it; points without standable ground are dropped, and where the ground is
// interrupted (gap, ledge, wall) a leap source is marked, moved back along
// the path until the leap to the next standing point has a good angle.
// Leaving a leap source plans a ballistic leap with the walker's queries and
// hands the launch velocity to the pilot. It recovers from impossible leaps
// (a nearer skipped point, or giving up), from obstacles (a search for a
// landing spot behind them) and from standing still (permeability, a leap,
// a new route).
//
// The walker and the root body are held by handle; without the walker or the
// PilotGround the navigation does nothing.
class WalkToPosition : public KRN::Navigate {
    KRN_COMPONENT(WalkToPosition, KRN::Navigate, KRN::UpdateStage::TickControl | KRN::UpdateStage::DebugDraw)
public:
    enum Kind : i32 { Walk = 0, LeapSource = 1, Skipped = 2, TooSteep = 3, NoGround = 4, Duplicate = 5 };

    struct Def : KRN::Navigate::Def {
        float optimalJumpAngle = 70.0f; // degrees
        float routeLostTimeout = 0.6f;
        float attemptJumpTimeout = 0.1f;
        float pointReachedY = 5.0f;
        float jumpDistanceYFactor = 0.5f;
        float apexMaxHeight = 20.0f;
        float minJumpVectorLength = 0.0f;
        bool ignoreDownJumps = false;
        float routeDownCastFactor = 3.0f;
        float routeUpCastFactor = 1.0f;
        bool onlyVerticalCasts = true;
        KRN::V2f apexFactorRange{0.1f, 0.9f};
        KRN::V2f upFactorRange{1.0f, 0.25f};
    };

    static void declareProperties(KRN::ComponentProperties<WalkToPosition>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    // The route to where the walker stands has no leg to walk: the walker is
    // there, and its ground point below the wheels is nothing to leap at.
    void stop() override;
    void postProcessPath() override;
    KRN::Route::Iterator targetNextPathPoint() override;
    void directTo(KRN::V2f d) override;
    bool pointReached(KRN::V2f d) const override;
    KRN::V2f currentPosition() const override;
    void update(KRN::UpdateStage::Enum stage) override;

    // The snapping of postProcessPath, on the path as it is.
    void snapPath();
    // The search for a landing spot behind an obstacle ahead.
    void landingSearch();
    // A leap that brings the node (the root) to `target`.
    bool leapTo(KRN::V2f target, bool checkUpArc, bool checkDownArc);
    // A leap that lands the walker's feet on the ground point: its node aims
    // at the point raised by the height the root stands above the feet.
    bool leapToGround(KRN::V2f ground, bool checkUpArc, bool checkDownArc);
    // The same with that height given, for a search that tries many points.
    bool leapToGround(KRN::V2f ground, float standHeight, bool checkUpArc, bool checkDownArc);
    float verticalAngle(KRN::V2f v) const;
    KRN::V2f jumpApex(KRN::V2f target) const;

    // ---- State, for tests and debug drawing
    bool stalled() const { return m_stalled; }
    bool leapLaunched() const { return m_leapLaunched; }
    bool leapDue() const { return m_leapDue; }
    const std::vector<std::pair<KRN::V2f, KRN::V2f>>& castSegments() const { return m_castSegments; }
    // Landing-search probes of the last search (world units).
    const std::vector<std::pair<KRN::V2f, KRN::V2f>>& landingProbes() const { return m_landingProbes; }
    MammalMovement* walker() const;

    float optimalJumpAngle = 70.0f;
    float routeLostTimeout = 0.6f;
    float attemptJumpTimeout = 0.1f;
    float pointReachedY = 5.0f;
    float jumpDistanceYFactor = 0.5f;
    float apexMaxHeight = 20.0f;
    float minJumpVectorLength = 0.0f;
    bool ignoreDownJumps = false;
    float routeDownCastFactor = 3.0f;
    float routeUpCastFactor = 1.0f;
    bool onlyVerticalCasts = true;
    KRN::V2f apexFactorRange{0.1f, 0.9f};
    KRN::V2f upFactorRange{1.0f, 0.25f};

private:
    void chooseLeapSource(KRN::Route::Iterator target, KRN::Route::Iterator anchor);
    void progressWatch();
    void drawWalk();
    bool isLastActive(KRN::Route::Iterator it);
    // A leap to a path point: onto the ground when its probe snapped it there.
    bool leapToPathPoint(KRN::Route::Iterator it, bool checkUpArc, bool checkDownArc);
    static float now();

    KRN::ComponentRef<MammalMovement> m_walker;
    KRN::ComponentRef<KRN::Box2dBody> m_rootBody;
    bool m_stalled = false;
    bool m_leapLaunched = false;
    bool m_leapDue = false;
    // Indexed by the standing wheels: bit 0 the front, bit 1 the rear.
    float m_closestDistance[4] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float m_closestTime = 0.0f;
    KRN::V2f m_lastDirection{0.0f, 0.0f};
    std::vector<std::pair<KRN::V2f, KRN::V2f>> m_castSegments;
    std::vector<std::pair<KRN::V2f, KRN::V2f>> m_landingProbes;
    // Per point of the leg, in order: its probe snapped it onto the ground.
    std::vector<bool> m_onGround;
    bool m_stopping = false;
    KRN::V2f m_stopAt{0.0f, 0.0f};
    KRN::V2f m_leapStart{0.0f, 0.0f};
    KRN::V2f m_leapAim{0.0f, 0.0f};
};

} // namespace KorrinGames
