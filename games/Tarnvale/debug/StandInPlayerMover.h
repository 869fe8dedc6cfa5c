#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// A stopgap until the game's level states take the demo's player: makes the
// PlayableCharacter of its node player 0 of the single-player session and
// puts the node where the progress file says (position and health) once the
// level has started; the player's input steers it. With "followPilot" it
// stands in for a creature's movement instead: it registers nobody and moves
// the body at `speed` (world units per second at full tilt) the way the
// node's pilot (any PilotBase) says.
class StandInPlayerMover : public KRN::Component {
    KRN_COMPONENT(StandInPlayerMover, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float speed = 8.0f; // world units per second at full tilt
        bool followPilot = false;
    };
    static void declareProperties(KRN::ComponentProperties<StandInPlayerMover>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

private:
    void registerPlayer();
    void restoreProgress();

    float m_speed = 8.0f;
    bool m_followPilot = false;
};

} // namespace KorrinGames
