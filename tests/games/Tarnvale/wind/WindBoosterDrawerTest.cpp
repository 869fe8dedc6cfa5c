// The booster turns into the painted wind and strengthens it; the drawer
// writes along the way it moved when it first covered a cell.
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/wind/WindBooster.h"
#include "Tarnvale/wind/WindDrawer.h"
#include "core/NodeManager.h"
#include "math/Math.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <vector>

namespace KorrinGames::Test {

namespace {

constexpr float boosterPi = 3.14159265f;

class WindBoosterDrawerTest : public WindTest {
protected:
    // A vane 2 wide and 4 tall at (12, 6), its shape's centre at `centre`
    // of its node.
    KRN::Node* vane(const std::string& attributes = "", KRN::V2f centre = KRN::V2f(0.0f, 0.0f), float angle = 0.0f)
    {
        return load("<node name=\"vane\" position=\"12 6\" rotation=\"" + std::to_string(angle) +
                    "\"><Box2dBody bodyType=\"dynamic\" gravityScale=\"0\" angularDamping=\"0\" "
                    "allowSleep=\"false\"/>" +
                    box(KRN::V2f(1.0f, 2.0f), centre) + "<WindBooster " + attributes + "/></node>");
    }
    KRN::Node* cart() { return load("<node name=\"cart\" position=\"12 6\"><Box2dBody bodyType=\"dynamic\" "
                                    "gravityScale=\"0\"/>" + box(KRN::V2f(2.0f, 2.0f)) + "<WindDrawer/></node>"); }
    // Frames of three ticks each, the brushes after them.
    void play(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            ticks(3);
            windFrame(the<KRN::GameClock>()->gameTime() + 1.0 / 60.0);
        }
    }
};

} // namespace

TEST_F(WindBoosterDrawerTest, TheBoosterTurnsItsUpAxisIntoThePaintedWind)
{
    struct Row {
        KRN::V2f wind;
        float angle;
    };
    for (const Row& row : {Row{{0.0f, 1.0f}, 0.0f}, Row{{1.0f, 0.0f}, -boosterPi / 2.0f},
                           Row{{-1.0f, 0.0f}, boosterPi / 2.0f}, Row{{0.0f, -3.0f}, boosterPi}}) {
        wind.paintEverywhere(row.wind);
        KRN::Node* node = vane("", KRN::V2f(0.0f, 0.0f), 0.5f);
        play(300);
        const float error = KRN::Math<float>::UnwrapRadian(bodyOf(node)->angle() - row.angle);
        EXPECT_NEAR(error, 0.0f, 0.01f) << row.wind.x << " " << row.wind.y;
        KRN::NodeManager::destroy(node, false);
    }
}

// The torque is scaled by the inertia about the body's origin, not its
// centre: a vane whose shape sits off its node's origin shows the two apart.
TEST_F(WindBoosterDrawerTest, TheFirstTorqueFromRestIsTheErrorTimesTheSpeedTimesTheInertiaAboutTheOrigin)
{
    wind.paintEverywhere(KRN::V2f(1.0f, 0.0f));
    KRN::Node* node = vane("", KRN::V2f(1.0f, 0.0f));
    KRN::Box2dBody* body = bodyOf(node);
    const b2Body* b = body->body();
    const float aboutOrigin = b->GetInertia();
    const float aboutCentre = aboutOrigin - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
    ASSERT_GT(aboutOrigin, aboutCentre * 1.5f);
    windFrame(1.0 / 60.0);
    step();
    const float torque = body->angularVelocity() * aboutCentre / float(KRN::Korrin::TICK_DURATION);
    EXPECT_NEAR(torque / aboutOrigin, -boosterPi / 2.0f * 150.0f, 0.1f);
}

