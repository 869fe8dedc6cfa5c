#pragma once

#include "components/animation/NodeAnimator.h"

namespace KRN {

// Moves, scales, shears and rotates its node by transformation keyframes.
// A keyframe's position is where the node's pivot is to lie in the parent's
// space; rotations blend the short way round.
class TransformationAnimator : public NodeAnimator {
    KRN_COMPONENT(TransformationAnimator, NodeAnimator, UpdateStage::FrameInterpolate)
public:
    struct Def : NodeAnimator::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void updateAnimation(float fromWeight, float toWeight) override;
    void takeSnapshot(Animation::Keyframe* keyframe) override;
};

} // namespace KRN
