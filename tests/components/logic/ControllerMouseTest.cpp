// The pad and mouse value components: pad buttons and axes read live from
// the input manager, and the mouse aim from a node through "camera1".
#include "components/logic/ControllerInfo.h"
#include "components/logic/MouseDirection.h"

#include "common/ComponentSupport.h"
#include "common/InputTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/GameClock.h"
#include "base/Initializer.h"
#include "core/Property.h"
#include "core/SceneManager.h"
#include "components/rendering/RenderingTest.h"
#include "input/InputManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Builds a node tree straight from inline XML, created under the symbol "level". The parsed
// element is a local and is gone on return, so the tests keep only the returned node and the
// components they look up on it.
Node* loadValueNode(const char* xml)
{
    XmlElement element(xml);
    return NodeManager::createFromXml(element.get(), FixedSymbolize("level"));
}

// ---- ControllerInfo

class ControllerInfoTest : public InputTest {
protected:
    // The component system has to run before the scene state is set to running, and the pad is
    // plugged before detect() so that it is found. TearDown undoes this backwards: the scene
    // leaves the running state before the components are released, and the input base goes last.
    void SetUp() override
    {
        InputTest::SetUp();
        startComponents(16);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        pads->plug("pad", Recorded::pad(654, 20, 6));
        detect();
    }
    void TearDown() override
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        releaseComponents();
        InputTest::TearDown();
    }
    static InputManager& input() { return *Singleton<InputManager>::instance(); }
    // Reads through the property table by name, so n = 7 asks for "button07". The value starts as
    // true: a getter that wrote nothing would show up as a held button where a released one is
    // expected.
    static bool readButton(Component* c, unsigned n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "button%02u", n);
        bool value = true;
        c->getProperty(name)->getValue(c, &value);
        return value;
    }
    // Same path as readButton, for "axis00" and up. The start value -99 lies far outside what the
    // tests expect of an axis, so a getter that leaves it untouched cannot pass as a centred
    // stick.
    static float readAxis(Component* c, unsigned n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "axis%02u", n);
        float value = -99.0f;
        c->getProperty(name)->getValue(c, &value);
        return value;
    }
};

TEST_F(ControllerInfoTest, ButtonsAndAxesAreTheInputLayersRawValuesOfTheSlot)
{
    Node* n = loadValueNode(R"(<node><ControllerInfo/></node>)");
    ControllerInfo* info = n->getComponent<ControllerInfo>();
    ASSERT_NE(info, nullptr);
    // Holds down all twenty physical buttons. How they map to logical buttons is left to the input
    // layer, which is why the loop below compares with the input manager instead of a fixed list.
    for (unsigned physical = 0; physical < 20; ++physical)
        press("pad", physical);
    pads->value("pad", 0, 32767);
    pads->value("pad", 1, 3277); // inside the sticks' dead zone: raw values keep it
    frame();
    frame();
    unsigned held = 0;
    for (unsigned b = 0; b < ControllerInfo::ButtonCount; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(readButton(info, b), input().isGamepadButtonDown(0, Joy::Button(b)));
        held += readButton(info, b) ? 1 : 0;
    }
    // Keeps the comparison above from passing on nothing: if no press had arrived, both sides
    // would be false for all buttons and still agree.
    EXPECT_GT(held, 5u);
    // These three slots must read as released even though every physical button is held.
    for (unsigned b : {17u, 18u, 19u})
        EXPECT_FALSE(readButton(info, b)) << b;
    for (unsigned a = 0; a < ControllerInfo::AxisCount; ++a)
        EXPECT_EQ(readAxis(info, a), input().gamepadAxis(0, Joy::Axis(a))) << a;
    // The raw range ends at 32767, so a full deflection reads 1.0. The second axis was set to
    // 3277, and 3277 / 32767 is about 0.1, which a dead zone would have cut to 0; hence the bounds
    // 0.05 and 0.15.
    EXPECT_FLOAT_EQ(readAxis(info, Joy::Lx), 1.0f);
    EXPECT_GT(readAxis(info, Joy::Ly), 0.05f);
    EXPECT_LT(readAxis(info, Joy::Ly), 0.15f);

    // Live: a release shows at once, nothing is cached.
    press("pad", 16, false);
    frame();
    frame();
    EXPECT_EQ(info->button(Joy::Cross), input().isGamepadButtonDown(0, Joy::Cross));

    // Moves the component to slot 8, where no pad is plugged. An empty slot must read as released
    // buttons and centred axes, not as leftovers from slot 0.
    info->getProperty("id")->setString(info, "8");
    EXPECT_EQ(info->id, 8u);
    for (unsigned b = 0; b < ControllerInfo::ButtonCount; ++b)
        EXPECT_FALSE(readButton(info, b)) << b;
    for (unsigned a = 0; a < ControllerInfo::AxisCount; ++a)
        EXPECT_EQ(readAxis(info, a), 0.0f) << a;
}

