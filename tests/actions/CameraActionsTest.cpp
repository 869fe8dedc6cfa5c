// Camera actions on "camera1": targets taken at start, placements held while
// time stands still, the safe-frame hand-over, and cameras reloaded under a
// running action.
#include "components/rendering/RenderingTest.h"

#include "actions/ActionManager.h"
#include "actions/CameraActions.h"
#include "components/rendering/CameraTracker.h"

using namespace KRN;
using KRN::Test::CameraRenderingTest;

namespace {

class CameraActionsTest : public CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        actions = Singleton<ActionManager>::instance();
        actions->init();
    }
    void TearDown() override
    {
        // Deletes the actions while the camera fixture is still up, so that none of them outlives
        // it.
        actions->killAll();
        CameraRenderingTest::TearDown();
    }

    ActionManager* actions = nullptr;
};

TEST_F(CameraActionsTest, ANodeTargetIsTakenWhenTheMoveStartsAndNotFollowedLater)
{
    Node* target = load(R"(<node name="goal" position="10 0"/>)");
    camera->setTargetPosition(V2f(0.0f, 0.0f), true);
    auto* move = new Actions::MoveCameraTo(camera, 1.0f, target, true);
    target->setPosition(V2f(20.0f, 4.0f)); // after construction, before start
    actions->runAction(move);
    actions->advance(0.5f, 0.5f);
    // Half way from (0, 0) to the node's (20, 4). A target read at construction, when the node was
    // at (10, 0), would give (5, 0) here.
    EXPECT_EQ(camera->targetPosition(), V2f(10.0f, 2.0f));
    EXPECT_EQ(camera->position(), V2f(10.0f, 2.0f)) << "immediate";

    target->setPosition(V2f(40.0f, 40.0f));
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(camera->targetPosition(), V2f(20.0f, 4.0f));
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(CameraActionsTest, AStartWithANegativeXIsTheCamerasPositionAtStart)
{
    struct Case {
        V2f start;
        V2f halfWay;
    };
    // The first start has x = -1, so the camera's (4, 4) takes its place, and half way to (10, 10)
    // is (7, 7). The second has x = 0, which counts as given, so its negative y stays: half way
    // from (0, -6) is (5, 2).
    const Case cases[] = {
        {V2f(-1.0f, 7.0f), V2f(7.0f, 7.0f)}, // replaced, y and all
        {V2f(0.0f, -6.0f), V2f(5.0f, 2.0f)}, // only x is tested
    };
    for (const Case& c : cases) {
        camera->setTargetPosition(V2f(0.0f, 0.0f), true);
        actions->runAction(new Actions::MoveCameraTo(camera, 1.0f, c.start, V2f(10.0f, 10.0f), false));
        // Set after runAction but before the first advance, because the camera's position is read
        // when the action starts, not when it is queued.
        camera->setTargetPosition(V2f(4.0f, 4.0f), true); // where the camera is when it starts
        actions->advance(0.5f, 0.5f);
        EXPECT_EQ(camera->targetPosition(), c.halfWay) << c.start.x << " " << c.start.y;
        EXPECT_EQ(camera->position(), V2f(4.0f, 4.0f)) << "not immediate: only the target is set";
        actions->killAll();
    }
}

TEST_F(CameraActionsTest, AnImmediateZoomWhilePausedPutsTheReachedZoomBackEveryFrame)
{
    camera->setZoom(1.0f, true);
    actions->runAction(new Actions::ZoomCameraTo(camera, 1.0f, 2.0f, true));
    actions->advance(0.0f, 0.016f); // paused from the start
    EXPECT_FLOAT_EQ(camera->zoom(), 1.0f);
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(camera->zoom(), 1.5f);
    for (int frame = 0; frame < 3; ++frame) {
        // The zoom reached before the pause is 1 + 0.5 * (2 - 1) = 1.5. Every paused frame puts
        // both the zoom and the target zoom back to it, over the 4.0 written here.
        camera->setZoom(4.0f, true); // something else zooms meanwhile
        actions->advance(0.0f, 0.016f);
        EXPECT_FLOAT_EQ(camera->zoom(), 1.5f) << frame;
        EXPECT_FLOAT_EQ(camera->targetZoom(), 1.5f) << frame;
    }
    EXPECT_EQ(actions->numActions(), 1u) << "no progress while paused";
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(camera->zoom(), 2.0f);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(CameraActionsTest, ResetOnlyPlacesTheCameraAtTheStartAgain)
{
    camera->setZoom(1.0f, true);
    Actions::ZoomCameraTo zoom(camera, 1.0f, 3.0f, true);
    // Used without the manager: the first update() also starts the action, which takes the current
    // zoom 1.0 as its start, so half way to 3.0 is 2.0.
    zoom.update(0.5f);
    EXPECT_FLOAT_EQ(camera->zoom(), 2.0f);
    zoom.reset();
    EXPECT_FLOAT_EQ(camera->zoom(), 1.0f);
    EXPECT_FLOAT_EQ(zoom.elapsed(), 0.5f) << "the action's own state stays";
    EXPECT_TRUE(zoom.hasBeenCalled());
}

TEST_F(CameraActionsTest, SizeAndShakeRunAlongTheirSpanAndReverse)
{
    camera->setSize(V2f(64.0f, 64.0f));
    camera->setShakeMagnitude(2.0f);
    Actions::FrameZoomCameraTo frame(camera, 1.0f, V2f(32.0f, 32.0f));
    Actions::ShakeCamera shake(camera, 1.0f, 0.0f);
    // Neither action was given a start, so both take the camera's current values. Half way from 64
    // to 32 is 48, and half way from 2.0 to 0 is 1.0.
    frame.update(0.5f);
    shake.update(0.5f);
    EXPECT_EQ(camera->size(), V2f(48.0f, 48.0f));
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 1.0f);
    EXPECT_FALSE(frame.hasBeenCalled()) << "starts again at every update";

    frame.reverse();
    shake.reverse();
    // Time goes on from where it was when reversed: 0.5 + 0.25 = 0.75 of the way, now from target
    // to start. The size is 32 + 0.75 * 32 = 56 and the shake 0.75 * 2 = 1.5.
    frame.update(0.25f);
    shake.update(0.25f);
    EXPECT_EQ(camera->size(), V2f(56.0f, 56.0f)) << "from the target back to the start, at 0.75";
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 1.5f);
}

