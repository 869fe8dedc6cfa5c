#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

class DuskraceLevel;

// Marks a bird node as one of the game's playable characters: its slot in
// the single-player session ("characterID", 0 to 4), colour, name and race.
// It tags its node "player", hands its colour to the session's record of its
// slot, places the bird at the level's start for its player, carries the
// off-screen grace the respawn reads, and answers "call" with a short-lived
// particle indicator that points from the bird to the nearest sliver, shard
// or incal and stretches with the distance. The level states register it
// with the session.
class PlayableCharacter : public KRN::Component {
    KRN_COMPONENT(PlayableCharacter, KRN::Component, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : KRN::Component::Def {
        float outsideSurvivalTime = 3.0f;
        KRN::Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        // near distance, far distance, scale at or below near, at or beyond far
        KRN::V4f sliverIndicatorScale{2.0f, 200.0f, 0.3f, 20.0f};
        KRN::Symbol characterName;
        KRN::Symbol characterRace;
        uint32_t characterID = 0;
    };
    static void declareProperties(KRN::ComponentProperties<PlayableCharacter>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    // Keeps the indicator between bird and target.
    void update(KRN::UpdateStage::Enum stage);

    // Moves the node's body to the start node the current gameplay level
    // names for this character's player; nothing while nobody plays it or
    // without such a node.
    void acquireStartPosition();
    void acquireStartPosition(DuskraceLevel* level);

    void onCall(void*);
    // Its player has lost: the player input goes off and a pending respawn
    // is cancelled.
    void onLoose();
    // "onScreen" and "offScreen": nothing to do.
    void cameInsideCamera(void*) {}
    void fellOutOfCamera(void*) {}

    uint32_t characterID() const { return m_characterID; }
    KRN::Color4f color() const { return m_color; }
    float outsideSurvivalTime() const { return m_outsideSurvivalTime; }
    KRN::PoolHandle indicatorNode() const { return m_indicator; }
    KRN::PoolHandle indicatorTarget() const { return m_indicatorTarget; }

    // The indicator's particle scale for a distance, from sliverIndicatorScale.
    float indicatorScale(float distance) const;

private:
    // Once per component and kind of trouble.
    void warnOnce(bool& reported, const char* text);
    // Puts the indicator between bird and target, pointing along
    // bird - target; the distance, 0 when either is gone.
    float placeIndicator(KRN::Node* indicator, KRN::Node* target);

    KRN::PoolHandle m_stateMachine;
    KRN::Symbol m_characterName;
    KRN::Symbol m_characterRace;
    uint32_t m_characterID = 0;
    float m_outsideSurvivalTime = 3.0f;
    KRN::Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    KRN::V4f m_sliverIndicatorScale{2.0f, 200.0f, 0.3f, 20.0f};
    KRN::PoolHandle m_indicator;
    KRN::PoolHandle m_indicatorTarget;
    bool m_reportedStateMachine = false;
    bool m_reportedBody = false;
    bool m_reportedParticles = false;
};

} // namespace KorrinGames
