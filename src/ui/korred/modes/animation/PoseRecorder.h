#pragma once

#include "components/animation/AnimationController.h"
#include "graphics/Animation.h"

namespace Widgets::Controllers {

class AnimationEditorController;
class TrackController;

// Writes the rig's current pose into keyframes: a transformation track
// takes its node's snapshot, a physics track the value its animator drives.
// Sprite and property values are typed into the value window, not recorded.
class PoseRecorder {
public:
    // The panel finds or makes the keyframe under its time bar.
    explicit PoseRecorder(AnimationEditorController& panel);

    // Into the track's keyframe under the time bar, made when missing.
    void write(TrackController* track);
    static void write(const KRN::AnimationController::NodeAnimationPair& pair, KRN::Animation::Keyframe* keyframe);
    // What a physics track records for its animator now; `previous` where
    // no value can be had (a prismatic joint on a node of scale x 0).
    static float physicsTarget(KRN::NodeAnimator* animator, float previous);

private:
    AnimationEditorController& m_panel;
};

} // namespace Widgets::Controllers
