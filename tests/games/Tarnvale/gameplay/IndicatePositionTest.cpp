// IndicatePosition under camera1 with the view (-20, -10) to (20, 10): where
// the indicator goes on the edge, how the camera trigger's events and the
// respawn's callbacks switch it, and its countdown and fire and ice symbols.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/gameplay/IndicatePosition.h"
#include "components/logic/CameraTriggered.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A watched bird and an arrow on the UI layer are loaded under a fixed camera, the bird is moved
// or sent events, and the arrow's place, rotation and visibility are compared. SetUp has to create
// the camera before make loads the bird, whose camera trigger looks for it by name. A frame then
// runs in two stages: the trigger decides whether the bird is in view and switches the indicator
// by events, and the indicator places the arrow. Notices are collected in a list shared by the
// file and emptied before each test.
constexpr float kIndicatorHalfPi = 1.5707963f;

// At file level because the subscriber is a plain function and has no access to the fixture.
std::vector<std::string> indicatorNotices;
void hearIndicatorNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    // rfind with position 0 tests for a prefix. Notices that begin otherwise are dropped, so the
    // list counts those of this component.
    if (std::string(text).rfind("IndicatePosition", 0) == 0)
        indicatorNotices.emplace_back(text);
}

// Where meets is false there is no edge point, and point and angle are not compared.
struct EdgeCase {
    KRN::V2f node;
    bool meets;
    KRN::V2f point;
    float angle;
};

} // namespace

class IndicatePositionTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        indicatorNotices.clear();
        // Subscribing returns the subscriber that was there before; TearDown hands it back.
        m_previous = KRN::Notices::subscribe(&hearIndicatorNotice);
        KRN::RenderContext* window = Singleton<KRN::RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(KRN::V2u(200, 100));
        camera = the<KRN::RenderManager>()->addCamera("camera1", true);
        camera->setWorldFrame(KRN::V4f(-100.0f, -100.0f, 200.0f, 200.0f));
        camera->setSize(KRN::V2f(40.0f, 20.0f));
        camera->setPosition(KRN::V2f(0.0f, 0.0f));
        // The bounds follow from size and position: 40 by 20 around (0, 0) gives (-20, -10) to
        // (20, 10), on which the expected numbers in the tests rest.
        camera->updateBoundingBox();
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previous);
        EnvironmentTest::TearDown();
        // The base TearDown has already run, so the manager is asked for only if it still exists.
        // Unloading keeps "camera1" from staying on into the next test.
        if (Singleton<KRN::RenderManager>::exists())
            the<KRN::RenderManager>()->unloadCameras();
    }

    // The indicator with all its parts, then the watched node at (x, y).
    void make(float x, float y, const std::string& attributes = "", bool withIndicator = true)
    {
        // The arrow comes first because the bird looks it up by name. Without it arrow stays null,
        // and shown() and part() must not be called.
        if (withIndicator)
            arrow = load(R"(<node name="arrow" layer="UI"><node name="content"><node name="fire">
                <SpriteRenderer needsCamera="false"/></node></node>
                <node name="outsideCountdown"><LocalizedLabel text=""/></node></node>)");
        bird = load("<node name=\"bird\" position=\"" + std::to_string(x) + " " + std::to_string(y) +
                    R"("><CameraTriggered useCamera="camera1"/><IndicatePosition indicatorNodeName="arrow" )" +
                    attributes + "/></node>");
        indicator = bird->getComponent<IndicatePosition>();
    }
    // One frame: the camera trigger looks, then the indicator is placed.
    static void frame()
    {
        // The order matters: a bird that leaves the view has to be seen by the trigger before the
        // placing stage runs. A test can run the second stage alone to keep the trigger at what it
        // last saw.
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameInterpolate);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
    }
    void moveTo(float x, float y)
    {
        bird->setPosition(KRN::V2f(x, y));
        // The node and its bounding box are marked as changed so that the trigger's next look uses
        // the new place.
        bird->setDirty();
        bird->setBoundingBoxDirty(true, true);
    }
    bool shown() const { return arrow->active(); }
    KRN::Node* part(const char* path) const { return arrow->getChildByPath(path); }

    KRN::Camera2D* camera = nullptr;
    KRN::Node* arrow = nullptr;
    KRN::Node* bird = nullptr;
    IndicatePosition* indicator = nullptr;

