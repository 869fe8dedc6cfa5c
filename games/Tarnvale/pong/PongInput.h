#pragma once

#include "componentsystem/ComponentClass.h"
#include "platform/window/InputCodes.h"

namespace KorrinGames {

// The player's paddle of the ball game: the left stick of pad 0 switches the
// node's pushers "pushUp" and "pushDown", and so do pad 0's d-pad Up and
// Down, which the arrow keys press too (the keyboard acts as pad 0's
// buttons). A released stick or button keeps the pusher that was last
// switched on, so the paddle goes on moving.
class PongInput : public KRN::Component {
    KRN_COMPONENT(PongInput, KRN::Component, KRN::UpdateStage::TickControl)
public:
    static void declareProperties(KRN::ComponentProperties<PongInput>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    uint32_t inputID() const { return m_inputID; }
    KRN::Controller::Type controllerType() const { return m_controllerType; }

private:
    void onButtonPressed(unsigned slot, KRN::Joy::Button button);
    // Switches the pushers: up, or down.
    void push(bool up);

    uint32_t m_inputID = uint32_t(-1);
    bool m_hasInput = false;
    KRN::Controller::Type m_controllerType = KRN::Controller::None;
};

} // namespace KorrinGames
