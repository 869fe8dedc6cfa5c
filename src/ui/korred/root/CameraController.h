#pragma once

#include "base/Symbol.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

class Camera2D;

// Moves the editor's free camera with the mouse: a right drag pans, the
// wheel zooms about the point under the pointer. The camera is kept by name
// and looked up at each use, so a level reload that makes a new director's
// camera is followed and a camera gone is never touched.
class CameraController {
public:
    static constexpr float MinZoom = 0.05f;
    static constexpr float MaxZoom = 500.0f;

    void setActive(bool enabled, Camera2D* camera);
    bool enabled() const { return m_enabled; }
    bool dragging() const { return m_dragging; }

    void onMouseEntered() { m_mouseOutside = false; }
    void onMouseLeft() { m_mouseOutside = true; }
    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    void onMouseMoved(unsigned x, unsigned y);
    // A notch of the wheel (a delta of 8,000,000) changes the zoom by 8 %,
    // each 1,000,000 of it by 1 %.
    void onMouseWheel(int delta);

    // The camera's centre; (0, 0) without a camera.
    V2f camPosition() const;
    void setPosition(V2f position);
    // Clamped to [MinZoom, MaxZoom].
    void setZoom(float zoom);
    float zoom() const;
    // So that `width` world units fill the view; a width that is not
    // positive and finite is ignored.
    void setViewWidth(float width);
    void update(float dt);

    // The camera moved, or null when it is gone.
    Camera2D* camera() const;

private:
    V2f m_cursor{0.0f, 0.0f};
    FixedSymbol m_camera;
    bool m_enabled = false;
    bool m_dragging = false;
    bool m_mouseOutside = false;
};

} // namespace KRN
