// The windYard's cases, on its yard level ("yard_windYard"): a balloon
// carried by the painted wind, the vane that turns into it, the cart's
// wake in the grid.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/wind/CarriedByWind.h"
#include "Tarnvale/wind/WindBooster.h"
#include "Tarnvale/wind/WindDrawer.h"
#include "math/Math.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class WindYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("windYard");
    }
    // Frames of the loop without drawing; the wind brushes write after
    // the grid's fade, in the frame's draw stage.
    static void frames(int n) { FrameDriver::frames(n); }
    static ForceGrid* grid()
    {
        Node* node = nodeNamed("forceGrid");
        return node ? node->getComponent<ForceGrid>() : nullptr;
    }
    static Box2dBody* body(const char* name)
    {
        Node* node = nodeNamed(name);
        return node ? node->getComponent<Box2dBody>() : nullptr;
    }
};

} // namespace

// West of the cart's rail the balloon has the painted wind (3, 0) alone:
// it leans east, and the bird is carried too.
TEST_F(WindYard, TheBalloonInThePaintedWindDriftsEast)
{
    Box2dBody* balloon = body("windBalloon0.balloon");
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(grid()->getForceAt(balloon->position(), ForceType::staticForce), V2f(3.0f, 0.0f));
    const float x = balloon->massCenter().x;
    frames(120);
    EXPECT_EQ(balloon->owner()->getComponent<KorrinGames::CarriedByWind>()->appliedForce(), V2f(3.0f, 0.0f));
    EXPECT_GT(balloon->massCenter().x, x + 0.5f) << "from " << x;
    Node* player = nodeNamed("thePlayer");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->getComponent<KorrinGames::CarriedByWind>()->active());
}

// The vane's up axis turns into the wind (3, 0), to -pi/2, and its blade
// strengthens the wind in the cells it covers on the way.
TEST_F(WindYard, TheVaneTurnsIntoTheWindAndStrengthensIt)
{
    Box2dBody* vane = body("windVanePole.vane");
    ASSERT_NE(vane, nullptr);
    // The strongest wind along the blade, east of the hinge, frame by frame:
    // the blade covers that cell's lattice point while it turns.
    V2f boost(0.0f);
    for (int f = 0; f < 240; ++f) {
        frames(1);
        const V2f now = grid()->getForceAt(vane->position() + V2f(1.0f, 0.0f), ForceType::dynamicForce);
        if (now.x > boost.x)
            boost = now;
    }
    EXPECT_NEAR(Math<float>::UnwrapRadian(vane->angle() + 1.5707963f), 0.0f, 0.05f);
    EXPECT_LT(std::fabs(vane->angularVelocity()), 0.05f);
    // There the boost along the wind.
    EXPECT_NEAR(boost.x, 6.0f, 0.5f);
    EXPECT_NEAR(boost.y, 0.0f, 0.1f);
}

// Where the cart was 0.6 s ago the grid holds wind along its way.
TEST_F(WindYard, TheCartLeavesWindAlongItsPathBehindIt)
{
    Box2dBody* cart = body("windCart");
    ASSERT_NE(cart, nullptr);
    // Mid-rail and at speed, away from the turns at its ends.
    int waited = 0;
    while (waited < 600 && !(std::fabs(cart->position().x - 46.0f) < 1.0f && cart->velocityLength() > 4.0f)) {
        frames(1);
        ++waited;
    }
    ASSERT_LT(waited, 600);
    const V2f left = cart->position();
    const V2f along = cart->velocity() / cart->velocityLength();
    frames(36);
    EXPECT_GT(glm::length(cart->position() - left), 2.0f) << "it moved on";
    const V2f wake = grid()->getForceAt(left, ForceType::dynamicForce);
    EXPECT_GT(glm::dot(wake, along), 4.0f) << wake.x << " " << wake.y;
    EXPECT_LT(std::fabs(wake.x * along.y - wake.y * along.x), 0.1f) << "along its path";
}

// ---- The gust, its lamp, its smoke and its leaves.

#include "Tarnvale/wind/ForceGridAffectors.h"
#include "Tarnvale/wind/LocalWindGust.h"
#include "actions/ActionManager.h"

