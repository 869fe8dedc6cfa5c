#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

struct b2Vec2;

namespace KRN {

// Draws a physics-driven node smoothly between fixed ticks. The body on its
// node (Box2dBody) pushes the body's pose at the end of every tick instead
// of writing the node; once per frame, in FrameInterpolate, the node is
// placed between the last two pushed poses by the main loop's interpolation
// fraction, so the drawn node lags the simulation by up to one tick and never
// jumps by whole ticks. Angles blend the short way round (the difference is
// unwrapped). Nothing is written while the application is paused.
//
// Poses are the node's local position and rotation: a body's node does not
// use its parent's transform while the game runs, so local is world.
class TickInterpolator : public Component {
    KRN_COMPONENT(TickInterpolator, Component, UpdateStage::FrameInterpolate)
public:
    // At Allocated the current pose becomes the origin and angle 0; the
    // previous pose stays as it was until the first push or jump.
    void init(void* data, InitStage::Enum stage) override;

    // A new tick pose (world units, radians): the current pose becomes the
    // previous one.
    void setCurTickValues(const V2f& position, float angle);
    // The same with the position held in a Box2D vector (still world units).
    void setCurTickValues(const b2Vec2& position, float angle);
    // Both poses become this one: every fraction shows exactly it (after a
    // placement, a teleport or an editor move, nothing of the old pose stays).
    void jumpTo(const V2f& position, float angle);

    void update(UpdateStage::Enum stage);

    const V2f& previousPosition() const { return m_previousPosition; }
    const V2f& currentPosition() const { return m_currentPosition; }
    float previousAngle() const { return m_previousAngle; }
    float currentAngle() const { return m_currentAngle; }

private:
    V2f m_previousPosition{0.0f, 0.0f};
    V2f m_currentPosition{0.0f, 0.0f};
    float m_previousAngle = 0.0f;
    float m_currentAngle = 0.0f;
};

} // namespace KRN
