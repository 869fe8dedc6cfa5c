#pragma once

#include "Tarnvale/gameplay/Dispensible.h"

namespace KRN {
class UniqueObject;
} // namespace KRN

namespace KorrinGames {

// A sliver, the persistent collectible the player gathers and throws back
// out as a hint. Its node carries a UniqueObject: collected, the identity is
// consumed and belongs to the player; a SliverDispenser makes it again.
//
// Thrown out ("dispensed"): towards the next goal, spread by
// "emissionVariance" degrees, at "emissionSpeed" plus the bird's own
// velocity, touching altars as well; after "dispenseTimeout" seconds it flies
// back to the bird. With the bird dead it goes in any direction and stays.
// An altar's sensor pulls it to the altar's child "sliverCollisionPath"
// (steered, deaf to contacts, the bird passes through it); when that altar
// fills up without it, it flies back to the bird.
//
// Collected: "sliverCollected" on the collector, then on its own node (the
// payload is the Sliver), at the frame's end. A save takes a sliver in
// flight back into the player's possession at once.
class Sliver : public Dispensible {
    KRN_COMPONENT(Sliver, Dispensible, KRN::UpdateStage::TickLogic)
public:
    struct Def : Dispensible::Def {
        float dispenseTimeout = 0.8f; // seconds out before it returns
        float emissionSpeed = 50.0f;
        float emissionVariance = 5.0f; // degrees either side of the hint
    };

    static void declareProperties(KRN::ComponentProperties<Sliver>& p);
    // LevelStarted, after the base: flag cleared, return task, identity.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void onDispensed(void* payload) override;
    void onCollected(KRN::Node* collector) override;
    void onBeginContact(void* contact) override;
    void onSync(void* payload) override;
    // "consumerFilled" of the altar it was captured by.
    void onAltarFilled(void* container);

    bool wasDispensed() const { return m_wasDispensed; }
    KRN::UniqueObject* uniqueObject() const;
    KRN::PoolHandle returnTask() const { return m_returnTask; }
    float dispenseTimeout() const { return m_dispenseTimeout; }
    float emissionSpeed() const { return m_emissionSpeed; }
    float emissionVariance() const { return m_emissionVariance; }

private:
    // The return task's call: back to the player held by handle, if any.
    void returnTo(KRN::PoolHandle player);
    void listenToAltar(KRN::Node* altar);

    KRN::PoolHandle m_uniqueObject;
    KRN::PoolHandle m_returnTask;
    float m_dispenseTimeout = 0.8f;
    float m_emissionSpeed = 50.0f;
    float m_emissionVariance = 5.0f;
    bool m_wasDispensed = false;
    bool m_identityNoticed = false; // a level start comes more than once
    bool m_playerNoticed = false;   // a sliver is dispensed again and again
};

} // namespace KorrinGames