namespace {

// The times, from the level's start, of a node event.
struct GustEar {
    double start = 0.0;
    std::vector<double> times;
    void hear(void*) { times.push_back(the<GameClock>()->gameTime() - start); }
};

class WindYardGust : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadYard("windYard");
        m_start = the<GameClock>()->gameTime();
    }
    // A whole frame of the loop, not drawn (the particles simulate, the
    // affectors follow the wind, the gust writes at the draw stage).
    static void frame() { FrameDriver::frame(); }
    double elapsed() const { return the<GameClock>()->gameTime() - m_start; }

    // Smoke-grey pixels in a 64 x 64 view 8 x 8 units east of the chimney's
    // top, from its mouth on (downwind of it).
    int smokePixelsDownwind(Node* smoke)
    {
        holdCamera1(manager, smoke->worldPosition() + V2f(4.6f, 0.0f), V2f(8.0f, 8.0f));
        FrameDriver::frame(true);
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int grey = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            // Not the black of the sky left clear nor the hills' green-grey.
            grey += r > 30 && r < 120 && std::abs(r - g) < 15 && b - r > -10 && b - r < 30;
        }
        return grey;
    }

    double m_start = 0.0;
};

} // namespace

// Start-up 0.5, hold 2, pause 3: started at 2.5, full 3.0 to 5.0, stopped
// at 5.0 and started again at 7.5. The lamp burns while it blows; the smoke
// streams east only in the gust.
TEST_F(WindYardGust, TheGustBlowsInBurstsLightsTheLampAndCarriesTheSmoke)
{
    Node* gustNode = nodeNamed("gustYard.gust");
    Node* smoke = nodeNamed("gustYard.smoke");
    Node* lamp = nodeNamed("gustYard.lamp");
    ASSERT_TRUE(gustNode && smoke && lamp);
    auto* gust = gustNode->getComponent<KorrinGames::LocalWindGust>();
    ASSERT_NE(gust, nullptr);
    ASSERT_NE(smoke->getComponent<ForceGridPusher>(), nullptr);
    ASSERT_FALSE(gust->gustPoints().empty());
    ForceGrid* grid = nodeNamed("forceGrid")->getComponent<ForceGrid>();
    const V2f chimney = smoke->worldPosition();
    GustEar started{m_start, {}}, stopped{m_start, {}};
    EventManager* events = the<EventManager>();
    events->getEvent(gustNode, "blowStarted")->connectMethod<GustEar, &GustEar::hear>(&started);
    events->getEvent(gustNode, "blowStopped")->connectMethod<GustEar, &GustEar::hear>(&stopped);
    auto lit = [&] {
        bool on = false;
        lamp->getPropertyValue("SpriteRenderer", "visible", &on);
        return on;
    };

    int smokeAt2 = -1, smokeAt45 = -1;
    bool fullInHold = true, zeroAfter = true, litInGust = true, darkOutside = true;
    for (int n = 1; n <= 470; ++n) {
        frame();
        const double t = elapsed();
        const V2f wind = grid->getForceAt(chimney, ForceType::dynamicForce);
        if (t > 3.0 + 1.5 / 60.0 && t < 5.0 - 1.5 / 60.0) {
            fullInHold = fullInHold && wind == V2f(6.0f, 0.0f);
            litInGust = litInGust && lit();
        }
        if ((t > 5.0 + 1.5 / 60.0 && t < 7.5 - 1.5 / 60.0) || t < 2.5 - 1.5 / 60.0) {
            zeroAfter = zeroAfter && wind == V2f(0.0f, 0.0f);
            darkOutside = darkOutside && !lit();
        }
        if (n == 120)
            smokeAt2 = smokePixelsDownwind(smoke);
        if (n == 270)
            smokeAt45 = smokePixelsDownwind(smoke);
    }
    events->getEvent(gustNode, "blowStarted")->disconnect(&started);
    events->getEvent(gustNode, "blowStopped")->disconnect(&stopped);
    ASSERT_EQ(started.times.size(), 2u);
    ASSERT_EQ(stopped.times.size(), 1u);
    EXPECT_NEAR(started.times[0], 2.5, 1.5 / 60.0);
    EXPECT_NEAR(stopped.times[0], 5.0, 1.5 / 60.0);
    EXPECT_NEAR(started.times[1], 7.5, 1.5 / 60.0);
    EXPECT_TRUE(fullInHold);
    EXPECT_TRUE(zeroAfter);
    EXPECT_TRUE(litInGust);
    EXPECT_TRUE(darkOutside);
    EXPECT_EQ(smokeAt2, 0);
    EXPECT_GT(smokeAt45, 40);
}
