#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {

class Camera2D;

// Watches whether its node is visible to a camera ("useCamera", else any)
// and sends "onScreenEvent" on its node when it came on screen and
// "offScreenEvent" when it went off, each once the state has lasted its
// delay of game time ("eventDelayTimes": x on, y off). "cameraFactor"
// scales the watched area about the view; "checkBoundingBox" tests the
// node's box instead of its position.
//
// It starts off screen with nothing sent, so a node off screen at its first
// update sends the off-screen event there. Switching an active one off sends
// the on-screen event. Setting an event name again deletes the previous
// event, with its listeners.
class CameraTriggered : public Component {
    KRN_COMPONENT(CameraTriggered, Component, UpdateStage::FrameInterpolate)
public:
    struct Def : Component::Def {
        Symbol useCamera;
        float cameraFactor = 1.0f; // 2: twice as wide and high, centred on the view
        bool checkBoundingBox = false;
        Symbol onScreenEvent = FixedSymbolize("enteredCamera");
        Symbol offScreenEvent = FixedSymbolize("leftCamera");
        V2f eventDelayTimes{0.0f, 0.0f}; // seconds of game time before the on and the off event
    };

    static void declareProperties(ComponentProperties<CameraTriggered>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    Symbol useCamera() const { return m_useCamera; }
    void setUseCamera(Symbol name);
    Symbol onScreenEvent() const { return m_onScreenEvent; }
    void setOnScreenEvent(Symbol name);
    Symbol offScreenEvent() const { return m_offScreenEvent; }
    void setOffScreenEvent(Symbol name);

    // The watched camera, when one bears the name; null: every camera.
    Camera2D* camera() const;
    bool isOnScreen() const;
    bool insideCamera() const { return m_inside; }
    // For a component that puts its node back into play: the state counts
    // as seen, with nothing sent for it.
    void setInsideCamera(bool inside);

private:
    void setEvent(Symbol* stored, EventHandle* handle, Symbol name);
    void emit(const EventHandle& handle);

    Symbol m_useCamera;
    float m_cameraFactor = 1.0f;
    bool m_checkBoundingBox = false;
    Symbol m_onScreenEvent;
    Symbol m_offScreenEvent;
    V2f m_eventDelayTimes{0.0f, 0.0f};

    bool m_inside = false;
    double m_onDue = 0.0;
    double m_offDue = 0.0;
    bool m_onSent = false;
    bool m_offSent = false;
    EventHandle m_onScreen;
    EventHandle m_offScreen;
};

} // namespace KRN
