#pragma once

#include "Tarnvale/creatures/CreaturesObserver.h"

#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class Grabber;
class MagpieBrain;

// The perception of a shard-stealing bird. Whenever what is inside its
// triggers changes it sorts the intruders into shards, the player, fellow
// magpies (their observers, its own first) and predators, and targets the
// first shard while it carries none, else the player. Every 0.1 s it elects
// the member closest to the first shard (the magpie holding it, if one
// does) and writes the choice into every member it lists.
//
// Everything is held by handle: a player, shard or member destroyed since
// the last sorting reads as gone and is skipped. A node tagged "magpie"
// without a MagpieObserver is not a member.
class MagpieObserver : public CreaturesObserver {
    KRN_COMPONENT(MagpieObserver, CreaturesObserver, KRN::UpdateStage::TickControl)
public:
    static void declareProperties(KRN::ComponentProperties<MagpieObserver>& p);
    // SceneLoaded: "selectClosest" off, the election on, the companions and the reset task.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // Sorts the intruders and picks the target. With no intruder left the
    // lists keep what the last sorting found.
    void selectTarget() override;
    // Visibility, then the election.
    void update(KRN::UpdateStage::Enum stage) override;

    // Makes m the elected one here and holds the election for 1 s; m being
    // this observer, every other member it lists is told the same.
    void forceClosestToShard(MagpieObserver* m);
    void resetCheckClosestMember() { m_checkClosestMember = true; }
    bool checksClosestMember() const { return m_checkClosestMember; }

    bool isClosestToShard() const;
    bool seesShard() const { return !shards().empty(); }
    bool seesPlayer() const { return seenPlayer() != nullptr; }
    // Another magpie is elected.
    bool hasMaster() const;
    // The body of the node's Grabber, or null.
    KRN::Box2dBody* body() const;
    // The node's MagpieBrain, or null.
    MagpieBrain* brain() const;

    MagpieObserver* closestMember() const;
    void setClosestMember(MagpieObserver* member);
    // The live members, in order.
    std::vector<MagpieObserver*> members() const;
    void setMembers(const std::vector<MagpieObserver*>& members);
    // The live shards, in intruder order.
    std::vector<KRN::Node*> shards() const;
    KRN::Node* seenPlayer() const;
    void setSeenPlayer(KRN::Node* player);

private:
    // The first live shard's elected magpie, or null.
    MagpieObserver* elect() const;
    Grabber* grabber() const;

    KRN::PoolHandle m_closest;
    std::vector<KRN::PoolHandle> m_members;
    std::vector<KRN::PoolHandle> m_shards;
    KRN::PoolHandle m_player;
    KRN::PoolHandle m_grabber;
    KRN::PoolHandle m_brain;
    KRN::PoolHandle m_resetTask;
    bool m_checkClosestMember = false;
};

} // namespace KorrinGames
