#pragma once

#include "components/flow/EventAction.h"

namespace KorrinGames {

// The closing shot, started only through "trigger": after 3 s the main
// camera zooms and travels to the controller's node while the player and
// the HUD ("modeHUD") fade away. The script is built once the scene is
// loaded; a missing camera, player or HUD leaves its part out.
class EndSequenceController : public KRN::EventAction {
    KRN_COMPONENT(EndSequenceController, KRN::EventAction, 0)
public:
    struct Def : KRN::EventAction::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;

private:
    KRN::Actions::ActionBase* buildScript();
};

} // namespace KorrinGames