TEST_F(ControllerInfoTest, TheIdIsSavedAndTheValuesAreReadOnly)
{
    const PropertyBase* id = ComponentManager::getComponentProperty(FixedSymbolize("ControllerInfo"), "id");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->saved());
    EXPECT_EQ(id->typeId(), PropertyType::U32);
    std::vector<PropertyBase*> properties;
    Singleton<PropertyManager>::instance()->getClassProperties(properties, "ControllerInfo");
    // One id, 20 buttons and 28 axes make 49. The buttons take indexes 1 to 20 and the axes 21 to
    // 48, so "axis27" is at 21 + 27 = 48. The size is asserted because the lines below index into
    // the list.
    ASSERT_EQ(properties.size(), 49u);
    EXPECT_STREQ(properties[1]->name().c_str(), "button00");
    EXPECT_STREQ(properties[20]->name().c_str(), "button19");
    EXPECT_STREQ(properties[21]->name().c_str(), "axis00");
    EXPECT_STREQ(properties[48]->name().c_str(), "axis27");
    // Starts at 1 to leave out the id, the one property here that can be written and saved.
    for (size_t i = 1; i < properties.size(); ++i) {
        EXPECT_TRUE(properties[i]->readOnly()) << i;
        EXPECT_EQ(properties[i]->typeId(), i <= 20 ? PropertyType::Bool : PropertyType::F32) << i;
    }
}

// ---- MouseDirection

// "camera1" shows 64 x 64 world units on a 64 x 64 window.
class MouseDirectionTest : public RenderingTest {
protected:
    // An absolute aim needs "camera1", so a failed camera load stops the test here. The clock is
    // unpaused explicitly because a paused clock freezes the aim.
    void SetUp() override
    {
        RenderingTest::SetUp();
        ASSERT_NE(loadCameras(), nullptr);
        Singleton<GameClock>::instance()->setPaused(false);
    }
    void TearDown() override
    {
        // The input manager is destroyed as well, so the mouse position and movement of one test
        // do not reach the next.
        RenderingTest::TearDown();
        Singleton<InputManager>::destroyInstance();
    }
    static InputManager& input() { return *Singleton<InputManager>::instance(); }
    // One frame in which the mouse moved by delta and ends at its position.
    static void mouseFrame(V2i delta)
    {
        // Passing true makes the step count as movement, while false just places the cursor. The
        // delta may already hold earlier movement, so the check compares the difference before and
        // after. Both stages are then run by hand, input first, so the components see the new
        // position.
        input().updateMousePosition(input().mousePosition(), false);
        const V2i before = input().mouseDelta();
        input().updateMousePosition(input().mousePosition() + delta, true);
        ASSERT_EQ(input().mouseDelta() - before, delta);
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
    }
    // The frame's movement starts from nothing, as each input update does.
    static void resetDelta()
    {
        // The position is copied out before the manager is destroyed, then put back into the new
        // one without counting as movement. The result is the same cursor with a zero delta.
        const V2i at = input().mousePosition();
        Singleton<InputManager>::destroyInstance();
        input().updateMousePosition(at, false);
    }
};

TEST_F(MouseDirectionTest, RelativeAimAddsTheMovementsUpToTheLimit)
{
    Node* n = loadValueNode(R"(<node position="5 -3"><MouseDirection relative="true" maxDistance="100"/>
        <MouseDirection name="free" relative="true" visible="true"/></node>)");
    MouseDirection* limited = n->getComponent<MouseDirection>();
    MouseDirection* free = n->getComponent<MouseDirection>(Symbolize("free"));
    resetDelta();
    mouseFrame(V2i(300, 400));
    EXPECT_EQ(limited->direction, V2f(60.0f, 80.0f));
    EXPECT_EQ(free->direction, V2f(300.0f, 400.0f));
    resetDelta();
    mouseFrame(V2i(300, 400));
    EXPECT_EQ(limited->direction, V2f(60.0f, 80.0f));
    EXPECT_EQ(free->direction, V2f(600.0f, 800.0f)) << "no limit: the aim grows";
}

