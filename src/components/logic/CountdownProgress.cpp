/*
 * Looks up the node's Timer at one init stage, then in each update converts its alarm time and
 * remaining share into notches and a bar size. The results are written to the display components
 * by name.
 */
#include "components/logic/CountdownProgress.h"

#include "components/logic/Timer.h"
#include "core/Node.h"
#include "math/Types.h"

#include <algorithm>
#include <cmath>

namespace KRN {

void CountdownProgress::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_timer = PoolHandle();
    } else if (stage == InitStage::Created) {
        Component* timer = owner() ? owner()->getComponentByType(Timer::_info.type) : nullptr;
        m_timer = timer ? timer->handle : PoolHandle();
    }
}

void CountdownProgress::update(UpdateStage::Enum)
{
    const Timer* timer = Timer::getComponent(m_timer);
    // A freed Timer, or one now on another node, must not drive this display.
    if (!timer || timer->state() == Free || timer->owner() != owner())
        return;
    // Whole seconds fit u32; a longer or broken alarm time shows as the longest.
    const float total = std::min(std::max(0.0f, timer->alarmTime()), 4294967295.0f);
    const float percentLeft = timer->getPercentLeft();
    const float left = std::min(std::max(0.0f, percentLeft) * total, total);
    const u32 seconds = u32(std::floor(total));
    const u32 notches = seconds / SecondsPerNotch;
    // For 32 s with 0.4 left, 12.8 s floors to 12, so 20 s have elapsed: 4 of 6 notches. The min
    // keeps the unsigned subtraction from wrapping below 0.
    const u32 active = (seconds - std::min(seconds, u32(std::floor(left)))) / SecondsPerNotch;
    Node* node = owner();
    node->setPropertyValue("ProgressCircle", "notches", &notches);
    node->setPropertyValue("ProgressCircle", "activeNotches", &active);
    const V2f size(percentLeft * BarWidth, BarHeight);
    node->setPropertyValue("SpriteRenderer", "size", &size);
}

KRN_REGISTER_COMPONENT(CountdownProgress)

} // namespace KRN
