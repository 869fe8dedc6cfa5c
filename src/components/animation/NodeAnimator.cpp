/*
 * Plays a keyframe animation against the game clock. A start time is kept instead of a position:
 * each update turns the time since then into a frame number, walks to the keyframe that covers it
 * and passes two blend weights to updateAnimation, which is empty here like the other keyframe
 * hooks. The blend starts from the current keyframe or from m_snapshot, a keyframe held by the
 * animator itself. Remote and IK control bypass the clock by setting the keyframe index to -1,
 * which makes the snapshot current. The animation is kept by name and looked up again on each use,
 * so it can be missing at any step.
 */
#include "components/animation/NodeAnimator.h"

#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/AnimationManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(NodeAnimator)

namespace {

AnimationManager* nodeAnimatorAnimations()
{
    return Singleton<AnimationManager>::exists() ? Singleton<AnimationManager>::instance() : nullptr;
}

// floor(x) as a frame number; out-of-range times stay far out of range
// instead of wrapping.
int frameOf(double x)
{
    // Only NaN differs from itself, and converting it to int would be undefined.
    if (!(x == x))
        return 0;
    const double f = std::floor(x);
    // Half the int range leaves room to subtract a loop length afterwards without overflow.
    if (f >= double(INT_MAX / 2))
        return INT_MAX / 2;
    if (f <= double(INT_MIN / 2))
        return INT_MIN / 2;
    return int(f);
}

// The weight of "to" at t between t0 and t1; a span of no length is at its end.
float blendWeight(float t, float t0, float t1)
{
    // Written as a negation so that a NaN bound also ends here. Otherwise, t = 0.25 between 0.2
    // and 0.4 gives 0.25.
    if (!(t1 > t0))
        return 1.0f;
    return std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
}

} // namespace

void NodeAnimator::declareProperties(ComponentProperties<NodeAnimator>& p)
{
    p.accessor("animationName", &NodeAnimator::currentAnimationName, &NodeAnimator::setAnimationName,
               &Def::animationName);
    p.ro("animationFinished", &NodeAnimator::animationFinished, "readonly=true");
    p.ro("isRemoteControlled", &NodeAnimator::isRemoteControlled, "readonly=true");
    p.callback("stopRemoteControl", &NodeAnimator::stopRemoteControl).unsaved();
    p.callback("startRemoteControl", &NodeAnimator::startRemoteControl).unsaved();
}

float NodeAnimator::now() { return the<GameClock>()->currentTime(); }

void NodeAnimator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_playback = Stopped;
        m_stateBeforePause = Stopped;
        m_animation = FixedSymbol();
        m_speedFactor = 1.0f;
        m_keyframeIndex = -1;
        m_blendKeyframeIndex = -1;
        m_keepRemoteOnPlay = false;
        m_wasRemoteBeforeEdit = false;
        m_startTime = m_stopTime = 0.0f;
    } else if (stage == InitStage::DefApplied) {
        // Gives currentKeyframe something of the right type to return before anything has played.
        m_snapshot = Animation::defaultKeyframeOf(m_animationType);
        if (Node* node = owner())
            node->setDynamic(true);
    }
}

void NodeAnimator::setActive(bool active)
{
    // Editing keeps the component inactive, so activation is ignored until setEdited(false) has
    // left the Edited state.
    if (active && m_playback == Edited)
        return;
    Super::setActive(active);
}

Animation* NodeAnimator::currentAnimation() const
{
    if (m_animation.empty())
        return nullptr;
    AnimationManager* manager = nodeAnimatorAnimations();
    return manager ? manager->getIfLoaded(m_animation) : nullptr;
}

Symbol NodeAnimator::currentAnimationName() const
{
    return currentAnimation() ? Symbol(m_animation) : EmptySymbol;
}

float NodeAnimator::frameDuration() const
{
    const Animation* animation = currentAnimation();
    // At 30 fps and speed factor 2 a frame lasts 1/60 s. A factor of 0 gives infinity, which
    // advanceTime rejects.
    return animation ? 1.0f / (animation->frameRate() * m_speedFactor) : 0.0f;
}

double NodeAnimator::framesIn(float t) const
{
    // t x rate rather than t / duration: a time on a frame boundary (0.5 s
    // at 30 fps) then lands on its frame instead of just before it.
    const Animation* animation = currentAnimation();
    return animation ? double(t) * double(animation->frameRate()) * double(m_speedFactor) : 0.0;
}

