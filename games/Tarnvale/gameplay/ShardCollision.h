#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Sits on a node that reacts to shards. Every solved contact of its body
// with a shard sends "shardCollision" (payload: this), in every step the
// contact lasts and without a threshold; the body's "usePostSolveEvent"
// must be on, which the level sets. With "burn" on, a burning shard that
// enters the node's trigger "fireTrigger" sends "stunByFire" with a pointer
// to the unit direction from the shard to the node (world positions; (0, 0)
// when they coincide), which lives only for the call.
class ShardCollision : public KRN::Component {
    KRN_COMPONENT(ShardCollision, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        bool burn = true;
    };

    static void declareProperties(KRN::ComponentProperties<ShardCollision>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    void onPostSolveCollision(void* contact);
    void onFireEnter(void* node);

    bool burn() const { return m_burn; }

private:
    bool m_burn = true;
};

} // namespace KorrinGames
