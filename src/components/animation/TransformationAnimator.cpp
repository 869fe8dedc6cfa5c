/*
 * Blends two transformation keyframes into the node's scale, shear, rotation and position, and can
 * read the node's state back into a keyframe. Positions describe the pivot in the parent's space,
 * so both directions convert between pivot and origin.
 */
#include "components/animation/TransformationAnimator.h"

#include "core/Node.h"
#include "math/Math.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TransformationAnimator)

void TransformationAnimator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_animationType = Animation::Transformation;
}

void TransformationAnimator::updateAnimation(float fromWeight, float toWeight)
{
    Node* node = owner();
    if (!node)
        return;
    const Animation::Keyframe& from = currentKeyframe();
    const Animation::Keyframe& to = nextKeyframe();

    // Scale, shear and rotation go first: the pivot's world position read further down depends on
    // them.
    node->setScale(to.scale * toWeight + from.scale * fromWeight);
    node->setShear(to.shear * toWeight + from.shear * fromWeight);
    // Halfway from 3.0 to -3.0 this gives about 3.14, where a plain average would swing through 0.
    node->setRotation(from.rotation + Math<float>::UnwrapRadian(to.rotation - from.rotation) * toWeight);

    // The keyframe places the pivot, not the origin.
    const V2f p = to.position * toWeight + from.position * fromWeight;
    // With no pivot offset the origin is the pivot, so no correction is needed.
    if (node->pivot() == V2f(0.0f, 0.0f)) {
        node->setPosition(p);
        return;
    }
    if (Node* parent = node->parent()) {
        const V2f target = parent->localToGlobal(p);
        const V2f origin = V2f(node->transformation()[2]);
        // Moves the origin by as much as the pivot misses its target. With the origin at x 4, the
        // pivot at 6 and the target at 10, the origin goes to 8 and the pivot lands on 10.
        node->setPosition(parent->globalToLocal(origin + target - node->pivotWorldPosition()));
    } else {
        // Without a parent, local and world space are the same, so the shift is added directly.
        node->setPosition(node->position() + p - node->pivotWorldPosition());
    }
}

void TransformationAnimator::takeSnapshot(Animation::Keyframe* keyframe)
{
    Node* node = owner();
    if (!node || !keyframe)
        return;
    keyframe->scale = node->scale();
    keyframe->shear = node->shear();
    keyframe->rotation = node->rotation();
    const V2f pivot = node->pivotWorldPosition();
    // The counterpart of updateAnimation: the pivot is stored in parent space, so playing the
    // snapshot back puts the node where it was.
    keyframe->position = node->parent() ? node->parent()->globalToLocal(pivot) : pivot;
}

} // namespace KRN
