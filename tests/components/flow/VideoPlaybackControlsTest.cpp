// The video controls: panel, sprite and sound groups around a video. Our
// player does nothing, so the player's events are sent by the tests, as
// level data would send them.
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/flow/VideoPlaybackControls.h"
#include "components/rendering/SpriteRenderer.h"

#include "actions/ActionManager.h"
#include "common/ComponentSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Brings up the component system, the task and action managers and an offline mixer, then loads
// two nodes: an inactive panel, and a screen that holds an inactive sprite beside the controls
// under test. The tests send named events or call handlers, push the action manager forward by
// hand, and read the outcome from the nodes, the pause flags of the channel groups and the handles
// that the controls keep. The managers are shared singletons, so TearDown has to empty them before
// the next test.
class VideoPlaybackControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startComponents(64);
        the<TaskManager>()->init(64);
        the<ActionManager>()->init();
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        sounds->init();
        panel = load(R"(<node name="videoTransitionPanel" active="false"/>)");
        screen = load(R"(<node name="screen"><SpriteRenderer active="false"/><VideoPlaybackControls/></node>)");
        controls = screen->getComponent<VideoPlaybackControls>();
        sprite = screen->getComponent<SpriteRenderer>();
        ASSERT_NE(controls, nullptr);
        ASSERT_NE(sprite, nullptr);
    }

    void TearDown() override
    {
        // The components go first, while the task and action managers still hold their entries:
        // controls that are destroyed cancel their own pending sequences and tasks there.
        releaseComponents();
        the<ActionManager>()->killAll();
        the<EventManager>()->clear();
        sounds->shutdown();
    }

    static Node* load(const char* xml) { return loadNode(xml); }
    static void send(const char* event) { the<EventManager>()->getEvent(Symbolize(event))->emit(nullptr); }
    // The group is used without a null check, so the name must be that of an existing channel
    // group.
    bool paused(const char* group) const { return sounds->getChannelGroup(FindSymbol(group))->paused(); }
    // Action frames of real time while the game is paused (no game time).
    static void pausedFrames(int n, float realStep)
    {
        for (int i = 0; i < n; ++i)
            the<ActionManager>()->advance(0.0f, realStep);
    }

    SoundManager* sounds = nullptr;
    Node* panel = nullptr;
    Node* screen = nullptr;
    VideoPlaybackControls* controls = nullptr;
    SpriteRenderer* sprite = nullptr;
};

TEST_F(VideoPlaybackControlsTest, PlayShowsThePanelAtOnceAndActivatesTheControlsARealSecondLater)
{
    // Switched off first, so that finding them active later can only be the work of the play
    // sequence.
    controls->setActive(false);
    send("playVideo");
    EXPECT_TRUE(panel->active());
    EXPECT_FALSE(controls->active());
    ASSERT_EQ(controls->startTasks().size(), 1u);
    // Copied now, so that the same task can be asked about after the sequence has run. This test
    // never calls the task manager's update itself.
    const PoolHandle start = controls->startTasks()[0];
    EXPECT_TRUE(the<TaskManager>()->isPending(start));

    // Paused: only real time moves the sequence.
    pausedFrames(9, 0.1f);
    // Nine steps of 0.1 make 0.9 seconds, just short of the delay. Three more make 1.2, which
    // leaves room for the rounding error of adding up 0.1f.
    EXPECT_FALSE(controls->active());
    pausedFrames(3, 0.1f);
    EXPECT_TRUE(controls->active());
    // The sequence's last step ran the start task, which had not run yet.
    EXPECT_FALSE(the<TaskManager>()->isPending(start));
}

