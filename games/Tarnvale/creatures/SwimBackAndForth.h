#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class PilotBase;
} // namespace KRN

namespace KorrinGames {

class CreatureBrain;
class Water;

// Steers a small fish in its routine through the pilot's direction: it
// reverses the horizontal direction after a random pause ("turnAroundPause"),
// when a wall lies within "raycastDistance" ahead (states "routine" and
// "alarm" of the node's CreatureBrain only, at most once per 0.5 s) and on "forceTurnAround"; each
// turn drifts the fish down while it is within 5 units of the surface and up
// below that. A fish that lands in the water from the air turns at once;
// out of water it stops turning. Sends "turnedAround" after every turn.
//
// The water is held by handle: one deleted while the fish swims in it
// counts as left.
class SwimBackAndForth : public KRN::Component {
    KRN_COMPONENT(SwimBackAndForth, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f turnAroundPause{3.0f, 5.0f};
        float raycastDistance = 5.0f;
    };
    static void declareProperties(KRN::ComponentProperties<SwimBackAndForth>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // The wall test.
    void update(KRN::UpdateStage::Enum stage);

    void turnAround();

    // The water the fish is in; null outside water or once it went.
    Water* currentWater() const { return m_water.get(); }
    KRN::PoolHandle turnTask() const { return m_turnTask; }
    double lastWallTurn() const { return m_lastWallTurn; }

    KRN::V2f turnAroundPause{3.0f, 5.0f};
    float raycastDistance = 5.0f;

private:
    bool brainAllowsWallTest() const;
    void onEnterSwim(void* previousState);
    void onEnterInAir(void*);
    void onForceTurnAround(void*);
    void onWaterEntered(void* water);
    void onWaterLeft(void*);

    KRN::PoolHandle m_turnTask;
    double m_lastWallTurn = 0.0;
    KRN::ComponentRef<Water> m_water;
    KRN::ComponentRef<KRN::PilotBase> m_pilot;
    KRN::ComponentRef<CreatureBrain> m_brain;
};

} // namespace KorrinGames
