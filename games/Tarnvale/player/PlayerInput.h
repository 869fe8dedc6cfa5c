#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KorrinGames {

// The bird's steering with fixed button layouts: flap, fold, grab and
// dispense sit on buttons that only "leftHanded", "qwerty" and
// "mouseControls" move (bound to the group "player" and read again at every
// level start); only the four direction keys come from "keyconfig". Every
// tick it writes the pilot's "enabled" and "direction" from the mouse (aimed
// through the default camera), else the left stick, else the direction keys.
//
// The input slot comes from the node's PlayableCharacter (slot 0 without
// one). While the component is switched off it makes no mappings, so it can
// wait on a node whose other input component steers for now.
class PlayerInput : public KRN::Component {
    KRN_COMPONENT(PlayerInput, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        bool leftHanded = false;
        bool qwerty = false;
        bool mouseControls = false;
        float mouseMaxSpeedRadius = 6.0f; // world units from the bird at which the pull is full
        float mouseDeadzoneRadius = 1.0f; // world units around the bird that steer nothing
    };
    static void declareProperties(KRN::ComponentProperties<PlayerInput>& p);

    // |d|² at or below this leaves the pilot disabled (0.2 squared, single precision).
    static constexpr float SteerThresholdSquared = 0.2f * 0.2f;

    // What one tick of steering reads.
    struct SteeringInput {
        bool mouseControls = false;
        KRN::V2f mouseOffset{0.0f, 0.0f}; // the pointer in the world minus the bird
        KRN::V2f stick{0.0f, 0.0f};
        bool control = false; // left or right control held
        bool left = false, right = false, up = false, down = false;
    };
    // The pilot's direction: the mouse, or the stick, or the keys.
    static KRN::V2f steer(const SteeringInput& in, float deadzoneRadius, float maxSpeedRadius);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    void reloadInputID(uint32_t id);
    void setInputID(uint32_t id);
    uint32_t inputID() const { return m_inputID; }
    bool inputActive() const { return m_inputActive; }
    KRN::Controller::Type controllerType() const { return m_controllerType; }

    bool leftHanded() const { return m_leftHanded; }
    void setleftHanded(bool on);
    bool qwerty() const { return m_qwerty; }
    void setQwerty(bool on);
    bool mouseControls() const { return m_mouseControls; }
    void setMouseControls(bool on);
    void updateMappings();

    // The direction keys read from "keyconfig": left, right, down, up.
    KRN::Key::Code directionKey(int index) const { return m_keys[index]; }

private:
    void bindSwitches();
    void readSwitches();
    void readDirectionKeys();
    void removeMappings();
    SteeringInput gatherInput() const;

    KRN::Key::Code m_keys[4] = {KRN::Key::LEFT, KRN::Key::RIGHT, KRN::Key::DOWN, KRN::Key::UP};
    bool m_leftHanded = false;
    bool m_qwerty = false;
    bool m_mouseControls = false;
    float m_mouseDeadzoneRadius = 1.0f;
    float m_mouseMaxSpeedRadius = 6.0f;
    uint32_t m_inputID = uint32_t(-1);
    bool m_inputActive = false;
    KRN::Controller::Type m_controllerType = KRN::Controller::None;
};

} // namespace KorrinGames