TEST_F(MouseDirectionTest, AbsoluteAimOverTheNodeIsZeroAndTargetsTheNode)
{
    Node* parent = loadValueNode(R"(<node position="2 1"><node name="aim" position="3 -4">
        <MouseDirection maxDistance="10"/></node></node>)");
    // The child's world position is (2, 1) + (3, -4) = (5, -3), the point used throughout this
    // test.
    Node* n = parent->children()[0];
    MouseDirection* aim = n->getComponent<MouseDirection>();
    const Camera2D* camera = manager->defaultCam();
    const V2f screen = camera->worldToScreen(V2f(5.0f, -3.0f));
    // Mouse positions are whole pixels. If the node fell between two pixels, the cursor could not
    // sit exactly on it and the zero aim expected below would be unreachable.
    ASSERT_EQ(screen, V2f(std::round(screen.x), std::round(screen.y)));
    resetDelta();
    input().updateMousePosition(V2i(int(screen.x), int(screen.y)), false);
    mouseFrame(V2i(0, 0));
    EXPECT_EQ(aim->direction, V2f(0.0f, 0.0f));
    EXPECT_NEAR(aim->targetPosition().x, 5.0f, 1e-4f);
    EXPECT_NEAR(aim->targetPosition().y, -3.0f, 1e-4f);
    EXPECT_EQ(aim->targetPositionUI(), camera->worldToPixelExact(V2f(5.0f, -3.0f)));

    // 30 pixels to the right, 40 down: cut to 10 pixels long, the same way.
    resetDelta();
    input().updateMousePosition(V2i(int(screen.x) + 30, int(screen.y) - 40), false);
    mouseFrame(V2i(0, 0));
    // The offset (30, -40) is 50 long and the limit is 10, so it is scaled by 0.2 to (6, -8). The
    // target below is worked out from this shortened aim, not from the cursor.
    EXPECT_NEAR(aim->direction.x, 6.0f, 1e-4f);
    EXPECT_NEAR(aim->direction.y, -8.0f, 1e-4f);
    const V2f target = camera->screenToWorld(screen + aim->direction);
    EXPECT_NEAR(aim->targetPosition().x, target.x, 1e-4f);
    EXPECT_NEAR(aim->targetPosition().y, target.y, 1e-4f);
}

// While paused, neither mode touches the direction, so values written through the property survive
// a mouse movement. After the pause the relative aim goes on from the written value: (1, 1) + (20,
// 30) = (21, 31). The absolute aim is computed anew from the cursor and replaces what was written.
TEST_F(MouseDirectionTest, PauseFreezesTheAimAndAWrittenDirectionStays)
{
    Node* n = loadValueNode(R"(<node><MouseDirection name="abs"/><MouseDirection name="rel" relative="true"/></node>)");
    MouseDirection* absolute = n->getComponent<MouseDirection>(Symbolize("abs"));
    MouseDirection* relative = n->getComponent<MouseDirection>(Symbolize("rel"));
    Singleton<GameClock>::instance()->setPaused(true);
    absolute->getProperty("direction")->setString(absolute, "7 -2");
    relative->getProperty("direction")->setString(relative, "1 1");
    resetDelta();
    mouseFrame(V2i(20, 30));
    EXPECT_EQ(absolute->direction, V2f(7.0f, -2.0f));
    EXPECT_EQ(relative->direction, V2f(1.0f, 1.0f));
    Singleton<GameClock>::instance()->setPaused(false);
    resetDelta();
    mouseFrame(V2i(20, 30));
    EXPECT_EQ(relative->direction, V2f(21.0f, 31.0f));
    EXPECT_NE(absolute->direction, V2f(7.0f, -2.0f));
}

TEST_F(MouseDirectionTest, WithoutCamera1TheAbsoluteAimIsKeptAndTargetsReadTheNode)
{
    Node* n = loadValueNode(R"(<node position="4 2"><MouseDirection visible="true"/></node>)");
    MouseDirection* aim = n->getComponent<MouseDirection>();
    aim->direction = V2f(3.0f, 4.0f);
    manager->unloadCameras();
    ASSERT_EQ(manager->defaultCam(), nullptr);
    resetDelta();
    mouseFrame(V2i(50, 50));
    EXPECT_EQ(aim->direction, V2f(3.0f, 4.0f));
    // With no camera to convert through, both targets give the node's position unconverted. The
    // kept direction (3, 4) is not added, or this would read (7, 6).
    EXPECT_EQ(aim->targetPosition(), V2f(4.0f, 2.0f));
    EXPECT_EQ(aim->targetPositionUI(), V2f(4.0f, 2.0f));
}

TEST_F(MouseDirectionTest, TheAimIsNotSavedButItsSettingsAre)
{
    std::vector<PropertyBase*> saved;
    ComponentManager::getComponentDefProperties(saved, FixedSymbolize("MouseDirection"));
    std::vector<std::string> names;
    // The list also holds properties of other classes, so it is filtered by class name. Unsaved
    // ones are marked in the text, which lets one comparison check the names, their order and
    // their saved flags.
    for (const PropertyBase* p : saved)
        if (p->className() == FixedSymbolize("MouseDirection::Def"))
            names.push_back(std::string(p->name().c_str()) + (p->saved() ? "" : " (unsaved)"));
    EXPECT_EQ(names, (std::vector<std::string>{"relative", "visible", "maxDistance", "direction (unsaved)"}));
    // 2080 is 2048 + 32, a mask with two stage bits set.
    EXPECT_EQ(MouseDirection::UpdateStages, 2080u);
}

} // namespace
