#pragma once

#include "components/animation/NodeAnimator.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Switches the texture, atlas frame and visibility of its node's sprite
// renderer when a sprite keyframe becomes current, and blends its colour
// between keyframes. It reaches the renderer only through the sprite access
// the rendering components install (NodeServices::spriteAccess); without a
// renderer of that class on its node it does nothing at all.
class SpriteAnimator : public NodeAnimator {
    KRN_COMPONENT(SpriteAnimator, NodeAnimator, UpdateStage::FrameAnimate)
public:
    struct Def : NodeAnimator::Def {};

    // Allocated: the sprite kind. Created: the node's renderer is taken.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;
    void updateAnimation(float fromWeight, float toWeight) override;
    void takeSnapshot(Animation::Keyframe* keyframe) override;
    void updateOnKeyframeChangedData() override;

    // The renderer while it lives and the access is installed; else null.
    Component* renderer() const;

private:
    PoolHandle m_renderer;
};

} // namespace KRN
