#pragma once

#include "Tarnvale/creatures/CreaturesObserver.h"

#include <vector>

namespace KorrinGames {

// The perception of a shard-stealing bird: besides what every creature
// observer sees, its flock's view of the shard. It names the member closest
// to the shard (another magpie's observer, its own, or none), lists the
// members' observers (its own first) and the player it sees. The election
// that fills these is the magpie brain's; until then they stay empty unless
// set. Everything is held by handle: a gone member or player reads as none.
class MagpieObserver : public CreaturesObserver {
    KRN_COMPONENT(MagpieObserver, CreaturesObserver, KRN::UpdateStage::FrameLogic)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { CreaturesObserver::update(stage); }

    MagpieObserver* closestMember() const;
    void setClosestMember(MagpieObserver* member);
    // The live members, in order.
    std::vector<MagpieObserver*> members() const;
    void setMembers(const std::vector<MagpieObserver*>& members);
    KRN::Node* seenPlayer() const;
    void setSeenPlayer(KRN::Node* player);

private:
    KRN::PoolHandle m_closest;
    std::vector<KRN::PoolHandle> m_members;
    KRN::PoolHandle m_player;
};

} // namespace KorrinGames
