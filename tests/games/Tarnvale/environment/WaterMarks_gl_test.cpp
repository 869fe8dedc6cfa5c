// The water's debug marks under Xvfb: the points of a clipped polygon drawn
// as small circles, read back from the screen (camera1 sees one world unit
// per pixel, world (0, 0) at pixel (32, 32)).
#include "components/box2d/PhysicsDrawingGL.h"
#include "components/box2d/PhysicsFixture.h"

#include "Tarnvale/environment/Water.h"
#include "common/ComponentSupport.h"
#include "core/GameClock.h"
#include "core/Node.h"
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
