// The water's debug marks under Xvfb: the points of a clipped polygon drawn
// as small circles, and the wave's band, read back from the screen (camera1
// sees one world unit per pixel, world (0, 0) at pixel (32, 32)).
#include "components/box2d/PhysicsDrawingGL.h"
#include "components/box2d/PhysicsFixture.h"

#include "Tarnvale/environment/Water.h"
#include "Tarnvale/environment/Wave.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

using namespace KRN;
using KRN::Test::PhysicsDrawingGL;

namespace {

class WaterMarksTest : public PhysicsDrawingGL {
protected:
    void SetUp() override
    {
        PhysicsDrawingGL::SetUp();
        KRN::Test::registerCollisionCategories();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    void TearDown() override
    {
        the<GameClock>()->setDebugStageActive(false);
        KRN::Test::releaseComponents(); // the bodies go before the world does
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        PhysicsDrawingGL::TearDown();
    }
    // Water up to y 0 with the given debugDraw, and a diamond of half
    // diagonal 8 about (0, -2).
    static void scene(bool debugDraw)
    {
        KRN::Test::createNode(
            (std::string(R"(<node name="pond"><Box2dBody bodyType="static" usePreSolveEvent="true"/>
            <Path points="-30 -30, 30 -30, 30 0, -30 0"/><Box2dFixture collisionCategory="environment" collisionMask="dynamic"/>
            <Water debugDraw=")") +
             (debugDraw ? "true" : "false") + "\"/></node>")
                .c_str());
        KRN::Test::createNode(R"(<node name="diamond" position="0 -2"><Box2dBody/>
            <Path points="0 -8, 8 0, 0 8, -8 0"/><Box2dFixture collisionCategory="dynamic" collisionMask="environment"/></node>)");
    }
    static int redNear(int x, int y) { return brightestNear(x, y, 0) - brightestNear(x, y, 2); }
};

} // namespace

TEST_F(WaterMarksTest, KeptPointsAreGreyCrossingsRedAndOnlyWhileTheDebugStageIsOn)
{
    struct Case {
        bool debugDraw;
        bool debugStage;
        bool marks;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.debugDraw) + " " + std::to_string(c.debugStage));
        KRN::Test::releaseComponents();
        scene(c.debugDraw);
        the<GameClock>()->setDebugStageActive(c.debugStage);
        Box2dManager::update(1.0f / 180.0f);
        drawFrame();
        // The diamond's corners (0, -10), (8, -2), (-8, -2) lie below the
        // line: grey; its edges cross the line at x 6 and -6: red; its top
        // corner (0, 6) lies above: nothing. Circles of radius 0.5 cover
        // part of a pixel, so they show at part strength.
        if (c.marks) {
            EXPECT_GT(brightestNear(32, 22, 2), 30);
            EXPECT_GT(brightestNear(40, 30, 2), 30);
            EXPECT_GT(brightestNear(24, 30, 2), 30);
            EXPECT_LT(redNear(32, 22), 10) << "grey";
            EXPECT_GT(redNear(38, 32), 40);
            EXPECT_GT(redNear(26, 32), 40);
        } else {
            EXPECT_EQ(brightestNear(32, 22, 2), 0);
            EXPECT_EQ(brightestNear(38, 32, 0), 0);
        }
        EXPECT_EQ(brightestNear(32, 38, 0), 0);
        manager->clearFaces();
    }
}

namespace {

// The wave's band drawn through camera1 in red "flat": columns every world
// unit from x -20 to 20, resting surface at y 0.
class WaveBandTest : public PhysicsDrawingGL {
protected:
    void SetUp() override
    {
        PhysicsDrawingGL::SetUp();
        KRN::Test::registerCollisionCategories();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        the<GameClock>()->setDt(0.0); // paused: only splashes change the surface
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        PhysicsDrawingGL::TearDown();
    }
    static Wave* wave(float left, float right)
    {
        const std::string l = std::to_string(left), r = std::to_string(right);
        Node* node = KRN::Test::createNode(("<node name=\"pond\" layer=\"main\"><Path points=\"" + l + " -10, " + r + " -10, " + r +
                                            " 0, " + l + R"( 0"/><Wave material="flat" blendColor="1 0 0 1" lineHeight="6"/></node>)")
                                               .c_str());
        return node->getComponent<Wave>();
    }
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        drawFrame();
    }
    // Red at the pixel of world (x, y)?
    static bool red(int x, int y) { return at(32 + x, 32 + y)[0] > 200 && at(32 + x, 32 + y)[2] < 50; }
};

} // namespace

TEST_F(WaveBandTest, TheBandSpansRestLevelToRestLevelPlusLineHeight)
{
    struct Case {
        float left;
        float right;
        size_t columns;
    };
    // Two columns are not simulated, but drawn.
    for (const Case c : {Case{-20.0f, 20.0f, 41}, Case{-1.0f, 0.5f, 2}}) {
        SCOPED_TRACE(c.columns);
        KRN::Test::releaseComponents();
        Wave* w = wave(c.left, c.right);
        ASSERT_EQ(w->waveColumns().size(), c.columns);
        frame();
        for (int x = int(c.left) + 1; x < int(c.right); ++x) {
            EXPECT_TRUE(red(x, 1)) << x;
            EXPECT_TRUE(red(x, 5)) << x;
            EXPECT_FALSE(red(x, -2)) << x << " below the resting surface";
            EXPECT_FALSE(red(x, 8)) << x << " above the band";
        }
        EXPECT_FALSE(red(int(c.left) - 3, 3));
        EXPECT_FALSE(red(int(c.right) + 3, 3));
        manager->clearFaces();
    }
}

TEST_F(WaveBandTest, ASplashLowersTheBandOverItsColumn)
{
    Wave* w = wave(-20.0f, 20.0f);
    Node* stone = KRN::Test::createNode(R"(<node name="stone" position="5.5 3"><Box2dBody gravityScale="0"/>
        <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/><Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    Box2dBody* body = stone->getComponent<Box2dBody>();
    ASSERT_GT(body->mass(), 0.0f);
    body->setVelocity(V2f(0.0f, -50.0f / body->mass())); // a momentum of 50 down
    Event* enter = the<EventManager>()->getEvent(w->owner(), "onEnter");
    enter->emit(stone);
    frame();
    // Column 25 (x 5) is 5 down: its band reaches from 0 to 1, and at the
    // pixel centres beside it (x 4.5 and 5.5) up to 3.5.
    EXPECT_FLOAT_EQ(w->waveColumns()[25].columnHeight, -5.0f);
    EXPECT_FALSE(red(4, 4));
    EXPECT_FALSE(red(5, 4));
    EXPECT_TRUE(red(5, 0));
    EXPECT_TRUE(red(-10, 3));
    EXPECT_TRUE(red(15, 3));
    manager->clearFaces();
}
