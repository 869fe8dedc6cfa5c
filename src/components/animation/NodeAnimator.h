#pragma once

#include "componentsystem/ComponentClass.h"
#include "graphics/Animation.h"
#include "graphics/AnimationManager.h"

namespace KRN {

// The keyframe player of the animation components: plays one animation of
// the animation manager on its node. It owns the clock (start, pause, stop),
// picks the current keyframe from the elapsed game time, loops, finishes
// with the node event "animationFinished" (payload: this animator) and
// blends from a captured pose, the snapshot keyframe, into a first keyframe
// that lies after frame 0. Outside code (remote control, inverse kinematics,
// the editor) can take the pose over: it writes into the snapshot keyframe,
// which the animator then applies with full weight.
//
// What a keyframe means is the subclass's: one class per animation kind.
//
// The animation is held by name and looked up in the manager on every use:
// a scene load rebuilds the animations that stay, and one that went leaves
// the animator without animation instead of with a dangling pointer.
class NodeAnimator : public Component {
    KRN_ABSTRACT_COMPONENT(NodeAnimator, Component)
public:
    enum PlaybackState : u32 { Stopped = 0, Playing = 1, Paused = 2, RemoteControlled = 3, IkControlled = 4, Edited = 5 };

    struct Def : Component::Def {
        Symbol animationName;
    };

    // How strongly the physics animators damp joint torque: the animation
    // manager's "torqueDampingFactor".
    static inline float& torqueDampingFactor = AnimationManager::sharedTorqueDamping;

    static void declareProperties(ComponentProperties<NodeAnimator>& p);

    // Allocated: stopped, no animation, speed factor 1. DefApplied: the
    // snapshot is the kind's default keyframe; the node is marked dynamic.
    void init(void* data, InitStage::Enum stage) override;
    // Activating an animator that is being edited changes nothing.
    void setActive(bool active) override;

    // One playback step (see the .cpp).
    virtual void advanceTime();
    // Applies current (fromWeight) blended with next (toWeight) to the target.
    virtual void updateAnimation(float fromWeight, float toWeight);
    virtual void updateBlendingKeyframe();
    // Writes the target's present pose into the keyframe (not its index).
    virtual void takeSnapshot(Animation::Keyframe* keyframe);
    // advanceTime when an animation is set.
    virtual void update(UpdateStage::Enum stage);
    // Poses the target at t seconds of the animation: no looping, no event,
    // no change of state.
    virtual void setElapsedTime(float t);
    // Called whenever the current keyframe index changes.
    virtual void updateOnKeyframeChangedData();

    // ---- Playback
    // A name that no loaded animation bears is ignored.
    void playAnimation(Symbol name);
    // From frame 0; an animation without keyframes, or one the animation
    // manager does not hold under its name, is ignored.
    void playAnimation(Animation* animation);
    // Sets the animation without touching the clock; snapshot unless remote
    // or IK controlled.
    void setCurrentAnimation(Animation* animation);
    void stopAnimation();
    void setPause(bool pause);
    // Jumps dt seconds ahead.
    void forwardTo(float dt);
    // Same start time as other, so both play in phase.
    void sync(NodeAnimator* other);
    // On: the rest of the current keyframe interval blends from the present pose.
    void setForceBlending(bool on);

    // ---- Outside control
    // Returns the snapshot keyframe to write the pose into when control is
    // taken (or while edited); null when it is given back.
    Animation::Keyframe* setRemoteControlled(bool on, bool keep);
    Animation::Keyframe* setIkControlled(bool on, bool keep);
    void startRemoteControl();
    void stopRemoteControl();
    // The editor's control: deactivates and holds the animator; ending it
    // leaves it stopped (or remote controlled as before) and active.
    void setEdited(bool edited);

    // Whether the animator drives a prismatic joint, whose keyframe targets
    // are lengths (the animation controller scales them); the physics
    // animator answers for its joint.
    virtual bool drivesPrismaticJoint() const { return false; }

    // ---- Readings
    // Null without animation, or when the animation went meanwhile.
    Animation* currentAnimation() const;
    Symbol currentAnimationName() const;
    // 1 / (frame rate x speed factor); 0 without animation.
    float frameDuration() const;
    float elapsedTime() const;
    int elapsedTimeIndex() const;
    // The snapshot at index -1 or at the blend index, else the animation's keyframe.
    const Animation::Keyframe& currentKeyframe() const;
    bool animationFinished() const { return m_playback == Stopped; }
    bool isRemoteControlled() const { return m_playback == RemoteControlled || m_playback == IkControlled; }
    PlaybackState playbackState() const { return m_playback; }
    Animation::Type animationType() const { return m_animationType; }
    int keyframeIndex() const { return m_keyframeIndex; }
    int blendKeyframeIndex() const { return m_blendKeyframeIndex; }
    float startTime() const { return m_startTime; }
    float stopTime() const { return m_stopTime; }
    float speedFactor() const { return m_speedFactor; }
    void setSpeedFactor(float factor) { m_speedFactor = factor; }
    Animation::Keyframe& snapshotKeyframe() { return m_snapshot; }

protected:
    // The keyframe after the current one, or the current one when it is the last.
    const Animation::Keyframe& nextKeyframe() const;
    // The game clock, seconds.
    static float now();

    Animation::Type m_animationType = Animation::Transformation;

private:
    void setAnimationName(Symbol name) { playAnimation(name); }
    // Frames of the current animation in t seconds.
    double framesIn(float t) const;
    // Indices that a rebuilt, shorter animation left behind come back in range.
    void clampIndices(int keyframeCount);
    void finish();
    // Handing control back: the animation restarts from frame 0, or without one the animator stops.
    void restartOrStop();

    FixedSymbol m_animation;
    float m_startTime = 0.0f;
    float m_stopTime = 0.0f;
    int m_keyframeIndex = -1;
    int m_blendKeyframeIndex = -1;
    Animation::Keyframe m_snapshot;
    bool m_keepRemoteOnPlay = false;
    PlaybackState m_playback = Stopped;
    PlaybackState m_stateBeforePause = Stopped;
    float m_speedFactor = 1.0f;
    bool m_wasRemoteBeforeEdit = false;
};

} // namespace KRN
