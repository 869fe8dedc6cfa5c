#pragma once

#include "components/ai/Brain.h"

namespace KorrinGames {

// The brain of the game's navigating creatures: the engine brain with two
// more states under "conscious". "lost" is entered once the navigation has
// failed to reach its target more than `stuckThreshold` times in a row
// ("wireLost"); "follow" while the player carries a shard ("wireFollow",
// wired when the players are loaded). Species brains override wire(),
// call GameBrain::wire() first and add their own transitions.
//
// Updated once per frame in FrameAnimate, after the ticks, so it also
// evaluates during frozen frames. A component a transition needs that is
// missing (the node's "Navigate", the player or its "Grabber") is reported
// once and those transitions are left out.
class GameBrain : public KRN::Brain {
    KRN_COMPONENT(GameBrain, KRN::Brain, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : KRN::Brain::Def {
        bool wireFollow = false;
        bool wireLost = false;
        bool exitLostOnDone = false;
        u32 stuckThreshold = 10; // failures tolerated
    };

    static void declareProperties(KRN::ComponentProperties<GameBrain>& p);
    // Allocated: "lost" and "follow". SceneLoaded: the subscriptions the
    // flags ask for (read once, here).
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void wire() override;
    void update(KRN::UpdateStage::Enum stage) override;

    bool stuck() const { return m_failures > stuckThreshold; }
    u32 failures() const { return m_failures; }

    void onPlayersLoaded(void*);
    void onRouted(void*);
    void onStopMoving(void*);
    void resetStuck(void*) { m_failures = 0; }

    u32 stuckThreshold = 10;
    bool wireLost = false;
    bool wireFollow = false;
    bool exitLostOnDone = false;

protected:
    KRN::State* m_lost = nullptr;
    KRN::State* m_follow = nullptr;

private:
    // Whether the navigation's last search found a way; reports once when
    // there is no navigation.
    bool readReachable(bool* reachable);
    void reportOnce(bool* reported, const std::string& text);

    u32 m_failures = 0;
    bool m_reportedNoNavigate = false;
    bool m_reportedFollow = false;
    bool m_followWired = false;
};

} // namespace KorrinGames
