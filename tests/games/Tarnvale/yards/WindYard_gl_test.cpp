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
        m_time = the<GameClock>()->gameTime();
    }
    // Frames of the loop without drawing; the wind brushes write after
    // the grid's fade, as the frame's draw stage runs them.
    void frames(int n)
    {
        for (int f = 0; f < n; ++f) {
            m_time = playFrames(m_time, 1);
            drawStage<KorrinGames::WindBooster>();
            drawStage<KorrinGames::WindDrawer>();
        }
    }
    template <class Brush>
    static void drawStage()
    {
        std::vector<Component*> brushes;
        ComponentManager::getComponents(brushes, Brush::_info.type);
        for (Component* c : brushes)
            if (c->active())
                static_cast<Brush*>(c)->update(UpdateStage::FrameDraw);
    }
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

    double m_time = 0.0;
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
// strengthens the wind where it lies.
TEST_F(WindYard, TheVaneTurnsIntoTheWindAndStrengthensIt)
{
    Box2dBody* vane = body("windVanePole.vane");
    ASSERT_NE(vane, nullptr);
    frames(240);
    EXPECT_NEAR(Math<float>::UnwrapRadian(vane->angle() + 1.5707963f), 0.0f, 0.05f);
    EXPECT_LT(std::fabs(vane->angularVelocity()), 0.05f);
    // Along the blade, east of the hinge: the boost along the wind.
    const V2f boost = grid()->getForceAt(vane->position() + V2f(1.0f, 0.0f), ForceType::dynamicForce);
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
