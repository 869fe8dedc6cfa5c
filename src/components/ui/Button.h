#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/ui/TouchCamera.h"
#include "core/Layer.h"
#include "platform/window/InputCodes.h"

namespace KRN {

class Camera2D;

// Turns its node into a clickable button, also bound to a key and a gamepad
// button: a press sends "pressedEvent", a release "releasedEvent", with the
// node (not the component) as payload, on the root of its hierarchy with
// "rootEvents", else on its own node. It draws nothing. A click hits within
// 5 units around the node's box (local units with "local"); every mouse
// button and pad slot and the key with any modifiers count. A pad release
// counts only after a hold the input manager times (over 0.1 s, under 3 s).
// Pads send buttons their mapping does not know as 17 ("None"), the default
// of "button": 17 therefore matches nothing. Listens from LevelStarted on.
// The pointer's window pixels become design coordinates of the touch layer's
// camera, so a click hits the button where it is drawn at any window size.
class Button : public Component {
    KRN_COMPONENT(Button, Component, 0)
public:
    static constexpr uint32_t NoButton = 17;
    static constexpr uint32_t NoKey = 305;
    // Around the box, in the units of the hit test.
    static constexpr float HitMargin = PointerHitMargin;

    struct Def : Component::Def {
        uint32_t button = NoButton;
        uint32_t key = NoKey;
        Symbol pressedEvent = FixedSymbolize("pressed");
        Symbol releasedEvent = FixedSymbolize("released");
        Layer::Value touchLayer = Layer::None;
        bool rootEvents = true;
        bool local = true;
    };

    static void declareProperties(ComponentProperties<Button>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    Layer::Value layer() const { return m_touch.layer(); }
    // Stores the touch layer and finds the camera that draws it.
    void setLayer(Layer::Value layer) { m_touch.setLayer(layer); }
    Camera2D* touchCamera() const { return m_touch.camera(); }

    // Sends the event of that name with the node as payload.
    void fireEvent(Symbol name) const;

    // Whether a pointer at window pixels (origin lower left) hits the node.
    bool hits(unsigned x, unsigned y);

    uint32_t button = NoButton;
    uint32_t key = NoKey;
    Symbol pressedEvent = FixedSymbolize("pressed");
    Symbol releasedEvent = FixedSymbolize("released");
    bool rootEvents = true;
    bool local = true;

private:
    void onKeyDown(Key::Code code, bool, bool, bool);
    void onKeyUp(Key::Code code, bool, bool, bool);
    void onGamepadButtonPressed(unsigned pad, Joy::Button pressed);
    void onGamepadButtonReleased(unsigned pad, Joy::Button released);
    void onMouseDown(unsigned x, unsigned y, Mouse::Button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button);
    void onTouchBegan(unsigned x, unsigned y, unsigned char);
    void onTouchEnded(unsigned x, unsigned y, unsigned char);
    void onTouchMoved(unsigned, unsigned, unsigned char) {}
    bool padMatches(Joy::Button pressed) const;
    void pointer(unsigned x, unsigned y, bool down);
    void connect();
    void disconnect();

    TouchBinding m_touch;
};

} // namespace KRN
