#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KorrinGames {

class BirdFlyingMovement;

// A flying bird brakes near its navigation target: between "startDistance"
// and "targetDistance" its flight speeds (maximum and glide velocity, flap
// impulse) scale down from the saved values to "factor" of them; farther
// away again they keep the last scaled values. Leaving the state writes the
// saved values back; the maximum velocity directly, so the acceleration
// derived while braking stays as it was.
class SlowDownBirdAtTargetBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(SlowDownBirdAtTargetBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::TickEarly)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        float factor = 0.2f;
        float targetDistance = 3.0f;
        float startDistance = 10.0f;
    };
    static void declareProperties(KRN::ComponentProperties<SlowDownBirdAtTargetBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    BirdFlyingMovement* flight() const;

    float factor = 0.2f;
    float targetDistance = 3.0f;
    float startDistance = 10.0f;

private:
    KRN::PoolHandle m_flight;
};

} // namespace KorrinGames
