// The hint panel: where it places itself beside its target through the two
// cameras, when it takes a hint, and when it hides.
#include "components/rendering/RenderingTest.h"

#include "components/ui/HintPanel.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "resources/LanguageManager.h"

#include <algorithm>
#include <string>

using namespace KRN;

namespace {

// Sets up two cameras, a font and a clock standing at 10. Tests make panels and targets by
// attributes and positions, and read the placement from the panel's owner node.
class HintPanelTest : public KRN::Test::RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        // The second camera has to be configured before loadCameras, which is when the
        // configuration is turned into cameras.
        configure("camera2", "used", "true");
        configure("camera2", "size", "64 64");
        world = loadCameras();
        ASSERT_NE(world, nullptr);
        Singleton<FontManager>::instance()->init();
        ASSERT_NE(loadLayoutFont(), nullptr);
        the<GameClock>()->setCurrentTime(10.0);
    }
    void TearDown() override
    {
        // The clock is shared between tests, so both its time and its pause flag are put back.
        the<GameClock>()->setCurrentTime(0.0);
        the<GameClock>()->setPaused(false);
        Singleton<LanguageManager>::destroyInstance();
        RenderingTest::TearDown();
        Singleton<EventManager>::instance()->clear();
    }

    // A panel on the UI layer that sees its targets through "camera1", and
    // a target on the main layer at a world position.
    HintPanel* panel(const std::string& attributes)
    {
        // The counter keeps node names distinct, as one test may make several panels and targets.
        const std::string xml = "<node name=\"panel" + std::to_string(++made) +
                                "\" layer=\"UI\"><HintPanel font=\"layout\" cameraName=\"camera1\" " + attributes +
                                "/></node>";
        return loadRenderer<HintPanel>(xml.c_str());
    }
    Node* target(V2f at)
    {
        const std::string xml = "<node name=\"target" + std::to_string(++made) + "\" layer=\"main\" position=\"" +
                                std::to_string(at.x) + " " + std::to_string(at.y) + "\"/>";
        return load(xml.c_str());
    }
    // Where the panel goes for a target at `at`.
    V2f placed(HintPanel* p, V2f at)
    {
        EXPECT_TRUE(p->showHint(target(at), "AVBAB", 3.0f, false));
        p->place();
        const V2f where = p->owner()->position();
        // A panel refuses a new hint while one is running. Hiding it here lets the next call of
        // placed() show its own.
        p->hide();
        return where;
    }

    Camera2D* world = nullptr;
    int made = 0;
};

TEST_F(HintPanelTest, ThePanelLiesAwayFromItsTargetTowardsTheViewsCentre)
{
    HintPanel* p = panel("offset=\"0 1\"");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->worldCamera(), world);
    // No targetCameraName was given, so there is no second camera and positions stay in the world
    // camera's terms.
    ASSERT_EQ(p->targetCamera(), nullptr);
    EXPECT_EQ(placed(p, V2f(0.0f, 0.0f)), V2f(0.0f, 1.0f)) << "a centred target: the panel above it";
    EXPECT_EQ(placed(p, V2f(0.0f, 10.0f)), V2f(0.0f, 9.0f)) << "above the centre: below it, at the offset alone";
    // Beside the target the offset of 1 grows by half the difference between width and height. A
    // label 6 wide and 2 high would stand 1 + 2 = 3 away, so at x = 7 for a target at 10.
    const float sideways = 1.0f + (p->width() - p->height()) / 2.0f;
    ASSERT_GT(p->width(), p->height());
    const V2f right = placed(p, V2f(10.0f, 0.0f));
    EXPECT_NEAR(right.x, 10.0f - sideways, 1e-4f) << "right of the centre: on its left, wider by the label's shape";
    EXPECT_NEAR(right.y, 0.0f, 1e-4f);
}