private:
    KRN::Notices::Subscriber m_previous = nullptr;
};

TEST_F(IndicatePositionTest, TheEdgePointAndTheAngleFollowTheLineFromTheViewsCentre)
{
    // The inner box of the view (-20, -10) to (20, 10) with margin 3.
    const KRN::V2f lo(-17.0f, -7.0f), hi(17.0f, 7.0f), c(0.0f, 0.0f);
    // For (34, 14) the line from the centre meets the corner halfway, at (17, 7). The angle is
    // atan2(-dx, dy): 0 is straight up, right is minus a quarter turn and left plus one. Straight
    // down dx is 0 and its negation is -0, which makes the result -pi and not pi. (5, 5) lies
    // inside the inner box, so no edge is met.
    const EdgeCase cases[] = {
        {{40.0f, 0.0f}, true, {17.0f, 0.0f}, -kIndicatorHalfPi},
        // On the corner's diagonal: the top edge is tested first.
        {{34.0f, 14.0f}, true, {17.0f, 7.0f}, std::atan2(-34.0f, 14.0f)},
        {{0.0f, 30.0f}, true, {0.0f, 7.0f}, 0.0f},
        {{-40.0f, 0.0f}, true, {-17.0f, 0.0f}, kIndicatorHalfPi},
        {{0.0f, -30.0f}, true, {0.0f, -7.0f}, std::atan2(-0.0f, -1.0f)},
        {{5.0f, 5.0f}, false, {0.0f, 0.0f}, 0.0f},
    };
    for (const EdgeCase& e : cases) {
        KRN::V2f q(0.0f, 0.0f);
        EXPECT_EQ(IndicatePosition::edgePoint(e.node, c, lo, hi, &q), e.meets) << e.node.x << ", " << e.node.y;
        if (!e.meets)
            continue;
        EXPECT_NEAR(q.x, e.point.x, 1e-4f) << e.node.x << ", " << e.node.y;
        EXPECT_NEAR(q.y, e.point.y, 1e-4f) << e.node.x << ", " << e.node.y;
        EXPECT_NEAR(IndicatePosition::pointingAngle(e.node, c), e.angle, 1e-5f) << e.node.x << ", " << e.node.y;
    }
}

TEST_F(IndicatePositionTest, OutOfViewTheIndicatorSitsOnTheEdgePointingAtTheNodeWithItsContentUpright)
{
    // The expected edge points hold for this view alone, so the test stops here if the camera is
    // set up differently.
    ASSERT_NEAR(camera->bounds().min.x, -20.0f, 1e-3f);
    ASSERT_NEAR(camera->bounds().max.y, 10.0f, 1e-3f);
    make(40.0f, 0.0f);
    frame();
    ASSERT_TRUE(indicator->active());
    EXPECT_TRUE(shown());
    // The edge point is in world units, but the arrow sits on the UI layer and is placed in design
    // coordinates.
    const KRN::V2f expected = camera->worldToDesign(KRN::V2f(17.0f, 0.0f));
    EXPECT_NEAR(arrow->position().x, expected.x, 1e-3f);
    EXPECT_NEAR(arrow->position().y, expected.y, 1e-3f);
    EXPECT_NEAR(arrow->rotation(), -kIndicatorHalfPi, 1e-5f);
    // The content turns against the arrow by the same angle, and the two add up to 0, which keeps
    // it upright.
    EXPECT_NEAR(part("content")->rotation(), kIndicatorHalfPi, 1e-5f);
    EXPECT_TRUE(part("outsideCountdown")->active());

    // Straight above: rotation 0 at the top edge.
    moveTo(0.0f, 30.0f);
    frame();
    const KRN::V2f top = camera->worldToDesign(KRN::V2f(0.0f, 7.0f));
    EXPECT_NEAR(arrow->position().y, top.y, 1e-3f);
    EXPECT_NEAR(arrow->rotation(), 0.0f, 1e-5f);

    // Inside the inner box but not yet seen back by the trigger: hidden,
    // and the component stays on.
    moveTo(5.0f, 5.0f);
    // The placing stage runs alone, so the trigger still takes the bird for out of view. The arrow
    // is hidden because no edge is met, not because of a camera event.
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAnimate);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(indicator->active());
}

