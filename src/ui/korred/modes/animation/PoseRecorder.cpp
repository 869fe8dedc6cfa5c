/*
 * Turns the rig's present state into keyframe data. The marker overload finds the record behind a
 * marker and hands it, with the track's animation and animator, to the other one, which chooses by
 * animation type. Physics values are read from the live Box2D objects, and the record's present
 * target travels along as the fallback for cases without a reading.
 */
#include "ui/korred/modes/animation/PoseRecorder.h"

#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/Node.h"
#include "math/Math.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"

#include <cmath>

namespace Widgets::Controllers {

using KRN::Animation;
using KRN::Node;
using ControlsInternal::Keyframe;

float PoseRecorder::physicsTarget(KRN::NodeAnimator* animator, float previous)
{
    auto* physics = dynamic_cast<KRN::PhysicsAnimator*>(animator);
    if (!physics)
        return previous;
    KRN::Box2dJoint* joint = physics->joint();
    // An animator without a joint drives the body directly, so the body's angle is recorded.
    if (!joint) {
        KRN::Box2dBody* body = physics->body();
        return body ? KRN::Math<float>::UnwrapRadian(body->angle()) : previous;
    }
    if (auto* revolute = dynamic_cast<KRN::Box2dRevoluteJoint*>(joint)) {
        const b2RevoluteJoint* live = revolute->revoluteJoint();
        // A joint component whose Box2D joint does not exist yields 0, not the previous target.
        return live ? live->GetJointAngle() : 0.0f;
    }
    if (auto* prismatic = dynamic_cast<KRN::Box2dPrismaticJoint*>(joint)) {
        const b2PrismaticJoint* live = prismatic->prismaticJoint();
        if (!live)
            return 0.0f;
        Node* node = prismatic->owner();
        const float scale = node ? node->worldScale().x : 1.0f;
        // A rig caught in the middle of a flip has no usable scale: the
        // target stays as it was rather than becoming infinite.
        if (std::fabs(scale) < 1e-6f)
            return previous;
        // Dividing by the node's world scale takes that scale out of the measured translation: 3
        // at scale 2 is recorded as 1.5, and at scale -1 as -3.
        return live->GetJointTranslation() / scale;
    }
    return previous;
}

void PoseRecorder::write(const KRN::AnimationController::NodeAnimationPair& pair, Animation::Keyframe* keyframe)
{
    Animation* animation = pair.animation();
    KRN::NodeAnimator* animator = pair.animator();
    if (!animation || !animator || !keyframe)
        return;
    switch (animation->type()) {
    case Animation::Transformation:
        animator->takeSnapshot(keyframe);
        break;
    case Animation::Physics:
        // Passing the record's own target as the fallback means that a missing reading writes the
        // same value back.
        keyframe->setTarget(physicsTarget(animator, keyframe->target));
        break;
    default:
        // Sprite and property values are typed into the value window.
        break;
    }
}

void PoseRecorder::write(TrackController* track, Keyframe* marker)
{
    Animation* animation = track ? track->animation() : nullptr;
    // A marker's index can lie beyond the list once keyframes have been removed, and then nothing
    // is written.
    if (!marker || !animation || marker->index >= animation->keyframeCount())
        return;
    write(track->pair(), &animation->keyframe(marker->index));
}

} // namespace Widgets::Controllers