TEST_F(HintPanelTest, ALargePanelNearTheLeftEdgeStopsInsideTheView)
{
    HintPanel* p = panel("offset=\"0 1\" frameFactor=\"0.25 0\"");
    ASSERT_NE(p, nullptr);
    // The world camera sees 32 units to each side: 0.25 * 32 = 8, and a factor of 0 adds no frame
    // in height.
    EXPECT_EQ(p->frameSize(), V2f(8.0f, 0.0f)) << "a quarter of the world camera's half width";
    const V2f at = placed(p, V2f(-30.0f, 0.0f));
    // placed() has hidden the panel again, so the same hint is shown once more before its box is
    // read.
    p->showHint(target(V2f(-30.0f, 0.0f)), "AVBAB", 3.0f, false);
    const AxisAlignedBox2f& box = p->owner()->boundingBox();
    // Half the label's width plus the frame on one side. With the view's left edge at -32, the
    // panel's centre can go no further left than ex - 32.
    const float ex = (box.max.x - box.min.x) / 2.0f + 8.0f;
    EXPECT_NEAR(at.x, ex - 32.0f, 1e-4f);
    EXPECT_GT(at.x, -30.0f + 1.0f + (p->width() - p->height()) / 2.0f) << "the clamp moved it";
}

TEST_F(HintPanelTest, AHalfWindowViewportMapsItsRightEdgeToTheTargetCamerasCentre)
{
    world->setViewportFrame(V4f(0.0f, 0.0f, 0.5f, 1.0f));
    HintPanel* p = panel("targetCameraName=\"camera2\"");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->targetCamera(), nullptr);
    // In a window 64 pixels wide, half of it leaves 32 pixels and hx = 16. The right edge at 16
    // maps to 0 and the left edge at -16 to -32, a shift by 16. The same shift would take -5 * 16
    // = -80 to -96, which is outside the view and is held at -32.
    const float hx = world->viewportPixels().x / 2.0f;
    EXPECT_EQ(p->projectToTargetCamera(V2f(hx, 0.0f)), V2f(0.0f, 0.0f));
    EXPECT_EQ(p->projectToTargetCamera(V2f(-hx, 32.0f)), V2f(-32.0f, 32.0f));
    EXPECT_EQ(p->projectToTargetCamera(V2f(-5.0f * hx, 0.0f)), V2f(-32.0f, 0.0f)) << "clamped to the view";
    world->setViewportFrame(V4f(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(HintPanelTest, OneHintAtATimeUntilItsTimeIsUpAndNoneOfNoDuration)
{
    HintPanel* p = panel("");
    ASSERT_NE(p, nullptr);
    Node* node = p->owner();
    EXPECT_FALSE(node->active()) << "hidden until a hint is shown";
    EXPECT_TRUE(p->showHint(nullptr, "", 3.0f, false)) << "an empty text changes nothing";
    EXPECT_FALSE(node->active());

    EXPECT_TRUE(p->showHint(nullptr, "FIRST", 3.0f, false));
    EXPECT_TRUE(node->active());
    EXPECT_TRUE(p->active());
    // Refusing returns false and leaves the running hint untouched, so the key is still the first
    // one.
    EXPECT_FALSE(p->showHint(nullptr, "SECOND", 3.0f, false));
    EXPECT_EQ(p->key(), "FIRST");

    // The clock is changed before the event is sent. The event carries no payload, so the panel
    // cannot learn the new pause state from it.
    the<GameClock>()->setPaused(true);
    Singleton<EventManager>::instance()->getEvent(FixedSymbolize("pauseToggled"))->emit(nullptr);
    EXPECT_FALSE(node->active()) << "paused";
    the<GameClock>()->setPaused(false);
    Singleton<EventManager>::instance()->getEvent(FixedSymbolize("pauseToggled"))->emit(nullptr);
    EXPECT_TRUE(node->active()) << "game time stood still";

    // Shown at 10 for 3 seconds, the hint ends at 13. Passing that time is not enough by itself:
    // it takes an update to hide the node.
    the<GameClock>()->setCurrentTime(13.5);
    p->update(UpdateStage::FrameAnimate);
    EXPECT_FALSE(node->active());
    EXPECT_FALSE(p->isShown());

    EXPECT_TRUE(p->showHint(nullptr, "BRIEF", 0.0f, false));
    EXPECT_TRUE(node->active()) << "the node is activated";
    EXPECT_FALSE(p->active()) << "but the hint has no time left: nothing is drawn";
    // The zero-length hint does not count as running, so the next one is accepted without a hide()
    // in between.
    EXPECT_TRUE(p->showHint(nullptr, "NEXT", 1.0f, false));
    EXPECT_TRUE(p->active());
}

} // namespace
