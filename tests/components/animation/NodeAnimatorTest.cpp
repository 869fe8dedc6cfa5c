// The keyframe player shared by every animator: clock, keyframe search,
// looping, finishing, blending, pause and outside control. Played through a
// TransformationAnimator, whose pose shows where playback stands.
#include "components/animation/AnimationFixture.h"
#include "components/animation/TransformationAnimator.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A keyframe pose written to the node's position makes playback visible: with ramp(), x equals the
// current frame. Animations run at 30 frames per second, and the times given to frame() are
// absolute clock times and not steps, so frame(0.5) after a start at 0 stands at frame 15. Finish
// events are counted over a whole test, including the cases of a loop.
class NodeAnimatorTest : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        node = load(R"(<node name="n"><TransformationAnimator /></node>)");
        animator = node->getComponent<TransformationAnimator>();
        finished.listen(node, "animationFinished");
    }

    // Keyframes at frames 0, 10 and 20 at x = 0, 10 and 20: x is the frame.
    Animation* ramp(const char* name, int loopAt = -1)
    {
        // loopAt is the index of a keyframe and not a frame number: 1 loops from frame 10 to frame
        // 20. The default of -1 plays once.
        return animation(name, Animation::Transformation,
                         {move(0, V2f(0.0f, 0.0f)), move(10, V2f(10.0f, 0.0f)), move(20, V2f(20.0f, 0.0f))}, loopAt);
    }
    float x() const { return node->position().x; }

    Node* node = nullptr;
    TransformationAnimator* animator = nullptr;
    Calls finished;
};

TEST_F(NodeAnimatorTest, PlaysThroughItsKeyframesAndFinishesOnceOnTheLast)
{
    animator->playAnimation(ramp("ramp"));
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    EXPECT_EQ(x(), 0.0f); // the first pose in the same call
    frame(0.5);
    EXPECT_EQ(animator->keyframeIndex(), 1);
    EXPECT_NEAR(x(), 15.0f, 1e-3f); // halfway between the last two
    EXPECT_EQ(finished.count, 0);

    // A little past the last keyframe at 20 / 30 s, so that rounding cannot leave the clock just
    // short of it. The pose below is compared exactly because it must be the last keyframe itself,
    // not a value beyond it.
    frame(20.0 / 30.0 + 1e-4);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Stopped);
    EXPECT_EQ(node->position(), V2f(20.0f, 0.0f));
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(finished.last, animator);
    bool done = false;
    ASSERT_TRUE(node->getPropertyValue("NodeAnimator", "animationFinished", &done));
    EXPECT_TRUE(done);

    frame(2.0);
    EXPECT_EQ(finished.count, 1);
    // Elapsed time stays at the moment of finishing, although the clock has gone on to 2.0.
    EXPECT_FLOAT_EQ(animator->elapsedTime(), float(20.0 / 30.0 + 1e-4));
}

