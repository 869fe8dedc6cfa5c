#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {
class State;
}

namespace KorrinGames {

class CreatureBrain;

// Gives a creature brain the state "follow" ("enterFollow" / "exitFollow" on
// the node): once the players are loaded, routine, alarm and accomplished
// lead to it while the player's Grabber has a shard (and, with a
// CameraTriggered on the node, only while the creature is on screen), and it
// leads back to routine once the shard is gone. What the creature does
// meanwhile is up to the components that listen to the follow events.
class FollowShardCarrier : public KRN::Component {
    KRN_COMPONENT(FollowShardCarrier, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<FollowShardCarrier>&) {}
    // Created: the brain, its follow state and the "playersLoaded" subscription.
    void init(void* data, KRN::InitStage::Enum stage) override;

    // Adds the two transitions; each call adds another pair.
    void onPlayersLoaded(void* payload);

    CreatureBrain* brain() const;
    // The brain's follow state; null without a brain.
    KRN::State* followState() const;

private:
    void reportOnce(bool* reported, const char* text);

    KRN::PoolHandle m_brain;
    bool m_reportedNoBrain = false;
    bool m_reportedNoGrabber = false;
};

} // namespace KorrinGames
