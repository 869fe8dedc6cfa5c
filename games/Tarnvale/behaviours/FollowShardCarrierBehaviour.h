#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KorrinGames {

// Bound to a game brain's "follow" state: steers the navigation after the
// player's node, taken at each entry and held by handle, and aims again only
// once the player is more than 10 units from the point it heads for. A
// "routed" or "stopMoving" with the target out of reach raises
// "targetUnreachable" for 5 s of game time (each further failure restarts
// the wait); the flag and its wait outlive the state, which keeps the brain
// from following again at once.
class FollowShardCarrierBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(FollowShardCarrierBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::FrameDraw)
public:
    static void declareProperties(KRN::ComponentProperties<FollowShardCarrierBehaviour>& p);
    // Allocated: the reset task.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    // "routed" and "stopMoving" of the own node.
    void setUnreachable(void* payload);
    void resetUnreachable() { m_targetUnreachable = false; }
    bool targetUnreachable() const { return m_targetUnreachable; }
    // The player node taken at the last entry; null when none or gone.
    KRN::Node* carrier() const;

    static constexpr float retargetDistance = 10.0f;
    static constexpr float unreachableTime = 5.0f; // seconds of game time

private:
    bool m_targetUnreachable = false;
    bool m_reportedNoNavigate = false;
    KRN::PoolHandle m_carrier; // a node
    KRN::PoolHandle m_resetTask;
};

} // namespace KorrinGames
