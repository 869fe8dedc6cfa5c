#pragma once

#include "components/ai/Behaviour.h"

namespace KorrinGames {

class Grabber;

// Grabs whatever comes into the node's Grabber's reach while its state
// lasts, through the pilot's "isGrabbing" alone. A catch may be carried on
// into the next state; "targetReleased" drops the flag in any state.
class GrabBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(GrabBehaviour, KRN::Behaviour, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Behaviour::Def {
        bool stopGrabbingOnExit = true;
    };

    static void declareProperties(KRN::ComponentProperties<GrabBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void onTargetReleased(void*);

    bool stopGrabbingOnExit = true;

private:
    // The Grabber and the pilot, or null after one warning when either is missing.
    Grabber* ready();
    void setGrabbing(bool on);
};

} // namespace KorrinGames
