#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "components/ui/TouchCamera.h"
#include "core/Layer.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

class Camera2D;

// Lets the pointer drag its node, keeping the offset at which it was
// grabbed, optionally along one axis only ("lockX" / "lockY"). With
// "snapBack" a release returns the node to where the drag started, unless
// a one-axis drag was pulled more than "snapBackOffset" along its free axis:
// then "releasedEvent" goes out and the node stays. Events carry the node.
// The pointer arrives in window pixels, which the touch layer's camera turns
// into design coordinates and then into the node's layer; the editor being
// shown suspends it.
class Dragger : public Component {
    KRN_COMPONENT(Dragger, Component, 0)
public:
    struct Def : Component::Def {
        Symbol pressedEvent = FixedSymbolize("pressed");
        Symbol releasedEvent = FixedSymbolize("released");
        bool lockX = false;
        bool lockY = false;
        bool snapBack = false;
        float snapBackOffset = 50.0f;
        Layer::Value touchLayer = Layer::None;
    };

    static void declareProperties(ComponentProperties<Dragger>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    Layer::Value layer() const { return m_touch.layer(); }
    void setLayer(Layer::Value layer) { m_touch.setLayer(layer); }
    Camera2D* touchCamera() const { return m_touch.camera(); }
    bool dragging() const { return m_dragging; }
    V2f grabOffset() const { return m_offset; }
    V2f startPosition() const { return m_start; }

    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    void onMouseMoved(unsigned x, unsigned y);

    Symbol pressedEvent = FixedSymbolize("pressed");
    Symbol releasedEvent = FixedSymbolize("released");
    bool lockX = false;
    bool lockY = false;
    bool snapBack = false;
    float snapBackOffset = 50.0f;

private:
    V2f mapPointer(unsigned x, unsigned y) const;
    void send(Symbol event);
    void returnToStart();

    TouchBinding m_touch;
    bool m_dragging = false;
    V2f m_offset{0.0f, 0.0f};
    V2f m_start{0.0f, 0.0f};
};

} // namespace KRN