TEST_F(IndicatePositionTest, CameraEventsSwitchItOnlyWhileIndicating)
{
    make(40.0f, 0.0f);
    // Sent by hand with no frame in between, so the switching is tested apart from where the bird
    // really is.
    send(bird, "enteredCamera", nullptr);
    EXPECT_FALSE(indicator->active());
    EXPECT_FALSE(shown());
    send(bird, "leftCamera", nullptr);
    EXPECT_TRUE(indicator->active());

    bird->triggerPropertyCallback("IndicatePosition", "stopIndicating");
    EXPECT_FALSE(indicator->indicating());
    EXPECT_FALSE(indicator->active());
    EXPECT_FALSE(shown());
    send(bird, "leftCamera", nullptr);
    EXPECT_FALSE(indicator->active()) << "deaf to the camera after stopIndicating";
    frame();
    EXPECT_FALSE(shown());

    // "indicate" out of view shows it again.
    bird->triggerPropertyCallback("IndicatePosition", "indicate");
    EXPECT_TRUE(indicator->active());
    frame();
    EXPECT_TRUE(shown());
}

TEST_F(IndicatePositionTest, IndicateInsideTheViewStaysHiddenUntilTheNodeLeavesIt)
{
    make(5.0f, 5.0f);
    frame();
    KRN::CameraTriggered* trigger = bird->getComponent<KRN::CameraTriggered>();
    // The trigger learned this in the frame above. "indicate" depends on it: with the bird in view
    // it must not switch the component on.
    ASSERT_TRUE(trigger->insideCamera());
    bird->triggerPropertyCallback("IndicatePosition", "stopIndicating");
    bird->triggerPropertyCallback("IndicatePosition", "indicate");
    EXPECT_FALSE(indicator->active());
    frame();
    EXPECT_FALSE(shown());
    moveTo(40.0f, 0.0f);
    frame(); // the trigger sees it leave, then it is placed
    EXPECT_TRUE(indicator->active());
    // The component is switched on in the frame before; the arrow is checked after one more has
    // placed it.
    frame();
    EXPECT_TRUE(shown());
}

TEST_F(IndicatePositionTest, WithoutCountdownTheCountdownStaysHidden)
{
    make(40.0f, 0.0f, "useCountdown=\"false\"");
    frame();
    // A second frame catches a countdown that would be switched on late.
    frame();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(part("outsideCountdown")->active());
}

TEST_F(IndicatePositionTest, BurningShowsFrameOneFreezingFrameThreeAndExitBurnHidesTheSymbolWhileFrozen)
{
    make(40.0f, 0.0f);
    frame();
    frame();
    KRN::Node* fire = part("content.fire");
    auto* sprite = fire->getComponent<KRN::SpriteRenderer>();
    EXPECT_FALSE(fire->active()) << "neither burning nor frozen";

    send(bird, "enterBurn", nullptr);
    EXPECT_TRUE(indicator->burning());
    EXPECT_TRUE(fire->active());
    EXPECT_EQ(sprite->frame(), 1u);

    // Freezing ends the burning, so one symbol can serve both states: frame 1 for fire, frame 3
    // for ice.
    send(bird, "freeze", nullptr);
    EXPECT_TRUE(indicator->frozen());
    EXPECT_FALSE(indicator->burning());
    EXPECT_EQ(sprite->frame(), 3u);
    EXPECT_TRUE(fire->active());

    send(bird, "exitBurn", nullptr);
    EXPECT_TRUE(indicator->frozen()) << "leaving the fire does not thaw";
    EXPECT_FALSE(fire->active()) << "but hides the symbol";

    // Shown again with the last frame the next time the indicator shows.
    send(bird, "enteredCamera", nullptr);
    send(bird, "leftCamera", nullptr);
    frame();
    EXPECT_TRUE(fire->active());
    EXPECT_EQ(sprite->frame(), 3u);

    // The announcement of a respawn clears both.
    send(bird, "onIndicatingRespawn", nullptr);
    EXPECT_FALSE(indicator->frozen());
    EXPECT_FALSE(indicator->burning());
    EXPECT_FALSE(fire->active());
}