TEST_F(WindBoosterDrawerTest, NotOrientedOrWithoutPaintedWindTheBoosterDoesNotTurn)
{
    struct Row {
        const char* name;
        const char* attributes;
        KRN::V2f wind;
        bool boosts;
    };
    for (const Row& row : {Row{"orient off", "orient=\"false\"", {1.0f, 0.0f}, true},
                           Row{"no painted wind", "", {0.0f, 0.0f}, false}}) {
        SCOPED_TRACE(row.name);
        wind.paintEverywhere(row.wind);
        for (KRN::ForceGrid::GridPoint& c : wind.grid()->cells())
            c.dynamicForce = KRN::V2f(0.0f, 0.0f);
        KRN::Node* node = vane(row.attributes);
        play(2);
        EXPECT_EQ(bodyOf(node)->angularVelocity(), 0.0f);
        EXPECT_FALSE(node->getComponent<WindBooster>()->boostedPoints().empty()) << "the cells stay listed";
        bodyOf(node)->setModelPosition(KRN::V2f(200.0f, 200.0f));
        play(60);
        EXPECT_EQ(wind.cell(12.0f, 6.0f).dynamicForce, row.boosts ? KRN::V2f(10.0f, 0.0f) : KRN::V2f(0.0f, 0.0f));
        KRN::NodeManager::destroy(node, false);
    }
}

// A stored length shorter than the force puts d.y beyond 1: the angle is
// still a real one, and so is the torque.
TEST_F(WindBoosterDrawerTest, AStaleWindLengthStillGivesARealAngle)
{
    EXPECT_FLOAT_EQ(WindBooster::targetAngle(KRN::V2f(0.0f, 2.0f), 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(WindBooster::targetAngle(KRN::V2f(0.0f, -2.0f), 1.0f), -boosterPi);
    EXPECT_TRUE(std::isfinite(WindBooster::targetAngle(KRN::V2f(3.0f, 0.0f), 1.0f)));
    // setForceAt keeps the length a painting left: d = (0, 4) here, whose
    // angle is 0; the vane at 0.5 turns back towards it.
    wind.paint(12.0f, 6.0f, KRN::V2f(0.0f, 1.0f));
    wind.grid()->setForceAt(KRN::V2f(12.0f, 6.0f), KRN::V2f(0.0f, 4.0f), KRN::ForceType::staticForce);
    KRN::Node* node = vane("", KRN::V2f(0.0f, 0.0f), 0.5f);
    play(3);
    EXPECT_LT(bodyOf(node)->angularVelocity(), 0.0f);
    EXPECT_TRUE(std::isfinite(bodyOf(node)->angle()));
}

TEST_F(WindBoosterDrawerTest, TheDrawerWritesAlongItsMotionAndACellKeepsItsFirstDirection)
{
    struct Row {
        KRN::V2f velocity;
        KRN::V2f direction;
    };
    for (const Row& row : {Row{{0.0f, 0.0f}, {1.0f, 0.0f}}, Row{{0.0f, -3.0f}, {0.0f, -1.0f}},
                           Row{{-4.0f, 3.0f}, {-0.8f, 0.6f}}}) {
        KRN::Node* node = cart();
        bodyOf(node)->setVelocity(row.velocity);
        windFrame(1.0 / 60.0);
        auto* drawer = node->getComponent<WindDrawer>();
        ASSERT_FALSE(drawer->drawnPoints().empty());
        for (const auto& [index, direction] : drawer->drawnPoints()) {
            EXPECT_NEAR(direction.x, row.direction.x, 1e-6f);
            EXPECT_NEAR(direction.y, row.direction.y, 1e-6f);
        }
        // Turned upwards over the same cells: they keep the first direction.
        bodyOf(node)->setVelocity(KRN::V2f(0.0f, 5.0f));
        windFrame(2.0 / 60.0);
        for (const auto& [index, direction] : drawer->drawnPoints()) {
            EXPECT_NEAR(direction.x, row.direction.x, 1e-6f);
            EXPECT_NEAR(direction.y, row.direction.y, 1e-6f);
        }
        KRN::NodeManager::destroy(node, false);
    }
}

} // namespace KorrinGames::Test