float NodeAnimator::elapsedTime() const
{
    // Both states freeze the time at m_stopTime; in the others it runs on with the clock.
    if (m_playback == Stopped || m_playback == Paused)
        return m_stopTime - m_startTime;
    return now() - m_startTime;
}

int NodeAnimator::elapsedTimeIndex() const
{
    const float d = frameDuration();
    return d > 0.0f ? frameOf(framesIn(elapsedTime())) : 0;
}

const Animation::Keyframe& NodeAnimator::currentKeyframe() const
{
    const Animation* animation = currentAnimation();
    // The snapshot stands in before the first keyframe (index -1), and also when the two indices
    // match, which is how setForceBlending replaces the current keyframe as the source of a blend.
    if (!animation || m_keyframeIndex < 0 || m_keyframeIndex == m_blendKeyframeIndex ||
        m_keyframeIndex >= int(animation->keyframeCount()))
        return m_snapshot;
    return animation->keyframes()[m_keyframeIndex];
}

const Animation::Keyframe& NodeAnimator::nextKeyframe() const
{
    const Animation* animation = currentAnimation();
    const int next = m_keyframeIndex + 1;
    if (!animation || next >= int(animation->keyframeCount()))
        return currentKeyframe();
    return animation->keyframes()[next];
}

void NodeAnimator::clampIndices(int keyframeCount)
{
    // The animation found under the name may now have fewer keyframes than when the indices were
    // set. With 3 keyframes, index 5 becomes 2, while a blend index of 5 is dropped to -1.
    if (m_keyframeIndex >= keyframeCount)
        m_keyframeIndex = keyframeCount - 1;
    if (m_blendKeyframeIndex >= keyframeCount)
        m_blendKeyframeIndex = -1;
}

// ---- Playback

void NodeAnimator::playAnimation(Symbol name)
{
    if (name.empty())
        return;
    AnimationManager* manager = nodeAnimatorAnimations();
    const FixedSymbol fixed = FindFixedSymbol(name.c_str());
    if (!manager || fixed.empty())
        return;
    // A name that is unknown or not loaded changes nothing: whatever was playing goes on.
    if (Animation* animation = manager->getIfLoaded(fixed))
        playAnimation(animation);
}

void NodeAnimator::playAnimation(Animation* animation)
{
    if (!animation || animation->keyframes().empty())
        return;
    AnimationManager* manager = nodeAnimatorAnimations();
    // Since only the name is stored, an object the manager does not return for that name could not
    // be found again.
    if (!manager || manager->getIfLoaded(animation->name()) != animation)
        return;
    m_animation = animation->name();
    // Control is kept: only the animation and the clock change. The snapshot is not retaken,
    // because the controller writes its pose there through the pointer from setRemoteControlled.
    if (isRemoteControlled() && m_keepRemoteOnPlay) {
        m_keyframeIndex = -1;
    } else {
        m_playback = Playing;
        // Index -1 makes this snapshot the pose to blend from until keyframe 0 is reached.
        takeSnapshot(&m_snapshot);
        m_keyframeIndex = -1;
    }
    m_blendKeyframeIndex = -1;
    m_startTime = now();
    // A speed factor set before playing is lost here.
    m_speedFactor = 1.0f;
    // Applies the first pose now instead of at the next update.
    if (active())
        advanceTime();
}

void NodeAnimator::setCurrentAnimation(Animation* animation)
{
    // Playback state and start time stay, so a playing animator continues at the same elapsed time
    // in the new animation.
    m_animation = animation ? animation->name() : FixedSymbol();
    if (!isRemoteControlled())
        takeSnapshot(&m_snapshot);
    m_keyframeIndex = -1;
}

void NodeAnimator::stopAnimation()
{
    // Keeps the pose and emits no animationFinished event, unlike finish.
    m_playback = Stopped;
    m_stopTime = now();
}

void NodeAnimator::setPause(bool pause)
{
    if (pause) {
        // A second pause would otherwise save Paused as the state to return to.
        if (m_playback == Paused)
            return;
        m_stateBeforePause = m_playback;
        m_stopTime = now();
        m_playback = Paused;
        return;
    }
    if (m_playback != Paused)
        return;
    Animation* animation = currentAnimation();
    // Unpausing an animator that was stopped plays its animation from the start.
    if (m_stateBeforePause == Stopped && animation) {
        m_playback = Playing;
        playAnimation(animation);
        return;
    }
    // Moves the start by the length of the pause. Started at 10, paused at 12 and resumed at 15,
    // it becomes 13, so the elapsed time is still 2.
    m_startTime += now() - m_stopTime;
    m_playback = m_stateBeforePause;
}

