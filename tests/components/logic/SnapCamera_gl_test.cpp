// The camera snap read back from the screen: camera1 sees 64 x 64 world
// units, one per pixel, and tracks a node at the origin. While a body is
// inside the trigger area of a "left" snap at x 10, nothing right of x 10
// is drawn; the first body to leave releases the camera.
#include "graphics/DrawingGLTest.h"

#include "Korrin/Korrin.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/SnapCamera.h"
#include "components/logic/Trigger.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <string>

using namespace KRN;
using KRN::Test::DrawingGL;

namespace {

class SnapCameraGL : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
        Enum::getOrCreate("CollisionCategory", 71)->add("environment", 2).add("dynamic", 32);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        Box2dManager::init();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    void TearDown() override
    {
        NodeManager::deleteAll();
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        DrawingGL::TearDown();
    }

    static Node* load(const std::string& xml) { return KRN::Test::createNode(xml.c_str()); }

    // A 2 x 2 body far away.
    static Node* body(const char* name)
    {
        return load(std::string("<node name=\"") + name +
                    R"(" position="100 100"><Box2dBody allowSleep="false"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                    R"(<Box2dFixture collisionCategory="dynamic" collisionMask="environment"/></node>)");
    }
    static void moveTo(Node* node, V2f p)
    {
        node->setPosition(p);
        node->getComponent<Box2dBody>()->setPosition(p);
    }
    static void tick()
    {
        Box2dManager::update(float(Korrin::TICK_DURATION));
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    }

    // The cameras track, then the frame is drawn.
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager->predraw();
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        drawFrame();
    }

    // Whether any pixel is mostly of the channel (0 red, 1 green, 2 blue).
    static bool anyOf(int channel)
    {
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y) {
                const auto p = at(x, y);
                if (p[size_t(channel)] > 128 && p[size_t((channel + 1) % 3)] < 64 && p[size_t((channel + 2) % 3)] < 64)
                    return true;
            }
        return false;
    }

    Camera2D* camera = nullptr;
};

TEST_F(SnapCameraGL, NothingRightOfThePivotIsDrawnWhileABodyIsInside)
{
    load(R"(<node name="focus"><CameraTracker zoomRange="0 0"/></node>)");
    Node* wall = load(R"(<node name="wall" position="10 0"><Box2dBody bodyType="static"/>)"
                      R"(<Path points="-2 -20, 2 -20, 2 20, -2 20"/>)"
                      R"(<Box2dFixture collisionCategory="environment" collisionMask="dynamic"/>)"
                      R"(<Trigger/><SnapCamera/></node>)");
    // Blue just right of the pivot and further right, green left of it.
    load(R"(<node name="edge" position="11 -20" layer="main"><SpriteRenderer texture="white" size="1 4" blendColor="0 0 1 1"/></node>)");
    load(R"(<node name="far" position="20 10" layer="main"><SpriteRenderer texture="white" size="4 4" blendColor="0 0 1 1"/></node>)");
    load(R"(<node name="near" position="-5 10" layer="main"><SpriteRenderer texture="white" size="4 4" blendColor="0 1 0 1"/></node>)");
    Node* a = body("a");
    Node* b = body("b");
    auto* trigger = wall->getComponent<Trigger>();

    frame();
    EXPECT_TRUE(anyOf(2));
    EXPECT_TRUE(anyOf(1));

    struct Step {
        const char* what;
        Node* body;
        V2f to;
        bool inside; // the camera is held left of the pivot
    };
    const Step steps[] = {
        {"a comes in", a, V2f(10.0f, 5.0f), true},
        {"b comes in too", b, V2f(10.0f, -5.0f), true},
        {"a leaves first: released with b inside", a, V2f(100.0f, 100.0f), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        moveTo(s.body, s.to);
        tick();
        frame();
        EXPECT_TRUE(trigger->hasIntruders());
        EXPECT_EQ(anyOf(2), !s.inside) << "blue lies right of the pivot";
        EXPECT_TRUE(anyOf(1));
        if (s.inside) {
            EXPECT_LE(camera->bounds().max.x, 10.0f + 1e-3f);
        } else {
            EXPECT_NEAR(camera->position().x, 0.0f, 1e-3f);
        }
    }
}

} // namespace
