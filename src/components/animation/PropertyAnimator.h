#pragma once

#include "components/animation/NodeAnimator.h"

namespace KRN {

// Acts once when a property keyframe becomes current: sends the keyframe's
// node event (payload: this animator) and writes the keyframe's value, as
// text, into the property its path names (a callback property is called).
// Between keyframes nothing happens, and a path that names nothing is
// skipped without a word.
class PropertyAnimator : public NodeAnimator {
    KRN_COMPONENT(PropertyAnimator, NodeAnimator, UpdateStage::FrameAnimate)
public:
    struct Def : NodeAnimator::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void updateOnKeyframeChangedData() override;
};

} // namespace KRN