TEST_F(IndicatePositionTest, WithoutAnIndicatorNodeItStaysOffAndRefusesToBeSwitchedOn)
{
    make(40.0f, 0.0f, "", false);
    EXPECT_FALSE(indicator->active());
    send(bird, "leftCamera", nullptr);
    EXPECT_FALSE(indicator->active());
    // Even a direct call must not switch it on, since there is no node to place.
    indicator->setActive(true);
    EXPECT_FALSE(indicator->active());
    frame();
    EXPECT_TRUE(indicatorNotices.empty()) << "no indicator is a normal case";
}

TEST_F(IndicatePositionTest, AnIndicatorGoneMeanwhileCountsAsNone)
{
    make(40.0f, 0.0f);
    frame();
    ASSERT_TRUE(indicator->active());
    KRN::NodeManager::destroy(arrow, false);
    // The test's own pointer would dangle after the destroy. The indicator has to find out by
    // itself, and does so in the next frame.
    arrow = nullptr;
    frame();
    EXPECT_FALSE(indicator->active());
    indicator->setActive(true);
    EXPECT_FALSE(indicator->active());
    // Nothing is checked after this: the event and the frame just have to run through without
    // touching the destroyed symbol.
    send(bird, "enterBurn", nullptr);
    frame();
}

// The countdown's text goes to its label; once the countdown node is gone
// not to the node that took its slot.
TEST_F(IndicatePositionTest, TheCountdownTextReachesOnlyTheCountdownsOwnLabel)
{
    make(40.0f, 0.0f);
    KRN::Node* countdown = part("outsideCountdown");
    indicator->setCountdownText("3");
    EXPECT_EQ(countdown->getComponent<KRN::LocalizedLabel>()->key(), "3");
    // Read before the destroy, after which countdown may no longer be used.
    const u16 slot = countdown->handle.index();
    KRN::NodeManager::destroy(countdown, false);
    KRN::Node* other = load(R"(<node name="score" layer="UI"><LocalizedLabel text="10"/></node>)");
    // The test means something only if the new node sits in the same slot. The index is then
    // equal, so the indicator has to tell the nodes apart by more than that.
    ASSERT_EQ(other->handle.index(), slot) << "the freed slot is handed out again";
    indicator->setCountdownText("2");
    EXPECT_EQ(other->getComponent<KRN::LocalizedLabel>()->key(), "10");
    frame();
}

TEST_F(IndicatePositionTest, WithoutACameraTriggerItGivesOneNoticeAndStaysOff)
{
    // A bare arrow is enough, since the component stays off and none of its parts are needed.
    arrow = load(R"(<node name="arrow" layer="UI"/>)");
    bird = load(R"(<node name="bird" position="40 0"><IndicatePosition indicatorNodeName="arrow"/></node>)");
    indicator = bird->getComponent<IndicatePosition>();
    EXPECT_FALSE(indicator->active());
    bird->triggerPropertyCallback("IndicatePosition", "indicate");
    EXPECT_FALSE(indicator->active());
    frame();
    // One notice for the load and the "indicate" together: asking again does not repeat it.
    EXPECT_EQ(indicatorNotices.size(), 1u);
}

// No camera at all, neither its trigger's nor its layer's: told to indicate,
// it has no view to place the arrow on and leaves it where it is.
TEST_F(IndicatePositionTest, WithoutAnyCameraTheIndicatorIsNotPlaced)
{
    the<KRN::RenderManager>()->unloadCameras();
    // The unload took the camera with it, so the fixture's pointer is dropped as well.
    camera = nullptr;
    make(40.0f, 0.0f);
    const KRN::V2f at = arrow->position();
    const float turn = arrow->rotation();
    bird->triggerPropertyCallback("IndicatePosition", "indicate");
    for (int i = 0; i < 3; ++i)
        frame();
    // Compared exactly, not within a tolerance, because the arrow must not have been written to at
    // all.
    EXPECT_EQ(arrow->position(), at);
    EXPECT_EQ(arrow->rotation(), turn);
}

} // namespace KorrinGames::Test
