// The mouse picker's line under Xvfb, read back from the screen: camera1
// sees 64 x 64 world units, one per pixel, world (0, 0) at (32, 32).
#include "graphics/DrawingGLTest.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/MousePicker.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "platform/window/InputEvents.h"

using namespace KRN;
using KRN::Test::DrawingGL;

namespace {

// Loads a camera and an empty physics world, then drives the picker through input events and
// judges it by rendered pixels. A mouse press followed by a logic tick yields a joint, and the
// draw stage then shows it as a line. The tests share the static world and scene state, so
// TearDown puts both back.
class MousePickerGL : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        ASSERT_NE(loadCameras(), nullptr);
        Enum::getOrCreate("CollisionCategory", 71)->add("dynamic", 32);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        Box2dManager::init();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    void TearDown() override
    {
        // Nodes go first, while the world holding their bodies still exists.
        NodeManager::deleteAll();
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        DrawingGL::TearDown();
    }

    static Node* load(const char* xml)
    {
        return KRN::Test::createNode(xml);
    }

    // The brightest grey around (x, y).
    static int greyNear(int x, int y) { return brightestNear(x, y, 0); }

    // Runs neither logic nor physics, so a held body stays where it was between frames.
    void frame()
    {
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        drawFrame();
    }
};

} // namespace

TEST_F(MousePickerGL, TheLineShowsOnlyWhileABodyIsHeld)
{
    load(R"(<node name="crate" position="10 10"><Box2dBody/><Path points="-2 -2, 2 -2, 2 2, -2 2"/>
        <Box2dFixture collisionCategory="dynamic"/></node>)");
    MousePicker* picker = load(R"(<node name="hand"><MousePicker/></node>)")->getComponent<MousePicker>();
    ASSERT_NE(picker, nullptr);
    // Screen pixels through camera1: (42, 42) is world (10, 10).
    InputEvents::OnMouseMoved.emit(42, 42);
    EXPECT_NEAR(picker->cursor().x, 10.0f, 1.0f);
    EXPECT_NEAR(picker->cursor().y, 10.0f, 1.0f);
    InputEvents::OnMouseDown.emit(42, 42, Mouse::Left);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ASSERT_NE(picker->mouseJoint(), nullptr);
    InputEvents::OnMouseMoved.emit(22, 22); // the line runs from (-10, -10) to (10, 10)

    frame();
    // Pixel (32, 32) is world (0, 0), the midpoint of the line.
    EXPECT_GT(greyNear(32, 32), 40) << "faint white through the middle";
    EXPECT_LT(greyNear(32, 32), 120);
    // World x is 0 here and y is 20 units off, about 14 units from the diagonal.
    EXPECT_EQ(greyNear(32, 52), 0) << "nothing off the line";

    // No logic tick follows, so the release alone must end the line.
    InputEvents::OnMouseUp.emit(0, 0, Mouse::Left);
    frame();
    EXPECT_EQ(greyNear(32, 32), 0) << "gone once released";
}
