// The scripted camera shots (the fly-over on C and the closing shot) and the
// camera follower, on "camera1" of a headless render manager.
#include "components/rendering/RenderingTest.h"

#include "Tarnvale/camera/CutSequenceController.h"
#include "Tarnvale/camera/EndSequenceController.h"
#include "Tarnvale/environment/CameraFollower.h"
#include "actions/ActionManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "platform/window/InputEvents.h"

#include <cmath>
#include <string>

using namespace KRN;
using namespace KorrinGames;

namespace {

class CameraScriptsTest : public KRN::Test::CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        // The second argument makes the camera jump there at once, so the tests start from a known
        // position.
        camera->setTargetPosition(V2f(0.0f, 0.0f), true);
    }
    void TearDown() override
    {
        // The closing shot's action does not end by itself, so it would run on into the next test.
        Singleton<ActionManager>::instance()->killAll();
        // The clock is shared, and frame() leaves its last step set on it.
        the<GameClock>()->setDt(0.0);
        CameraRenderingTest::TearDown();
        Singleton<EventManager>::instance()->clear();
    }

    // Start at (0, 0), end at (100, 0), and the controller.
    CutSequenceController* shot(const std::string& attributes)
    {
        load(R"(<node name="from" position="0 0"/>)");
        load(R"(<node name="to" position="100 0"/>)");
        // The controller's own node sits off the path at (-7, -7). A missing node is replaced by
        // the controller's, so a failed lookup of "from" or "to" would show in the camera
        // position.
        Node* n = load(("<node name=\"shot\" position=\"-7 -7\"><CutSequenceController startNodeName=\"from\" "
                        "endNodeName=\"to\" " + attributes + "/></node>")
                           .c_str());
        return n ? n->getComponent<CutSequenceController>() : nullptr;
    }
    static void pressC() { InputEvents::OnKeyPressed.emit(Key::C, false, false, false); }
    // One frame of the shot of `dt` game seconds.
    static void frame(float dt)
    {
        the<GameClock>()->setDt(dt);
        ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    }
    // Game seconds of actions in steps of 0.5 s.
    static void play(float seconds)
    {
        // Counts whole steps: 4 seconds make eight, at t = 0 to 3.5. The small margin prevents an
        // extra step when the sum falls just short of the target.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.5f)
            Singleton<ActionManager>::instance()->advance(0.5f, 0.5f);
    }
};

TEST_F(CameraScriptsTest, TheFlyOverIsEasedOrLinearAndStopsAtTheEndNode)
{
    struct Case {
        const char* attributes;
        float elapsed;
        float x;
        float zoom;
    };
    // The shot lasts 10 s by default. After 2.5 s the fraction is 0.25: eased, 3 * 0.25^2 - 2 *
    // 0.25^3 = 0.15625, so x is 15.625; linear, x is 25 and the zoom 1 + 0.25 * (3 - 1) = 1.5.
    // Past the end the fraction stays at 1.
    const Case cases[] = {
        {"", 2.5f, 15.625f, 1.0f},
        {"", 5.0f, 50.0f, 1.0f},
        {"eased=\"false\" endZoom=\"3\"", 2.5f, 25.0f, 1.5f},
        {"eased=\"false\" endZoom=\"3\"", 10.0f, 100.0f, 3.0f},
        {"eased=\"false\" endZoom=\"3\"", 12.0f, 100.0f, 3.0f},
        {"duration=\"0\"", 0.0f, 100.0f, 1.0f}, // no length: at the end at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " at " + std::to_string(c.elapsed));
        camera->setTargetPosition(V2f(0.0f, 0.0f), true);
        CutSequenceController* s = shot(c.attributes);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->active()) << "waits for the key";
        // Time spent waiting must not count. If this half second did, the linear case at 2.5 s
        // would end at 30 instead of 25.
        frame(0.5f);
        EXPECT_EQ(camera->position(), V2f(0.0f, 0.0f));
        pressC();
        // A frame shows the time before its own step.
        for (float t = 0.0f; t < c.elapsed - 1e-4f; t += 0.5f)
            frame(0.5f);
        // For 2.5 s the loop runs five frames, showing 0 to 2.0 s; this sixth one shows 2.5 s.
        frame(0.5f);
        EXPECT_NEAR(camera->position().x, c.x, 1e-3f);
        EXPECT_EQ(camera->position().y, 0.0f);
        EXPECT_NEAR(camera->zoom(), c.zoom, 1e-5f);
        // Target and current zoom agree, so the camera has nothing left to drift towards after the
        // shot.
        EXPECT_NEAR(camera->targetZoom(), c.zoom, 1e-5f);
        // The next case loads nodes of the same names, and a controller left over from this one
        // would also answer the key and move the camera.
        NodeManager::deleteAll();
    }
}