TEST_F(VideoPlaybackControlsTest, TwoPlaysScheduleTwoStartTasksAndTwoSequences)
{
    send("playVideo");
    send("playVideo");
    // A second play neither replaces nor reuses the first: both tasks stay pending and both
    // sequences stay alive, under handles of their own.
    ASSERT_EQ(controls->startTasks().size(), 2u);
    ASSERT_EQ(controls->sequences().size(), 2u);
    EXPECT_NE(controls->startTasks()[0], controls->startTasks()[1]);
    for (PoolHandle task : controls->startTasks())
        EXPECT_TRUE(the<TaskManager>()->isPending(task));
    for (PoolHandle sequence : controls->sequences())
        EXPECT_NE(the<ActionManager>()->getAction(sequence), nullptr);
}

TEST_F(VideoPlaybackControlsTest, ThePlayersEventsSwitchSoundSpriteAndPanelInTheirOrder)
{
    send("playVideo");
    // The request alone leaves the sound as it is; the groups switch only when loading is
    // announced.
    EXPECT_FALSE(paused("sfx"));

    send("videoPlaybackLoading");
    EXPECT_TRUE(paused("sfx"));
    EXPECT_TRUE(paused("music"));
    EXPECT_FALSE(paused("video"));
    EXPECT_TRUE(panel->active());

    send("videoPlaybackStarting");
    EXPECT_TRUE(sprite->active());
    EXPECT_FALSE(panel->active());

    send("videoPlaybackEnding");
    // The exact reverse of the loading state: the game's groups run again and the video group is
    // paused.
    EXPECT_FALSE(paused("sfx"));
    EXPECT_FALSE(paused("music"));
    EXPECT_TRUE(paused("video"));
    EXPECT_FALSE(sprite->active());
    EXPECT_FALSE(controls->active());
}

TEST_F(VideoPlaybackControlsTest, StopVideoAloneRestoresTheGroupsAndHidesSpriteAndPanel)
{
    // The playback state is set by hand, without any play event, so stopVideo has to undo it
    // without relying on an earlier step.
    sounds->activateVideoPlayback(true);
    panel->setActive(true);
    sprite->setActive(true);
    send("stopVideo");
    EXPECT_FALSE(paused("sfx"));
    EXPECT_FALSE(paused("music"));
    EXPECT_TRUE(paused("video"));
    EXPECT_FALSE(sprite->active());
    EXPECT_FALSE(panel->active());
    EXPECT_FALSE(controls->active());

    // Stopped between the request and the first frame: the panel goes too.
    send("playVideo");
    // Without this check the last expectation could pass on a panel that was never shown.
    ASSERT_TRUE(panel->active());
    send("stopVideo");
    EXPECT_FALSE(panel->active());
}

TEST_F(VideoPlaybackControlsTest, WithoutSpriteOrPanelTheRestOfEachHandlerRuns)
{
    // From here on the fixture's panel pointer is dangling and must not be used.
    NodeManager::destroy(panel, false);
    Node* bare = load(R"(<node name="bare"><VideoPlaybackControls/></node>)");
    auto* plain = bare->getComponent<VideoPlaybackControls>();
    // The handlers are called directly because the fixture's screen is still loaded, and a sent
    // event would reach its controls as well.
    plain->onPlay(nullptr);
    plain->onVideoPlaybackLoading(nullptr);
    EXPECT_TRUE(paused("sfx"));
    plain->onVideoPlaybackStarting(nullptr);
    plain->onStop(nullptr);
    EXPECT_FALSE(paused("sfx"));
    EXPECT_FALSE(plain->active());
}

TEST_F(VideoPlaybackControlsTest, ControlsThatGoAwayTakeTheirPendingPlaysWithThem)
{
    controls->setActive(false);
    send("playVideo");
    // The handles are copied out because the controls, and the lists they keep, are gone once the
    // node is destroyed.
    const PoolHandle sequence = controls->sequences()[0];
    const PoolHandle start = controls->startTasks()[0];
    NodeManager::destroy(screen, false);
    EXPECT_EQ(the<ActionManager>()->getAction(sequence), nullptr);
    EXPECT_FALSE(the<TaskManager>()->isPending(start));
    // Its second would have come here: nothing is left to touch the freed slot.
    pausedFrames(12, 0.1f);
    the<TaskManager>()->update();
}

} // namespace
