#pragma once

#include "Tarnvale/behaviours/GivenNode.h"
#include "components/ai/ApproachIntruderBehaviour.h"

namespace KorrinGames {

// The engine's approach, toward a node the level gives instead of the
// perceived intruder: the node of full name "target", the spawner that
// made the creature ("setSpawnerAsTarget", on "spawned") or the player
// ("setPlayerAsIntruder", on "playersLoaded"). Without a node it idles.
// Steers at most once per 1/60 s.
class ApproachGivenIntruderBehaviour : public KRN::ApproachIntruderBehaviour {
    KRN_COMPONENT(ApproachGivenIntruderBehaviour, KRN::ApproachIntruderBehaviour, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::ApproachIntruderBehaviour::Def {
        bool setSpawnerAsTarget = false;
        bool setPlayerAsIntruder = false;
        KRN::Symbol target;
    };

    static void declareProperties(KRN::ComponentProperties<ApproachGivenIntruderBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::Node* target() const override { return m_given.node(); }
    void update(KRN::UpdateStage::Enum stage) override { KRN::ApproachIntruderBehaviour::update(stage); }

    KRN::Symbol targetName() const { return m_given.name(); }
    void setTargetName(KRN::Symbol name);

    void onSpawned(void* spawnerNode);
    void onPlayersLoaded(void*);

    bool setSpawnerAsTarget = false;
    bool setPlayerAsIntruder = false;

private:
    GivenNode m_given;
};

} // namespace KorrinGames
