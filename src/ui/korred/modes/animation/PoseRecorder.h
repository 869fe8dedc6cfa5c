#pragma once

#include "components/animation/AnimationController.h"
#include "graphics/Animation.h"

namespace Widgets::ControlsInternal {
class Keyframe;
}

namespace Widgets::Controllers {

class TrackController;

// Writes the rig's current pose into keyframes: a transformation track
// takes its node's snapshot, a physics track the value its animator drives.
// Sprite and property values are typed into the value window, not recorded.
class PoseRecorder {
public:
    PoseRecorder() = delete;

    // Into the track's keyframe of `marker`, which the panel finds or makes
    // under its time bar; nothing without either.
    static void write(TrackController* track, ControlsInternal::Keyframe* marker);
    static void write(const KRN::AnimationController::NodeAnimationPair& pair, KRN::Animation::Keyframe* keyframe);
    // What a physics track records for its animator now; `previous` where
    // no value can be had (a prismatic joint on a node of scale x 0).
    static float physicsTarget(KRN::NodeAnimator* animator, float previous);
};

} // namespace Widgets::Controllers
