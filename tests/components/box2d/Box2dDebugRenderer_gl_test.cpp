// The physics world's debug view under Xvfb, read back from the screen:
// camera1 sees 64 x 64 world units, one per pixel, world (0, 0) at (32, 32).
#include "PhysicsDrawingGL.h"

#include "components/box2d/Box2dDebugRenderer.h"
#include "components/box2d/Box2dManager.h"

#include <box2d/box2d.h>

using namespace KRN;
using KRN::Test::PhysicsDrawingGL;

namespace {

class Box2dDebugRendererTest : public PhysicsDrawingGL {
protected:
    // A static box of 20 x 20 world units about (x, 0).
    static void staticBox(float x)
    {
        const float s = Box2dManager::PHYSICS_SCALE;
        b2BodyDef def;
        def.position.Set(x * s, 0.0f);
        b2Body* body = Box2dManager::world()->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(10.0f * s, 10.0f * s);
        body->CreateFixture(&shape, 0.0f);
    }

    // The brightest green around (x, y).
    static int greenNear(int x, int y) { return brightestNear(x, y, 1); }
};

} // namespace

TEST_F(Box2dDebugRendererTest, DrawShapesOutlinesABodyInWorldUnits)
{
    staticBox(0.0f);
    Box2dManager::drawDebug(); // all bits clear: nothing
    drawFrame();
    EXPECT_EQ(greenNear(42, 32), 0);

    Box2dManager::setDrawShapes(true);
    Box2dManager::drawDebug();
    drawFrame();
    // Box2D's static colour (0.5, 0.9, 0.5): the outline on the box's edge
    // ten units from the centre, the inside a faint fill, the outside dark.
    EXPECT_GT(greenNear(42, 32), 90);
    EXPECT_GT(greenNear(32, 42), 90);
    EXPECT_GT(at(32, 32)[1], 10);
    EXPECT_LT(at(32, 32)[1], 40);
    EXPECT_EQ(at(50, 32)[1], 0);
    EXPECT_EQ(at(32, 50)[1], 0);
}

TEST_F(Box2dDebugRendererTest, CirclesTransformsAndSegmentsScaleToWorldUnits)
{
    Box2dDebugRenderer renderer;
    const float s = Box2dManager::PHYSICS_SCALE;
    renderer.DrawCircle(b2Vec2(0.0f, 0.0f), 15.0f * s, b2Color(0.0f, 1.0f, 0.0f));
    renderer.DrawSegment(b2Vec2(-20.0f * s, -25.0f * s), b2Vec2(20.0f * s, -25.0f * s), b2Color(0.0f, 1.0f, 0.0f));
    drawFrame();
    EXPECT_GT(greenNear(47, 32), 90);
    EXPECT_GT(greenNear(32, 17), 90);
    EXPECT_GT(greenNear(32, 7), 90);
    EXPECT_EQ(at(32, 32)[1], 0);

    // The axes of a transform are one Box2D unit long: 3.3 world units here.
    renderer.DrawTransform(b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
    drawFrame();
    EXPECT_GT(at(33, 32)[0] + at(33, 31)[0], 200); // red x axis
    EXPECT_EQ(at(40, 32)[0], 0);
}
