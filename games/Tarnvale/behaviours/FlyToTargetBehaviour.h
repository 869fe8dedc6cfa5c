#pragma once

#include "components/ai/Behaviour.h"
#include "components/ai/IntruderBehaviour.h"
#include "math/Types.h"

namespace KorrinGames {

class FlyToPosition;

// Roaming flight: whenever the creature stops, the next target lies a
// random distance ("targetDistanceRange") off its flight direction, turned
// by a random angle in degrees ("curveAngleRange"); at rest the direction
// is +x. A leg stays in open air: it ends 1.5 short of the first solid of
// the world on its way (ground, wall, ceiling) and 1.5 above the ground
// under its end, so the creature always reaches it and goes on. Once the navigation reports a reachable route, the flight's
// current speed factor becomes "speed" (and stays so after the state).
class FlyToRandomPositionBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(FlyToRandomPositionBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        float speed = 1.0f;
        KRN::V2f curveAngleRange{-90.0f, 90.0f};
        KRN::V2f targetDistanceRange{5.0f, 20.0f};
    };
    static void declareProperties(KRN::ComponentProperties<FlyToRandomPositionBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void resetTargetPosition();
    void onStopMoving(void*);
    void onRouted(void*);

    FlyToPosition* flight() const;

    float speed = 1.0f;
    KRN::V2f curveAngleRange{-90.0f, 90.0f};
    KRN::V2f targetDistanceRange{5.0f, 20.0f};

private:
    KRN::PoolHandle m_flight;
};

// Zig-zag escape: each leg points away from the world view's intruder,
// turned by a random angle, and sets the flight's speed factor at once.
// Without an intruder a leg sets nothing (its angle draw is spent). Its
// legs stay in open air as the roaming flight's do.
class ZigZagFromTargetBehaviour : public KRN::IntruderBehaviour {
    KRN_COMPONENT(ZigZagFromTargetBehaviour, KRN::IntruderBehaviour, 0)
public:
    struct Def : KRN::IntruderBehaviour::Def {
        float speed = 1.0f;
        KRN::V2f curveAngleRange{-30.0f, 30.0f};
        KRN::V2f targetDistanceRange{5.0f, 20.0f};
    };
    static void declareProperties(KRN::ComponentProperties<ZigZagFromTargetBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) override {}

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void resetTargetPosition();
    void onStopMoving(void*);

    FlyToPosition* flight() const;

    float speed = 1.0f;
    KRN::V2f curveAngleRange{-30.0f, 30.0f};
    KRN::V2f targetDistanceRange{5.0f, 20.0f};

private:
    KRN::PoolHandle m_flight;
};

} // namespace KorrinGames