TEST_F(NodeAnimatorTest, ALoopWrapsByWholeLoopsWithoutAnEvent)
{
    animator->playAnimation(ramp("loop", 1));
    frame(0.5);
    frame(0.72); // frame 21.6: one loop of 10 frames taken off
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    // A wrap moves the start time forward instead of resetting the clock: 0.72 s is frame 21.6,
    // one loop is 10 frames or 1/3 s, and 21.6 - 10 leaves frame 11.6.
    EXPECT_NEAR(animator->startTime(), 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(animator->keyframeIndex(), 1);
    EXPECT_NEAR(x(), 11.6f, 1e-3f);
    // Frame 101.5 counted from the original start. Taking off a single loop would still leave the
    // clock past the end; whole loops must go until it is back between frames 10 and 20.
    frame(10.0 / 3.0 + 0.05); // many loops in one step
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    EXPECT_EQ(finished.count, 0);
    EXPECT_GE(x(), 10.0f);
    EXPECT_LT(x(), 20.0f);
}

TEST_F(NodeAnimatorTest, LoopPointsThatCannotLoopFinishLikeNoLoop)
{
    struct Case {
        const char* name;
        int loopAt;
        bool repeatedLastFrame; // the loop keyframe and the last share a frame
    };
    // A loop from the last keyframe has no length, and indices 3 and 9 name no keyframe of a ramp.
    // In "noShift" index 2 is valid, but it shares frame 20 with the last keyframe, so wrapping
    // would take off 0 frames and never get anywhere.
    const Case cases[] = {{"atLast", 2, false}, {"atCount", 3, false}, {"pastCount", 9, false}, {"noShift", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation* a = c.repeatedLastFrame
                           ? animation(c.name, Animation::Transformation,
                                       {move(0, V2f(0.0f, 0.0f)), move(10, V2f(10.0f, 0.0f)),
                                        move(20, V2f(20.0f, 0.0f)), move(20, V2f(30.0f, 0.0f))},
                                       c.loopAt)
                           : ramp(c.name, c.loopAt);
        const int before = finished.count;
        // The previous case left the clock at 1.0, so it goes back before the next start;
        // otherwise frame(1.0) would show the first frame instead of frame 30, past the end.
        at(0.0);
        animator->playAnimation(a);
        frame(1.0);
        EXPECT_EQ(animator->playbackState(), NodeAnimator::Stopped);
        EXPECT_EQ(finished.count, before + 1);
        EXPECT_EQ(x(), a->keyframes().back().position.x);
    }
}

TEST_F(NodeAnimatorTest, AFirstKeyframeAfterFrameZeroBlendsFromThePoseAtTheStart)
{
    node->setPosition(V2f(100.0f, 40.0f));
    Animation* late = animation("late", Animation::Transformation, {move(15, V2f(0.0f, 0.0f)), move(30, V2f(0.0f, 0.0f))});
    animator->playAnimation(late);
    // An index of -1 means that no keyframe has been reached yet. The pose at the start, (100,
    // 40), serves as the one to blend from: at 0.25 s, frame 7.5 of 15, half of it is left.
    EXPECT_EQ(animator->keyframeIndex(), -1);
    expectNear(node->position(), V2f(100.0f, 40.0f));
    frame(0.25);
    expectNear(node->position(), V2f(50.0f, 20.0f));
    frame(0.5);
    expectNear(node->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(animator->keyframeIndex(), 0);
}

TEST_F(NodeAnimatorTest, APauseSkipsItsSpanAndOneBegunWhileStoppedRestarts)
{
    Animation* slow = animation("slow", Animation::Transformation, {move(0, V2f(0.0f, 0.0f)), move(300, V2f(300.0f, 0.0f))});
    animator->playAnimation(slow);
    frame(2.0);
    animator->setPause(true);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Paused);
    frame(5.0);
    EXPECT_NEAR(x(), 60.0f, 1e-3f);
    animator->setPause(false);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    // The pause lasted from 2.0 to 5.0, and these 3 s do not count. At clock 6.0 the animation is
    // therefore 3 s in, which is frame 90.
    EXPECT_NEAR(animator->elapsedTime(), 2.0f, 1e-4f);
    frame(6.0);
    EXPECT_NEAR(x(), 90.0f, 1e-3f);

    animator->stopAnimation();
    frame(7.0);
    // Pausing a stopped animator leaves no position to resume from, so ending the pause at 8.0
    // plays the animation from its beginning.
    animator->setPause(true);
    frame(8.0);
    animator->setPause(false);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    EXPECT_FLOAT_EQ(animator->startTime(), 8.0f);
    EXPECT_EQ(x(), 0.0f);
}

TEST_F(NodeAnimatorTest, RemoteControlKeepsItsPoseAcrossAPlayAndReleasePlaysTheNewAnimation)
{
    Animation* a = ramp("a");
    Animation* b = animation("b", Animation::Transformation, {move(0, V2f(-5.0f, 1.0f)), move(30, V2f(-5.0f, 31.0f))});
    animator->playAnimation(a);
    frame(0.2);
    Animation::Keyframe* pose = animator->setRemoteControlled(true, true);
    // The returned pointer is the animator's own snapshot keyframe, so writing through it changes
    // the pose that later frames apply.
    ASSERT_EQ(pose, &animator->snapshotKeyframe());
    EXPECT_TRUE(animator->isRemoteControlled());
    pose->position = V2f(7.0f, 7.0f);
    frame(0.3);
    expectNear(node->position(), V2f(7.0f, 7.0f));

    // The second argument of setRemoteControlled was true, so playing b records it as the current
    // animation without taking control away from the pose.
    animator->playAnimation(b);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::RemoteControlled);
    EXPECT_EQ(animator->currentAnimation(), b);
    frame(0.4);
    expectNear(node->position(), V2f(7.0f, 7.0f));

    at(1.0);
    EXPECT_EQ(animator->setRemoteControlled(false, false), nullptr);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    // b starts at its release and not at the earlier play call: at clock 1.5 it is 0.5 s in,
    // halfway from y = 1 to y = 31, hence 16.
    EXPECT_FLOAT_EQ(animator->startTime(), 1.0f);
    expectNear(node->position(), V2f(-5.0f, 1.0f));
    frame(1.5);
    expectNear(node->position(), V2f(-5.0f, 16.0f));
}

TEST_F(NodeAnimatorTest, WithoutKeepAPlayEndsRemoteControl)
{
    animator->setRemoteControlled(true, false);
    animator->playAnimation(ramp("a"));
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    animator->setIkControlled(true, false);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::IkControlled);
    animator->setEdited(true); // ignored under IK
    EXPECT_EQ(animator->playbackState(), NodeAnimator::IkControlled);
    animator->setIkControlled(false, false);
    // Letting go of IK control resumes the animation that is still current, without a new play
    // call.
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
}

