#pragma once

#include "Tarnvale/behaviours/GivenNode.h"
#include "components/ai/FleeIntruderBehaviour.h"

namespace KorrinGames {

// The engine's flight, away from a node the level gives instead of the
// perceived intruder: the node of full name "intruder", the spawner that
// made the creature ("setSpawnerAsIntruder", on "spawned") or the player
// ("setPlayerAsIntruder", on "playersLoaded"). Without a node it idles.
class FleeGivenIntruderBehaviour : public KRN::FleeIntruderBehaviour {
    KRN_COMPONENT(FleeGivenIntruderBehaviour, KRN::FleeIntruderBehaviour,
                  KRN::UpdateStage::TickLogic | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::FleeIntruderBehaviour::Def {
        KRN::Symbol intruder;
        bool setSpawnerAsIntruder = false;
        bool setPlayerAsIntruder = false;
    };

    static void declareProperties(KRN::ComponentProperties<FleeGivenIntruderBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::Node* intruder() const override { return m_given.node(); }
    void update(KRN::UpdateStage::Enum stage) override { KRN::FleeIntruderBehaviour::update(stage); }

    KRN::Symbol intruderName() const { return m_given.name(); }
    void setIntruderName(KRN::Symbol name);

    void onSpawned(void* spawnerNode);
    void onPlayersLoaded(void*);

    bool setSpawnerAsIntruder = false;
    bool setPlayerAsIntruder = false;

private:
    GivenNode m_given;
};

} // namespace KorrinGames