// An earlier start means more elapsed time. A negative dt rewinds the clock, but advanceTime only
// searches forward, so the keyframe stays until the time catches up.
void NodeAnimator::forwardTo(float dt) { m_startTime -= dt; }

void NodeAnimator::sync(NodeAnimator* other)
{
    if (!other)
        return;
    m_startTime = other->m_startTime;
    advanceTime();
}

void NodeAnimator::setForceBlending(bool on)
{
    if (!on) {
        m_blendKeyframeIndex = -1;
        return;
    }
    takeSnapshot(&m_snapshot);
    m_blendKeyframeIndex = m_keyframeIndex;
    // The blend now runs from this frame to the next keyframe. Called at frame 14 between
    // keyframes at 10 and 20, it is half done at frame 17. The next change of keyframe ends it.
    m_snapshot.index = elapsedTimeIndex();
}

void NodeAnimator::update(UpdateStage::Enum)
{
    if (!m_animation.empty())
        advanceTime();
}

// The keyframe search walks forward from the current keyframe. Reaching the
// last keyframe of a looping animation takes the loop's length off the
// clock (the start time moves forward by whole loops, never back) and goes
// on from the loop keyframe in the same step. A loop of no length would
// search for ever: such an animation finishes as if it did not loop.
void NodeAnimator::advanceTime()
{
    Animation* animation = currentAnimation();
    if (!animation || animation->keyframes().empty())
        return;
    const std::vector<Animation::Keyframe>& keys = animation->keyframes();
    const int last = int(keys.size()) - 1;
    clampIndices(last + 1);

    if (isRemoteControlled()) {
        if (animation->type() == Animation::Sprite)
            updateOnKeyframeChangedData();
        // Full weight on the current keyframe, which is the snapshot the controller fills; the
        // clock plays no part.
        updateAnimation(1.0f, 0.0f);
        return;
    }
    if (m_playback != Playing)
        return;

    const float d = frameDuration();
    if (!(d > 0.0f) || !std::isfinite(d))
        return;
    float t = elapsedTime();
    int f = frameOf(framesIn(t));
    const int loopAt = animation->loopAt();
    const bool loops = loopAt >= 0 && animation->validateLoopSettings();
    // The loop's length in frames; the last keyframe and the loop keyframe count as the same
    // moment.
    const int shift = loops ? keys[last].index - keys[loopAt].index : 0;
    const bool looping = loops && loopAt < last && shift > 0;

    // Resumes just before the last keyframe when posed onto it from outside.
    int i = std::min(m_keyframeIndex, last - 1);
    int result = i;
    for (;;) {
        int j = i + 1;
        // If even keyframe 0 lies ahead, the result stays -1.
        if (keys[j].index > f) {
            result = i;
            break;
        }
        if (j == last) {
            if (!looping) {
                result = last;
                break;
            }
            // Frame, time and start must move together, or the next update would count this loop
            // again. With keyframes at 0, 10 and 30 and loopAt 1, frame 35 becomes 15, a quarter
            // of the way from 10 to 30.
            f -= shift;
            t -= float(shift) * d;
            m_startTime += float(shift) * d;
            j = loopAt;
        }
        i = j;
        if (i >= last) {
            result = i;
            break;
        }
    }

    if (result == -1 && animation->type() == Animation::Sprite)
        return;
    if (result != m_keyframeIndex) {
        m_keyframeIndex = result;
        m_blendKeyframeIndex = -1;
        // A step across several keyframes calls this once, for the one it ends on.
        updateOnKeyframeChangedData();
        // The keyframe's action may have changed the animator (a property
        // keyframe can stop or restart it).
        if (currentAnimation() != animation || m_playback != Playing || m_keyframeIndex != result)
            return;
    }
    if (result == last) {
        if (!looping) {
            finish();
            return;
        }
        updateAnimation(1.0f, 0.0f);
        return;
    }
    // While a snapshot stands in, its own index is the start of the blend. The next keyframe
    // exists because result is below last here.
    const float t0 = float(currentKeyframe().index) * d;
    const float t1 = float(keys[result + 1].index) * d;
    const float alpha = blendWeight(t, t0, t1);
    updateAnimation(1.0f - alpha, alpha);
}

void NodeAnimator::finish()
{
    m_playback = Stopped;
    m_stopTime = now();
    updateAnimation(1.0f, 0.0f);
    // Emitted last, with the state already Stopped, so that a listener can start another animation
    // without it being overwritten here.
    if (Node* node = owner())
        the<EventManager>()->emitNodeEvent(node, "animationFinished", this);
}