TEST_F(NodeAnimatorTest, EditingHoldsTheAnimatorInactiveAndEndingItStopsAndActivates)
{
    animator->playAnimation(ramp("a"));
    animator->setEdited(true);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Edited);
    EXPECT_FALSE(animator->active());
    animator->setActive(true);
    // Activation is refused for as long as editing lasts; setEdited(false) is what makes the
    // animator active again.
    EXPECT_FALSE(animator->active());
    animator->setElapsedTime(0.5f); // the editor poses at its own rate
    EXPECT_NEAR(x(), 15.0f, 1e-3f);
    animator->setEdited(false);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Stopped);
    EXPECT_TRUE(animator->active());

    // Not edited at all: still stopped and activated.
    animator->playAnimation(ramp("a"));
    animator->setActive(false);
    animator->setEdited(false);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Stopped);
    EXPECT_TRUE(animator->active());

    // Remote control before editing comes back after it.
    animator->setRemoteControlled(true, false);
    animator->setEdited(true);
    animator->setEdited(false);
    // Ending an edit leads to Stopped from playback but back to RemoteControlled from outside
    // control, so the state before the edit has to be remembered.
    EXPECT_EQ(animator->playbackState(), NodeAnimator::RemoteControlled);
}

TEST_F(NodeAnimatorTest, SyncPlaysTwoAnimatorsInPhase)
{
    Node* other = load(R"(<node name="o"><TransformationAnimator /></node>)");
    auto* second = other->getComponent<TransformationAnimator>();
    Animation* a = ramp("a");
    animator->playAnimation(a);
    frame(0.3);
    second->playAnimation(a);
    frame(0.4);
    EXPECT_NE(other->position().x, x());
    // Started 0.3 s apart, the two stand at frames 12 and 3 here. sync applies the pose in the
    // same call, so the positions can be compared exactly with no frame in between.
    second->sync(animator);
    EXPECT_EQ(second->keyframeIndex(), animator->keyframeIndex());
    EXPECT_EQ(other->position(), node->position());
}

TEST_F(NodeAnimatorTest, NamesThatNoLoadedAnimationBearsAndEmptyAnimationsAreIgnored)
{
    Animation* a = ramp("a");
    animation("empty", Animation::Transformation, {});
    animator->playAnimation(a);
    frame(0.2);
    animator->playAnimation(Symbolize("missing"));
    animator->playAnimation(Symbolize("empty"));
    // Neither an unknown name nor an animation without keyframes disturbs what is playing; the
    // animator keeps a and its name.
    EXPECT_EQ(animator->currentAnimation(), a);
    Symbol name;
    ASSERT_TRUE(node->getPropertyValue("NodeAnimator", "animationName", &name));
    EXPECT_STREQ(name.c_str(), "a");

    // The animation goes with its resource: the animator holds none then.
    animations->unload(FixedSymbolize("a"));
    EXPECT_EQ(animator->currentAnimation(), nullptr);
    // A frame with the animation gone must pass without touching the old keyframes, and the
    // reported name is empty afterwards.
    frame(0.3);
    EXPECT_TRUE(animator->currentAnimationName().empty());
}

TEST_F(NodeAnimatorTest, TheSavedAnimationStartsWhenTheNodeLoads)
{
    // The animation has to be loaded before the node, whose saved name is looked up while it
    // loads; no play call follows.
    ramp("saved");
    Node* loaded = load(R"(<node name="s"><TransformationAnimator animationName="saved" /></node>)");
    auto* saved = loaded->getComponent<TransformationAnimator>();
    EXPECT_EQ(saved->playbackState(), NodeAnimator::Playing);
    EXPECT_STREQ(saved->currentAnimationName().c_str(), "saved");
    EXPECT_TRUE(loaded->dynamic());
}

} // namespace
