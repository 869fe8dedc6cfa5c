// The chaseYard's cases, on its yard level ("yard_chaseYard", kind
// "Chase"): the bird out of view shows as an arrow at the view's edge, and
// after its grace it dies off screen and comes back above the flail.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/IndicatePosition.h"
#include "Tarnvale/gameplay/Respawn.h"

#include <algorithm>

using namespace KRN;
using namespace KRN::Test;

namespace {

class ChaseYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("chaseYard", 1, "Chase");
    }
    // Frames of the loop, not drawn (the frame's pre-draw aims the camera).
    static void frames(int n) { FrameDriver::frames(n); }
    static Node* player() { return nodeNamed("thePlayer"); }
    static Box2dBody* body(Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }
    // The bird put far behind the flail, at rest.
    void leaveBehind()
    {
        Box2dBody* bird = body(player());
        const V2f flail = body(nodeNamed("flail"))->position();
        bird->setModelPosition(V2f(flail.x - 45.0f, flail.y));
        bird->setModelVelocity(V2f(0.0f, 0.0f));
    }

};

} // namespace

// The kite takes the flail as the level starts and carries it east on its
// string, hanging below it at the kite's speed.
TEST_F(ChaseYard, TheKiteCarriesTheFlailOnItsString)
{
    Node* kite = nodeNamed("kite");
    Node* flail = nodeNamed("flail");
    ASSERT_TRUE(kite && flail);
    frames(120);
    const auto* grabable = flail->getComponent<KorrinGames::Grabable>();
    ASSERT_NE(grabable, nullptr);
    ASSERT_FALSE(grabable->grabbers.empty());
    EXPECT_EQ(grabable->grabbers.front(), kite->handle) << "the kite is its first holder";
    EXPECT_TRUE(grabable->isGrabbed());
    for (int f = 0; f < 4; ++f) {
        frames(30);
        const V2f k = body(kite)->position(), p = body(flail)->position();
        EXPECT_GT(k.y - p.y, 1.5f) << "below the kite";
        EXPECT_LT(glm::length(k - p), 3.0f) << "on its string";
        EXPECT_NEAR(body(flail)->velocity().x, 10.0f, 2.0f) << "at the kite's speed";
    }
    EXPECT_GT(body(flail)->position().x, 15.0f) << "carried east";
}

// Left far behind, the bird is shown by the orange arrow at the view's left
// edge, turned to point left (west).
TEST_F(ChaseYard, ABirdOutOfViewShowsAsAnArrowAtTheEdgePointingAtIt)
{
    ASSERT_NE(player(), nullptr);
    ASSERT_NE(nodeNamed("flail"), nullptr);
    frames(30);
    auto* indicator = player()->getComponent<KorrinGames::IndicatePosition>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->active()) << "in view at the start";
    leaveBehind();
    frames(6);
    ASSERT_TRUE(indicator->active());
    Node* arrow = indicator->indicator();
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->active());
    EXPECT_NEAR(arrow->rotation(), 1.5707963f, 0.05f);

    FrameDriver::frame(true);
    // The arrow's orange (1, 0.73, 0) where its design position (1920 x
    // 1080) falls on the 64 x 64 screen, at the left edge; none in the
    // right half; and nothing orange there once it is hidden.
    auto orange = [](int x, int y) {
        return channel(x, y, 0) > 200 && channel(x, y, 1) > 130 && channel(x, y, 1) < 220 && channel(x, y, 2) < 80;
    };
    const int ax = int(arrow->position().x / 1920.0f * 64.0f), ay = int(arrow->position().y / 1080.0f * 64.0f);
    EXPECT_LT(ax, 8) << "at the left edge";
    auto orangeNearArrow = [&] {
        int n = 0;
        for (int y = std::max(0, ay - 3); y <= std::min(63, ay + 3); ++y)
            for (int x = std::max(0, ax - 3); x <= std::min(63, ax + 3); ++x)
                n += orange(x, y);
        return n;
    };
    EXPECT_GT(orangeNearArrow(), 0) << "no arrow about pixel " << ax << ", " << ay;
    int right = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            right += orange(x, y);
    EXPECT_EQ(right, 0);
    indicator->setActive(false); // as when the bird comes into view
    FrameDriver::frame(true);
    EXPECT_EQ(orangeNearArrow(), 0) << "the orange was the arrow's";
}

// After 3 s out of view the bird dies off screen; 1.5 s later it is
// announced, and half a second after that it is back 10 above the kite that
// carries the flail, moving with it.
TEST_F(ChaseYard, AfterItsGraceTheBirdComesBackAboveTheKiteMovingWithIt)
{
    frames(10);
    leaveBehind();
    auto* respawn = player()->getComponent<KorrinGames::Respawn>();
    ASSERT_NE(respawn, nullptr);
    frames(170);
    EXPECT_EQ(respawn->phase(), KorrinGames::Respawn::Idle) << "still within its grace";
    frames(20);
    ASSERT_EQ(respawn->phase(), KorrinGames::Respawn::Scheduled) << "dead off screen after 3 s";
    EXPECT_FALSE(body(player())->body()->IsEnabled());
    // 1.5 s of game time, then half a second of real time.
    int waited = 0;
    for (; waited < 150 && respawn->phase() != KorrinGames::Respawn::Idle; ++waited)
        frames(1);
    ASSERT_EQ(respawn->phase(), KorrinGames::Respawn::Idle);
    EXPECT_GE(waited, 110) << "two seconds after the death, give or take the grace's last frames";
    ASSERT_TRUE(body(player())->body()->IsEnabled());
    const V2f kite = body(nodeNamed("kite"))->position();
    const V2f bird = body(player())->position();
    // Placed before the frame's last ticks moved both on.
    EXPECT_NEAR(bird.x - kite.x, 0.0f, 0.5f);
    EXPECT_NEAR(bird.y - kite.y, 10.0f, 0.5f);
    EXPECT_NEAR(body(player())->velocity().x, 10.0f, 1.0f) << "with the kite's velocity";
    EXPECT_NEAR(body(player())->velocity().y, 0.0f, 1.0f);
}
