/*
 * Keeps the last two tick poses and blends them into the node's position and rotation once per
 * frame. Pushes shift the current pose into the previous one, while a jump sets both, so no blend
 * crosses a teleport.
 */
#include "components/spatial/TickInterpolator.h"

#include "core/GameClock.h"
#include "core/Node.h"
#include "math/Math.h"

#include <box2d/b2_math.h>

namespace KRN {

KRN_REGISTER_COMPONENT(TickInterpolator)

void TickInterpolator::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_currentPosition = V2f(0.0f, 0.0f);
        m_currentAngle = 0.0f;
    }
}

void TickInterpolator::setCurTickValues(const V2f& position, float angle)
{
    // The old pose has to be saved before it is overwritten below.
    m_previousPosition = m_currentPosition;
    m_previousAngle = m_currentAngle;
    m_currentPosition = position;
    m_currentAngle = angle;
}

void TickInterpolator::setCurTickValues(const b2Vec2& position, float angle)
{
    setCurTickValues(V2f(position.x, position.y), angle);
}

void TickInterpolator::jumpTo(const V2f& position, float angle)
{
    m_previousPosition = m_currentPosition = position;
    m_previousAngle = m_currentAngle = angle;
}

void TickInterpolator::update(UpdateStage::Enum)
{
    Node* node = owner();
    const GameClock* gameClock = the<GameClock>();
    if (!node || gameClock->paused())
        return;
    const float a = static_cast<float>(gameClock->tickFraction());
    // With a = 0.25, a move from 10 to 14 shows 11.
    node->setPosition(m_previousPosition * (1.0f - a) + m_currentPosition * a);
    // Blending the unwrapped difference avoids a full turn at the seam: from 3.1 to -3.1 the step
    // is about +0.08, not -6.2.
    node->setRotation(m_previousAngle + Math<float>::UnwrapRadian(m_currentAngle - m_previousAngle) * a);
}

} // namespace KRN
