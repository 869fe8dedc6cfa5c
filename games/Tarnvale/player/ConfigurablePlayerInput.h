#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

#include <array>

namespace KorrinGames {

// Turns the player's keyboard, gamepad and mouse into the bird's steering.
// At SceneLoaded it reads the 24 bindings of "keyconfig", "joyconfig",
// "joyaxisconfig" and "mouseconfig" (labels of the engine's input enums),
// makes the named mappings of its input slot ("flap0" ...) and binds flap,
// fold and grab to the pilot's flags and flap, grab, dispense and attract to
// "%sPressed" / "%sReleased" on its node. Every tick it writes the pilot's
// "enabled" and "direction" from the mouse (through the node's
// MouseDirection, when "mouseControls" is on), else the left stick, else the
// arrow keys.
//
// The input slot comes from the node's PlayableCharacter: a character that
// nobody plays leaves the bird without player steering; a node without one
// uses slot 0. A binding whose label its enum lacks keeps the default and is
// logged; without a MouseDirection the stick and keys steer (reported once).
class ConfigurablePlayerInput : public KRN::Component {
    KRN_COMPONENT(ConfigurablePlayerInput, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        bool mouseControls = false; // read from scene files, never written
        float mouseMaxSpeedRadius = 6.0f;
        float mouseDeadzoneRadius = 1.0f;
    };
    static void declareProperties(KRN::ComponentProperties<ConfigurablePlayerInput>& p);

    // Mappings in the order they are made and bound.
    enum Action { Up, Down, Left, Right, Flap, Fold, Grab, Dispense, Attract, ActionCount };
    static constexpr const char* ActionNames[ActionCount] = {"up",   "down", "left",     "right",  "flap",
                                                             "fold", "grab", "dispense", "attract"};
    // |d|² at or below this is no steering (0.2 squared, in single precision).
    static constexpr float SteerThresholdSquared = 0.2f * 0.2f;

    // What one tick of steering reads.
    struct SteeringInput {
        bool mouseControls = false;
        bool mouseInside = false;
        bool hasMouseDirection = false;
        KRN::V2f mouse{0.0f, 0.0f}; // the MouseDirection's "direction"
        float maxDistance = 0.0f;   // and its "maxDistance"
        bool padConnected = false;
        KRN::V2f stick{0.0f, 0.0f};
        bool control = false; // left or right control held
        bool left = false, right = false, up = false, down = false;
    };
    // Mouse, then stick, then keys.
    static KRN::V2f steer(const SteeringInput& in);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void reloadInputID(uint32_t id);
    void setInputID(uint32_t id);
    uint32_t inputID() const { return m_inputID; }
    bool inputActive() const { return m_inputActive; }
    KRN::Controller::Type controllerType() const { return m_controllerType; }

    bool mouseControls() const { return m_mouseControls; }
    void setMouseControls(bool on);
    void updateMappings();
    void clearMapping();
    // Shows the node "mouseHighlight" while the mouse steers.
    void updateCursor(bool on);
    void onPauseToggled(void*);

    // The bound codes, as read at SceneLoaded.
    KRN::Key::Code key(Action action) const { return m_keys[action]; }
    KRN::Joy::Button joyButton(Action action) const { return m_joyButtons[action - Flap]; }
    KRN::Joy::Axis joyAxis(Action action) const { return m_joyAxes[action - Flap]; }
    KRN::Mouse::Button mouseButton(Action action) const { return m_mouseButtons[action - Flap]; }

private:
    void readBindings();
    void readMouseControls();
    // The inputs of this tick from the input manager and the node.
    SteeringInput gatherInput();

    std::array<KRN::Key::Code, ActionCount> m_keys{};
    std::array<KRN::Joy::Button, ActionCount - Flap> m_joyButtons{};
    std::array<KRN::Joy::Axis, ActionCount - Flap> m_joyAxes{};
    std::array<KRN::Mouse::Button, ActionCount - Flap> m_mouseButtons{};
    bool m_mouseControls = false;
    float m_mouseDeadzoneRadius = 1.0f;
    float m_mouseMaxSpeedRadius = 6.0f;
    KRN::PoolHandle m_highlight;
    uint32_t m_inputID = uint32_t(-1);
    bool m_inputActive = false;
    KRN::Controller::Type m_controllerType = KRN::Controller::None;
    bool m_reportedMouseDirection = false;
};

} // namespace KorrinGames
