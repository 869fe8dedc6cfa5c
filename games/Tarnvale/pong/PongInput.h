#pragma once

#include "componentsystem/ComponentClass.h"
#include "platform/window/InputCodes.h"

namespace KorrinGames {

// The player's paddle of the ball game: the left stick of pad 0 switches the
// node's pushers "pushUp" and "pushDown". A released stick keeps the pusher
// that was last switched on, so the paddle goes on moving.
class PongInput : public KRN::Component {
    KRN_COMPONENT(PongInput, KRN::Component, KRN::UpdateStage::TickControl)
public:
    static void declareProperties(KRN::ComponentProperties<PongInput>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    uint32_t inputID() const { return m_inputID; }
    KRN::Controller::Type controllerType() const { return m_controllerType; }

private:
    uint32_t m_inputID = uint32_t(-1);
    bool m_hasInput = false;
    KRN::Controller::Type m_controllerType = KRN::Controller::None;
};

} // namespace KorrinGames
