#pragma once

#include "core/Symbol.h"
#include "core/actions/Action.h"

namespace KRN {

class Camera2D;

namespace Actions {

// Moves a camera's shake magnitude from `from` to `to` over its duration;
// its last step leaves the magnitude at `to`. The camera is looked up by name
// at each step, so a camera unloaded meanwhile is left alone.
class ShakeCamera : public FiniteTimeAction {
public:
    ShakeCamera(Camera2D* camera, float duration, float from, float to);
    void step(float t) override;

private:
    FixedSymbol m_camera;
    float m_from;
    float m_to;
};

} // namespace Actions
} // namespace KRN
