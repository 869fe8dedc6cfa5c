#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// Marks its node as a shard, an object the player carries to a pedestal
// (tag "shard" on the node itself). It announces the shard ("shardCreated")
// each time it is switched on and once more a short random while after the
// level starts; it reports the player's grabs ("shardTaken") and releases
// ("shardReleased"), not a creature's; and a burning shard that enters water
// or a waterfall ("onWaterEntered", "onWaterfallEntered", sent by the level)
// is put out and says so ("waterExtinguish"). All on its node, payload the
// Shard. At the level start it also gives its body's fixtures a collision
// group of their own, so a shard's parts never collide.
class Shard : public KRN::Component {
    KRN_COMPONENT(Shard, KRN::Component, 0)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Switched on: "shardCreated" at once, whatever it was before.
    void setActive(bool active) override;

    void notifyExistence();
    void onAttach(void* grabberNode);
    void onDetach(void* grabberNode);
    void extinct(void*);

private:
    void reportPlayer(void* grabberNode, const char* event);

    KRN::PoolHandle m_existenceTask;
};

} // namespace KorrinGames
