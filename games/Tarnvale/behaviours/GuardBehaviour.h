#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KorrinGames {

class MagpieObserver;

// Keeps a bird on a circle of `radius` around the member its observer names
// as closest to the shard: on the player's side (with a spread drawn at each
// entry) while the player carries the shard, else on its own bearing but at
// least minAnglePlayer from the player's and minAngleTeamMembers from the
// first too-close team mate's, as seen from the leader. The leader itself
// and a bird without one leave the target alone.
class GuardBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(GuardBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        float radius = 30.0f;
        float minAngleTeamMembers = 20.0f;
        float minAnglePlayer = 60.0f;
    };

    static void declareProperties(KRN::ComponentProperties<GuardBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override { KRN::NavigateBehaviour::onExitState(payload); }

    float spread() const { return m_spread; }
    void setSpread(float degrees) { m_spread = degrees; }

    float radius = 30.0f;
    float minAngleTeamMembers = 20.0f;
    float minAnglePlayer = 60.0f;

private:
    MagpieObserver* observer();

    float m_spread = 0.0f;
};

} // namespace KorrinGames