TEST_F(CameraActionsTest, AReversedSafeFrameRestoresTheTrackerAndItsRecordButNotTheWeight)
{
    Node* bird = load(R"(<node name="bird"><CameraTracker forceSafeFrame="0.2"/></node>)");
    auto* tracker = bird->getComponent<CameraTracker>();
    ASSERT_NE(tracker, nullptr);
    // The tracker on the node and the camera's record of that node each hold a safe-frame value,
    // and the action has to write and restore both.
    Camera2D::TrackedNode* record = camera->findTrackedNode(bird);
    ASSERT_NE(record, nullptr);

    auto* safe = new Actions::SetForceSafeFrame(camera, 2.0f, bird, 0.8f);
    actions->runAction(safe);
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(tracker->forceSafeFrame(), 0.8f);
    EXPECT_FLOAT_EQ(record->forceSafeFrame, 0.8f);
    EXPECT_FLOAT_EQ(record->targetWeight, 0.0f) << "the weight fades out";
    // Fading a weight of 1 over the 2 s gives 1 / 2 = 0.5 per second.
    EXPECT_FLOAT_EQ(record->changeWeightSpeed, 0.5f) << "over the duration";

    safe->reverse();
    EXPECT_FLOAT_EQ(tracker->forceSafeFrame(), 0.2f);
    EXPECT_FLOAT_EQ(record->forceSafeFrame, 0.2f);
    EXPECT_FLOAT_EQ(record->targetWeight, 0.0f) << "the fade is not undone";
    actions->advance(1.5f, 1.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(CameraActionsTest, ASafeFrameOnANodeWithoutATrackerOnlyWaits)
{
    Node* plain = load(R"(<node name="plain"/>)");
    // With no tracker there is nothing to set or restore, so neither start nor reverse() adds a
    // record to the camera, yet the action still takes its full second.
    auto* safe = new Actions::SetForceSafeFrame(camera, 1.0f, plain, 0.8f);
    actions->runAction(safe);
    actions->advance(0.5f, 0.5f);
    safe->reverse();
    EXPECT_EQ(actions->numActions(), 1u);
    EXPECT_TRUE(camera->trackedNodes().empty());
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(CameraActionsTest, ACameraReloadedMidActionIsSkippedAndTheNewOneOfTheNameFollows)
{
    camera->setSize(V2f(64.0f, 64.0f));
    actions->runAction(new Actions::MoveCameraTo(camera, 1.0f, V2f(0.0f, 0.0f), V2f(8.0f, 0.0f), true));
    actions->runAction(new Actions::ZoomCameraTo(camera, 1.0f, 1.0f, 3.0f, true));
    actions->runAction(new Actions::FrameZoomCameraTo(camera, 1.0f, V2f(32.0f, 32.0f)));
    actions->runAction(new Actions::ShakeCamera(camera, 1.0f, 4.0f, 0.0f));
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 3.0f);

    manager->unloadCameras();
    // The actions' time runs on while the camera is away: 0.25 + 0.25 + 0.5 = 1 s. They therefore
    // end with the last advance and put the new camera straight at their end values.
    actions->advance(0.25f, 0.25f); // no camera of the name: nothing is touched
    EXPECT_EQ(actions->numActions(), 4u);

    // The old pointer belongs to the unloaded camera and must be replaced before the checks. The
    // actions are not rebuilt: they find the new camera by its name.
    camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(camera->targetPosition(), V2f(8.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera->zoom(), 3.0f);
    EXPECT_EQ(camera->size(), V2f(32.0f, 32.0f));
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace
