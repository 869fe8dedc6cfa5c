#pragma once

#include "components/ai/Behaviour.h"
#include "math/Types.h"

namespace KRN {
class Navigate;
class Pathfinder;
} // namespace KRN

namespace KorrinGames {

// Gets a creature out of where it is: each tick of its state it sweeps a
// circle of "distance" around the creature (0.1 rad right of up, 0.2 left,
// 0.3 right ... up to pi) for a point the path finder can reach and a
// straight ray reaches past ground and dynamic things (soft bodies let it
// through); a circle without one widens the next by 10, and past 1000 the
// sweep starts again at "startDistance". The point found becomes a straight
// navigation target and "foundTarget" stays set until the state ends.
class EvacuateBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(EvacuateBehaviour, KRN::Behaviour, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Behaviour::Def {
        float startDistance = 10.0f;
        float distance = 10.0f;
    };
    static void declareProperties(KRN::ComponentProperties<EvacuateBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    bool foundTarget() const { return m_foundTarget; }
    unsigned candidateIndex() const { return m_candidateIndex; }
    KRN::Navigate* navigate() const;
    KRN::Pathfinder* pathfinder() const;

    float startDistance = 10.0f;
    float distance = 10.0f;

private:
    // The unpassable-cost threshold a candidate is asked with.
    static constexpr float kEvacuationThreshold = 110.0f;

    KRN::PoolHandle m_navigate;
    KRN::PoolHandle m_pathfinder;
    bool m_foundTarget = false;
    unsigned m_candidateIndex = 0;
};

} // namespace KorrinGames
