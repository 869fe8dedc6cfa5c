#pragma once

#include "Tarnvale/hud/HudCounts.h"
#include "Tarnvale/levels/DuskraceLevel.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

// Every level of kind "Singleplayer": the player bird of the chosen
// character, placed where the previous level's exit, the progress saved in
// this level or the level's start node says, with whatever it carried over; the HUD of
// lives, coins and slivers under "modeHUD"; deaths with lives and the hard
// mode.
class SinglePlayerLevel : public DuskraceLevel {
public:
    explicit SinglePlayerLevel(const std::vector<KRN::FixedSymbol>& environments);

    void onEnter() override;
    void onExit() override;
    void update() override;
    void onQuit() override;

    virtual void onMergeFinished(void*) {}
    virtual void onAreaFinished(void*) {}
    virtual void showSliverHUD();
    virtual void showShardHUD();
    virtual void showLifeHUD();
    virtual void onRespawn(void*);
    virtual void onDamaged(void*) {}
    virtual void onHealed(void*) {}
    virtual void onDeath(void*);
    virtual void onRevived(void*) { showLifeHUD(); }
    virtual void onLifeUp(void*) { showLifeHUD(); }
    virtual void onPedestalActive(void*) {}
    virtual void onPedestalInactive(void*) {}
    void onPedestalFull(void*) {}

    // Places the player at the start of the level (see the class comment).
    void respawn();
    // Where the player starts without a transition or a saved place: the
    // node "start", else "player1startPosition"; null without either.
    static KRN::Node* startNode();
    // A level of the game's chain: it has a node "start" and a node "exit".
    static bool isThemedLevel();

    // Looks up the HUD node and the debug label and shows the HUD; one log
    // line for a level without "modeHUD.HUD".
    void findHUD();
    // The HUD node ("modeHUD.HUD"), or null.
    KRN::Node* hudNode() const;

protected:
    // A level played the same way under another kind ("Chase").
    SinglePlayerLevel(const std::vector<KRN::FixedSymbol>& environments, const char* kind);

private:
    KRN::Node* playerNode() const;
    void setPlayerHealth(float health);
    void carryOver(const struct TransitionCopy& transition);

    KRN::PoolHandle m_hud;
    KRN::PoolHandle m_debugLabel;
    std::vector<KRN::PoolHandle> m_shards;
    // The counts' backings, widened to each count written.
    HudCounts m_counts;
    bool m_missingHudLogged = false;
};

} // namespace KorrinGames