// Poses the animator at a given time without moving its clock. The search starts from -1, so
// unlike advanceTime it can also go back.
void NodeAnimator::setElapsedTime(float t)
{
    Animation* animation = currentAnimation();
    if (!animation || animation->keyframes().empty())
        return;
    const std::vector<Animation::Keyframe>& keys = animation->keyframes();
    const int last = int(keys.size()) - 1;
    clampIndices(last + 1);
    const float rate = m_playback == Edited ? Animation::FRAMERATE : animation->frameRate();
    if (!(rate > 0.0f))
        return;
    // Rounds to the nearest frame: 0.33 s at 30 fps is 9.9 and counts as frame 10.
    const float f = std::round(rate * t * m_speedFactor);

    int i = -1;
    if (!isRemoteControlled()) {
        while (i < last && float(keys[i + 1].index) <= f)
            ++i;
        if (i != m_keyframeIndex) {
            m_keyframeIndex = i;
            updateOnKeyframeChangedData();
        }
    }
    if (m_keyframeIndex == last) {
        updateAnimation(1.0f, 0.0f);
        return;
    }
    if (i == -1 && animation->type() == Animation::Sprite)
        return;
    if (isRemoteControlled()) {
        updateAnimation(1.0f, 0.0f);
        return;
    }
    const float t0 = float(currentKeyframe().index) / rate;
    const float t1 = float(nextKeyframe().index) / rate;
    // After rounding up, t can lie slightly before t0; the clamp in blendWeight then gives 0.
    const float alpha = blendWeight(t, t0, t1);
    updateAnimation(1.0f - alpha, alpha);
}

// ---- Outside control

Animation::Keyframe* NodeAnimator::setRemoteControlled(bool on, bool keep)
{
    // Editing takes precedence: the caller still gets a keyframe to write to, but the state does
    // not change.
    if (m_playback == Edited)
        return &m_snapshot;
    if (on) {
        m_playback = RemoteControlled;
        m_keyframeIndex = -1;
        m_keepRemoteOnPlay = keep;
        return &m_snapshot;
    }
    restartOrStop();
    return nullptr;
}

void NodeAnimator::restartOrStop()
{
    if (Animation* animation = currentAnimation()) {
        // Must come before playAnimation, which would otherwise stay under remote control when
        // m_keepRemoteOnPlay is set.
        m_playback = Playing;
        playAnimation(animation);
    } else {
        m_playback = Stopped;
    }
}

Animation::Keyframe* NodeAnimator::setIkControlled(bool on, bool keep)
{
    if (!on)
        return setRemoteControlled(false, keep);
    // Unlike setRemoteControlled, this takes over from Edited as well.
    m_playback = IkControlled;
    m_keyframeIndex = -1;
    m_keepRemoteOnPlay = keep;
    return &m_snapshot;
}

void NodeAnimator::startRemoteControl()
{
    if (m_playback == Edited)
        return;
    m_playback = RemoteControlled;
    m_keyframeIndex = -1;
    // Playing an animation later only swaps it in; control lasts until it is explicitly given up.
    m_keepRemoteOnPlay = true;
}

void NodeAnimator::stopRemoteControl()
{
    if (m_playback != Edited)
        restartOrStop();
}

void NodeAnimator::setEdited(bool edited)
{
    if (m_playback == IkControlled)
        return;
    if (edited) {
        // A repeated call finds the component inactive and so does not overwrite the remembered
        // state.
        if (active())
            m_wasRemoteBeforeEdit = m_playback == RemoteControlled;
        m_playback = Edited;
        Super::setActive(false);
        m_speedFactor = 1.0f;
        return;
    }
    if (m_wasRemoteBeforeEdit) {
        m_playback = RemoteControlled;
        m_keyframeIndex = -1;
    } else {
        m_playback = Stopped;
    }
    // Only works after the state has left Edited, because setActive refuses activation before
    // that.
    setActive(true);
}

// ---- What a kind of keyframe means: nothing here.

void NodeAnimator::updateAnimation(float, float) {}

void NodeAnimator::updateBlendingKeyframe() {}

// Left empty, this keeps m_snapshot as it was: the type's default keyframe or whatever was last
// written to it.
void NodeAnimator::takeSnapshot(Animation::Keyframe*) {}

// Called when the keyframe index changes and, for a remote-controlled sprite, on each step.
void NodeAnimator::updateOnKeyframeChangedData() {}

} // namespace KRN
