/*
 * Plays sprite keyframes on a renderer it knows only through a handle and a table of access
 * functions. Texture, frame and visibility switch when a keyframe becomes current, while the blend
 * colour is recomputed from two keyframes in updateAnimation. Each of these paths first asks
 * renderer(), which gives null if either the handle or the table is not usable.
 */
#include "components/animation/SpriteAnimator.h"

#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeServices.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SpriteAnimator)

namespace {

// Covers every entry used below, so code that got a renderer may call them without testing each
// one.
bool installed(const NodeServices::SpriteAccess& a)
{
    return a.visible && a.setVisible && a.setBlendColor && a.texture && a.setTexture && a.frame && a.setFrame;
}

} // namespace

void SpriteAnimator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_animationType = Animation::Sprite;
        m_renderer = PoolHandle();
    } else if (stage == InitStage::Created && owner()) {
        // The renderer's class is known only by name; if that name is not registered, the handle
        // stays empty and the animator idle.
        const u32 type = NodeServices::typeOf(NodeServices::spriteAccess().className);
        Component* sprite = type == ComponentInfo::Unregistered ? nullptr : owner()->getComponentByType(type, false);
        m_renderer = sprite ? sprite->handle : PoolHandle();
    }
}

Component* SpriteAnimator::renderer() const
{
    if (m_renderer.isNull() || !installed(NodeServices::spriteAccess()))
        return nullptr;
    return resolveComponent<Component>(m_renderer);
}

void SpriteAnimator::update(UpdateStage::Enum stage)
{
    // Without a renderer the base class's update is skipped altogether, not just the writes to the
    // sprite.
    if (renderer())
        Super::update(stage);
}

void SpriteAnimator::updateOnKeyframeChangedData()
{
    Component* sprite = renderer();
    if (!sprite)
        return;
    const NodeServices::SpriteAccess& access = NodeServices::spriteAccess();
    const Animation::Keyframe& k = currentKeyframe();
    access.setVisible(sprite, k.visible);
    // An empty texture or a negative frame means "keep the current one"; visibility has no such
    // value and is written each time.
    if (!k.texture.empty())
        access.setTexture(sprite, k.texture);
    if (k.frame >= 0)
        access.setFrame(sprite, u32(k.frame));
}

void SpriteAnimator::updateAnimation(float fromWeight, float toWeight)
{
    Component* sprite = renderer();
    const Animation::Keyframe& from = currentKeyframe();
    // The current keyframe alone decides whether to blend; the next one's colour is used whatever
    // its own flag says.
    if (!sprite || !from.useBlendColor)
        return;
    const Animation::Keyframe& to = nextKeyframe();
    V4f colour;
    // Bytes become 0 to 1: from 255 to 0 with weights 0.75 and 0.25 gives 191.25 / 255 = 0.75.
    for (int c = 0; c < 4; ++c)
        colour[c] = (float(to.blendColorBytes[c]) * toWeight + float(from.blendColorBytes[c]) * fromWeight) / 255.0f;
    NodeServices::spriteAccess().setBlendColor(sprite, colour);
}

// The blend colour is not captured, so the keyframe keeps whatever colour it had.
void SpriteAnimator::takeSnapshot(Animation::Keyframe* keyframe)
{
    Component* sprite = renderer();
    if (!sprite || !keyframe)
        return;
    const NodeServices::SpriteAccess& access = NodeServices::spriteAccess();
    keyframe->texture = FixedSymbol(access.texture(sprite));
    keyframe->frame = int16_t(access.frame(sprite) & 0xffffu);
    keyframe->visible = access.visible(sprite);
}

} // namespace KRN