TEST_F(CameraScriptsTest, CMidShotJumpsBackAndSwitchesThePlayerOff)
{
    Node* player = load(R"(<node name="thePlayer"/>)");
    CutSequenceController* s = shot("");
    ASSERT_NE(s, nullptr);
    pressC();
    // The player goes off with the key press itself, before a frame has run.
    EXPECT_FALSE(player->active());
    for (int i = 0; i < 10; ++i)
        frame(0.5f);
    // Ten frames show up to 4.5 s, where the eased fraction is 0.42525 and x about 42.5.
    EXPECT_GT(camera->position().x, 40.0f);
    InputEvents::OnKeyPressed.emit(Key::D, false, false, false);
    pressC();
    // The first frame after a restart shows time zero, which is the start node.
    frame(0.5f);
    EXPECT_EQ(camera->position(), V2f(0.0f, 0.0f));
}

TEST_F(CameraScriptsTest, MissingNodesStandAsTheControllerAndAMissingCameraMovesNothing)
{
    // One name matches no node and the other is not given. Both fall back to the controller's
    // node, so start and end coincide at (3, 4).
    Node* n = load(R"(<node name="lone" position="3 4"><CutSequenceController startNodeName="nowhere"/></node>)");
    CutSequenceController* s = n->getComponent<CutSequenceController>();
    EXPECT_EQ(s->startNode(), n);
    EXPECT_EQ(s->endNode(), n);
    pressC();
    frame(0.5f);
    EXPECT_EQ(camera->position(), V2f(3.0f, 4.0f));
    manager->unloadCameras();
    pressC();
    frame(0.5f);
    // Without a camera the shot is still started and kept going; there is just nothing to move.
    EXPECT_TRUE(s->active());
}

TEST_F(CameraScriptsTest, TheClosingShotFadesTheHudAndThePlayerThenHoldsTheCameraOnItsNode)
{
    Node* player = load(R"(<node name="thePlayer"><SpriteRenderer/></node>)");
    Node* hud = load(R"(<node name="modeHUD"><SpriteRenderer/></node>)");
    Node* end = load(R"(<node name="end" position="200 50"><EndSequenceController event="go"/></node>)");
    EndSequenceController* script = end->getComponent<EndSequenceController>();
    ASSERT_NE(script, nullptr);
    // The event named in the attribute does not start the shot, so the action handle keeps its
    // default value.
    Singleton<EventManager>::instance()->getEvent(end, "go")->emit(nullptr);
    EXPECT_EQ(script->actionHandle(), PoolHandle()) << "only the trigger starts it";
    script->trigger();

    // The calls to play add up, so the checks below stand at 4, 5, 13, 21 and 42 s, on either side
    // of the times in their messages.
    play(4.0f);
    EXPECT_TRUE(hud->active());
    play(1.0f);
    EXPECT_FALSE(hud->active()) << "gone after 4.5 s";
    EXPECT_TRUE(player->active());
    play(8.0f);
    EXPECT_FALSE(player->active()) << "faded out after 12.5 s";
    play(8.0f);
    EXPECT_NEAR(camera->position().x, 200.0f, 1e-3f) << "at the node after 21 s";
    EXPECT_NEAR(camera->position().y, 50.0f, 1e-3f);
    // The move ends well before the zoom does: at 21 s the position is final while the zoom is
    // still on its way to 120.
    EXPECT_LT(camera->zoom(), 120.0f);
    play(21.0f);
    EXPECT_NEAR(camera->zoom(), 120.0f, 1e-3f) << "the final zoom after 42 s";
    EXPECT_NEAR(camera->position().x, 200.0f, 1e-3f);
}

TEST_F(CameraScriptsTest, WithoutCameraPlayerOrHudTheClosingShotStillRuns)
{
    manager->unloadCameras();
    Node* end = load(R"(<node name="end"><EndSequenceController/></node>)");
    EndSequenceController* script = end->getComponent<EndSequenceController>();
    script->trigger();
    play(50.0f);
    // 50 s is past the last step at 42 s. The action goes on running because it keeps holding the
    // camera.
    EXPECT_TRUE(Singleton<ActionManager>::instance()->isRunning(script->actionHandle()));
}

TEST_F(CameraScriptsTest, AFollowerSitsTenAboveTheCameraWhateverMovedIt)
{
    Node* n = load(R"(<node name="clouds"><CameraFollower/></node>)");
    CameraFollower* follower = n->getComponent<CameraFollower>();
    ASSERT_NE(follower, nullptr);
    camera->setTargetPosition(V2f(5.0f, 7.0f), true);
    // Moves the node away after the camera was placed, so the update has to overwrite the position
    // rather than add to it.
    n->setPosition(V2f(-50.0f, 0.0f));
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    EXPECT_EQ(n->position(), V2f(5.0f, 17.0f));
    // Despite its name this returns the camera position with the offset of ten already added, (5,
    // 17) and not (5, 7).
    EXPECT_EQ(follower->getCameraPosition(), V2f(5.0f, 17.0f));
    EXPECT_EQ(follower->getCurrentPosition(), V2f(5.0f, 17.0f));
}

} // namespace
