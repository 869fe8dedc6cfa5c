#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/ui/TouchCamera.h"
#include "core/Layer.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

class Camera2D;

// Moves its node to the pointer every frame (a custom cursor or a pointer
// probe) through the camera of its touch layer, and sends "onMouseDown" and
// "onMouseUp" on its node with itself as payload, also while inactive. The
// pointer arrives in window pixels, origin lower left; while the editor is
// shown it is ignored and the node stays at the last position.
class CursorFollow : public Component {
    KRN_COMPONENT(CursorFollow, Component, UpdateStage::FrameAnimate)
public:
    struct Def : Component::Def {
        Layer::Value touchLayer = Layer::None;
        float alphaUp = 1.0f;
        float alphaDown = 0.7f;
    };

    static void declareProperties(ComponentProperties<CursorFollow>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    Layer::Value layer() const { return m_touch.layer(); }
    // Stores the touch layer and finds the camera that draws it.
    void setLayer(Layer::Value layer) { m_touch.setLayer(layer); }
    Camera2D* touchCamera() const { return m_touch.camera(); }
    V2i pointer() const { return m_pointer; }

    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    void onMouseMoved(unsigned x, unsigned y);
    void onTouchBegan(unsigned x, unsigned y, unsigned char) { onMouseDown(x, y, Mouse::Left); }
    void onTouchEnded(unsigned x, unsigned y, unsigned char) { onMouseUp(x, y, Mouse::Left); }
    void onTouchMoved(unsigned x, unsigned y, unsigned char) { onMouseMoved(x, y); }

    // Stored and saved only.
    float alphaUp = 1.0f;
    float alphaDown = 0.7f;

private:
    void store(unsigned x, unsigned y);
    void press(unsigned x, unsigned y, const char* event);

    TouchBinding m_touch;
    V2i m_pointer{0, 0};
};

} // namespace KRN
