#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// The node a level gives a behaviour in place of a perceived intruder: by
// full name, the spawner that made the creature, or the player. Each rule
// replaces what the one before set (the last event wins). Held by handle: a
// destroyed node is no node, and the behaviour idles.
class GivenNode {
public:
    KRN::Node* node() const;
    KRN::Symbol name() const { return m_name; }
    void clear() { m_node = KRN::PoolHandle(); }

    // Stores the name and, when lookUp, takes the node of that full name (or none).
    void setName(KRN::Symbol name, bool lookUp);
    // The spawner's or the player's node, whose own name becomes the name;
    // none for a null node.
    void take(KRN::Node* node);
    // The player's node, or none when the level has no player.
    void takePlayer();

    // The behaviour's part of its init stages: Allocated clears the node and
    // subscribes to "spawned" on the own node; SceneLoaded subscribes to the
    // global "playersLoaded" with the player flag, else looks the name up.
    template <class B, void (B::*OnSpawned)(void*), void (B::*OnPlayersLoaded)(void*)>
    void init(B* behaviour, KRN::InitStage::Enum stage, bool player)
    {
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* e = nullptr;
        if (stage == KRN::InitStage::Allocated) {
            *this = GivenNode();
            if (behaviour->owner())
                e = events->getEvent(behaviour->owner(), "spawned");
            if (e)
                e->template connectMethod<B, OnSpawned>(behaviour);
        } else if (stage == KRN::InitStage::SceneLoaded) {
            if (!player) {
                setName(m_name, true);
                return;
            }
            e = events->getEvent(KRN::Symbolize("playersLoaded"));
            e->template connectMethod<B, OnPlayersLoaded>(behaviour);
        }
        if (e)
            events->addSubscriber(behaviour, e);
    }

private:
    KRN::Symbol m_name;
    KRN::PoolHandle m_node;
};

} // namespace KorrinGames
