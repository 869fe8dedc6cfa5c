/*
 * Lets the gamepad in slot 0 move a paddle by switching two opposed pushers. D-pad presses arrive
 * through an event and the left stick is read each tick; both end in push, so the latest input
 * decides the direction.
 */
#include "Tarnvale/pong/PongInput.h"

#include "core/GameClock.h"
#include "core/Node.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PongInput)

namespace {
constexpr int32_t PongControllerTypeEnum = 59;
}

void PongInput::declareProperties(KRN::ComponentProperties<PongInput>& p)
{
    p.ro<PongControllerTypeEnum>("controllerType", &PongInput::controllerType, " readonly=true ");
    p.ro("inputID", &PongInput::inputID, " readonly=true ");
}

void PongInput::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated: m_inputID = uint32_t(-1); break;
    case KRN::InitStage::DefApplied:
        m_hasInput = false;
        m_controllerType = KRN::Controller::None;
        break;
    case KRN::InitStage::SceneLoaded:
        m_inputID = 0;
        m_hasInput = true;
        m_controllerType = the<KRN::InputManager>()->controllerType(0);
        // Only presses are connected, so letting go of the d-pad changes nothing and the paddle
        // keeps its push until another input turns it.
        KRN::InputEvents::OnGamepadButtonPressed.connectMethod<PongInput, &PongInput::onButtonPressed>(this);
        break;
    default: break;
    }
}

void PongInput::deInit()
{
    // The event does not belong to this component, so the handler has to be taken off before the
    // component goes.
    KRN::InputEvents::OnGamepadButtonPressed.disconnect(this);
    KRN::Component::deInit();
}

void PongInput::onButtonPressed(unsigned slot, KRN::Joy::Button button)
{
    if (the<KRN::GameClock>()->paused() || !m_hasInput || !owner() || slot != m_inputID)
        return;
    if (button == KRN::Joy::DpadUp || button == KRN::Joy::DpadDown)
        push(button == KRN::Joy::DpadUp);
}

void PongInput::push(bool up)
{
    // The two pushers get opposite values, so a push in one direction also ends the other.
    const bool down = !up;
    owner()->setPropertyValue("Box2dPusher", "pushUp", "active", &up);
    owner()->setPropertyValue("Box2dPusher", "pushDown", "active", &down);
}

void PongInput::update(KRN::UpdateStage::Enum)
{
    const KRN::InputManager* input = the<KRN::InputManager>();
    if (the<KRN::GameClock>()->paused() || !m_hasInput || !owner() || !input->gamepadConnected(m_inputID))
        return;
    const KRN::V2f stick = input->gamepadStickL(m_inputID);
    // Both limits belong to the rest band: a stick at exactly 0.2 changes nothing, while -0.5
    // passes on and pushes down.
    if (stick.y <= 0.2f && stick.y >= -0.2f)
        return; // the pushers keep their state
    push(stick.y > 0.2f);
}

} // namespace KorrinGames
