#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/NavigateBehaviour.h"
#include "math/Types.h"

namespace KRN {
class Pathfinder;
}

namespace KorrinGames {

// A ground creature strolls around where its state began: after a pause
// drawn from "pauseRange" it steps a distance from "distanceRange" left or
// right (raised by 2.5 and then 5 when the path finder cannot reach the
// step at its own height), and goes home when it is farther than
// "maxDistance" from there or no step is reachable. Its "PilotGround" walks
// ("isWalking") while the state lasts.
class WalkAroundBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(WalkAroundBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        float maxDistance = 30.0f;
        KRN::V2f pauseRange{3.0f, 8.0f};     // seconds
        KRN::V2f distanceRange{4.0f, 20.0f}; // world units
        bool visible = false;
    };
    static void declareProperties(KRN::ComponentProperties<WalkAroundBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    void walk();
    void onStopMoving(void*);
    void onRouted(void*);

    KRN::Pathfinder* pathfinder() const;
    KRN::V2f homePosition() const { return m_homePosition; }

    float maxDistance = 30.0f;
    KRN::V2f pauseRange{3.0f, 8.0f};
    KRN::V2f distanceRange{4.0f, 20.0f};
    bool visible = false;

private:
    void pauseThenWalk();
    void setWalking(bool on);

    KRN::V2f m_homePosition{0.0f, 0.0f};
    BehaviourTimer m_walkTask;
    KRN::PoolHandle m_pathfinder;
};

} // namespace KorrinGames
