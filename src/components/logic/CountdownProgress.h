#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Shows the Timer of its node once per frame: on the node's "ProgressCircle"
// one notch per 5 s of the alarm time, and as active notches the elapsed
// ones; on its "SpriteRenderer" a bar 400 wide when full and 4 high.
//
// The Timer is found once, at Created, and held by handle: once it is
// removed the display stands still.
class CountdownProgress : public Component {
    KRN_COMPONENT(CountdownProgress, Component, UpdateStage::FrameDraw)
public:
    static constexpr float BarWidth = 400.0f;
    static constexpr float BarHeight = 4.0f;
    static constexpr u32 SecondsPerNotch = 5;

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    PoolHandle timer() const { return m_timer; }

private:
    PoolHandle m_timer;
};

} // namespace KRN
