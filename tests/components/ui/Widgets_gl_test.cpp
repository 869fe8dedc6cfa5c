// The progress circle's notches and the knob's pointer with the global
// resources, drawn through "camera1" (world (0, 0) at pixel (32, 32), one
// unit per pixel) and read back.
#include "components/rendering/RenderingTest.h"

#include "actions/ActionManager.h"
#include "common/FakeGamepadBackend.h"
#include "components/flow/Knob.h"
#include "components/ui/ProgressCircle.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/tasks/TaskManager.h"
#include "gamepad/GamePadHandler.h"
#include "gamepad/Gamepad.h"
#include "graphics/TextureManager.h"
#include "input/GamePadEmulator.h"
#include "input/InputManager.h"

#include <string>

using namespace KRN;
using KRN::Test::Pixel;
using KRN::Test::RenderingGL;

namespace {

const Pixel WidgetsRed{255, 0, 0, 255};
const Pixel WidgetsGreen{0, 255, 0, 255};
const Pixel WidgetsWhite{255, 255, 255, 255};
const Pixel WidgetsBlack{0, 0, 0, 255};

class WidgetsGL : public RenderingGL {};

// Four notches of radius 10: the top one spans x -7.1..7.1 and y 7.1..21.2,
// the right one the same turned; the ring's middle stays empty.
TEST_F(WidgetsGL, LitNotchesShowFrameZeroAndUnlitOnesFrameOne)
{
    // This image stands for a texture without frames. It goes into the shared texture manager
    // under a name of its own and is unloaded at the end of the test.
    Texture::Def def;
    def.filename = FixedSymbolize(KRN::Test::graphicsFixture("allkey_4x4.png").c_str());
    def.cols = 1;
    def.rows = 1;
    def.useKeyColor = true;
    ASSERT_NE(Singleton<TextureManager>::instance()->load(FixedSymbolize("noFrames"), &def), nullptr);

    struct Case {
        const char* attributes;
        Pixel top, right, bottom;
    };
    // A count of 9 exceeds the four notches and lights them all; 0 lights none. With grid2x2, red
    // marks frame 0 and green frame 1.
    const Case cases[] = {
        {R"(texture="grid2x2" activeNotches="1")", WidgetsRed, WidgetsGreen, WidgetsGreen},
        {R"(texture="grid2x2" activeNotches="0")", WidgetsGreen, WidgetsGreen, WidgetsGreen},
        {R"(texture="grid2x2" activeNotches="9")", WidgetsRed, WidgetsRed, WidgetsRed},
        {R"(texture="white" activeNotches="1")", WidgetsWhite, WidgetsWhite, WidgetsWhite}, // one frame: for both
        {R"(texture="noFrames" activeNotches="1")", Pixel{255, 0, 255, 255}, Pixel{255, 0, 255, 255},
         Pixel{255, 0, 255, 255}}, // no frames: the whole image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml =
            std::string(R"(<node name="ring" layer="main"><ProgressCircle notches="4" size="10 99" )") +
            c.attributes + "/></node>";
        Node* node = load(xml.c_str());
        ASSERT_NE(node, nullptr);
        frame();
        // The samples sit 14 units from the middle, halfway between the notch's edges at 7.1 and
        // 21.2: 32 + 14 = 46 and 32 - 14 = 18.
        EXPECT_EQ(at(32, 46), c.top);
        EXPECT_EQ(at(46, 32), c.right);
        EXPECT_EQ(at(32, 18), c.bottom);
        EXPECT_EQ(at(32, 32), WidgetsBlack);
        // Pixel 56 is 24 units up, beyond the notch's outer edge at 21.2.
        EXPECT_EQ(at(32, 56), WidgetsBlack) << "the size's y plays no part";
        NodeManager::destroy(node, false);
    }
    Singleton<TextureManager>::instance()->unload(FixedSymbolize("noFrames"));
}

// A knob whose pointer is a white bar 3 x 24 after the opening; pad 0's
// stick pushed right through the input manager turns it to lie sideways.
TEST_F(WidgetsGL, TheKnobPointsTowardsTheOptionPadZerosStickChose)
{
    Singleton<ActionManager>::instance()->init();
    // The fake backend goes in before input->init(), so the gamepad code meets it from the start.
    FakeGamepadBackend* pads = FakeGamepadBackend::install();
    InputManager* input = Singleton<InputManager>::instance();
    input->init();
    input->checkGamepads();
    pads->plug("pad", Recorded::pad(616, 17, 4));
    // A newly plugged pad is noticed within DetectionInterval updates, so that many run before the
    // connection is checked.
    for (unsigned i = 0; i < GamePadHandler::DetectionInterval; ++i)
        input->update(1.0 / 60.0);
    ASSERT_TRUE(input->gamepadConnected(0));

    // The pointer is written at a tenth of its shown size: 0.3 x 2.4 becomes 3 x 24 once the menu
    // has opened. The loop below appends the options to the same menu, with ids 0 to 3.
    std::string xml = R"(<node name="k"><node name="menu" layer="main"><SpriteRenderer texture="white" size="30 30" blendColor="0 0 0 0"/>
        <node name="ring" layer="main"/>
        <node name="pointer" layer="main"><SpriteRenderer texture="white" size="0.3 2.4"/><Knob playerID="0" padding="0"/></node>)";
    for (int i = 0; i < 4; ++i)
        xml += "<node name=\"o" + std::to_string(i) + "\" layer=\"main\"><SpriteRenderer texture=\"white\" size=\"2 2\"/>"
               "<KnobOption id=\"" + std::to_string(i) + "\"/></node>";
    xml += "</node></node>";
    Node* root = load(xml.c_str());
    ASSERT_NE(root, nullptr);
    Knob* knob = root->getChildByPath("menu.pointer")->getComponent<Knob>();
    ASSERT_NE(knob, nullptr);
    // The event starts the opening, and the knob has to be unlocked before the stick is tried. The
    // clock, the actions and the tasks are each moved on by hand, as no main loop runs here.
    Singleton<EventManager>::instance()->emitNodeEvent(knob->owner(), "fadeIn", nullptr);
    GameClock* clock = the<GameClock>();
    clock->setCurrentTime(1.5);
    Singleton<ActionManager>::instance()->advance(1.5f, 1.5f);
    Singleton<TaskManager>::instance()->update();
    ASSERT_FALSE(knob->locked());
    frame();
    // The bar reaches 12 from the middle lengthwise and 1.5 sideways, so 8 units up is on it and 8
    // to the right is not. After the quarter turn the two samples swap.
    EXPECT_EQ(at(32, 40), WidgetsWhite) << "upright";
    EXPECT_EQ(at(40, 32), WidgetsBlack);

    pads->value("pad", Joy::Lx, 32767);
    input->update(0.0);
    input->update(0.0);
    // Confirms that the stick has come through before the knob is asked to react, so a failure on
    // the input side shows here.
    ASSERT_GT(input->gamepadStickL(0).x, 0.5f);
    clock->setDt(0.1);
    // Three steps of 0.1 give the pointer 0.3 seconds to turn.
    for (int i = 0; i < 3; ++i)
        knob->update(UpdateStage::FrameAnimate);
    EXPECT_EQ(knob->activeNotch(), 1);
    frame();
    EXPECT_EQ(at(40, 32), WidgetsWhite) << "towards option 1 on the right";
    EXPECT_EQ(at(32, 40), WidgetsBlack);

    // The clock and the managers are shared with other tests, so time goes back to zero and
    // running actions are ended. The backend is detached after the gamepad shutdown, and the input
    // singletons go last.
    clock->setDt(0.0);
    clock->setCurrentTime(0.0);
    Singleton<ActionManager>::instance()->killAll();
    input->shutdown();
    Gamepad_shutdown();
    Gamepad_setBackend(nullptr);
    Singleton<InputManager>::destroyInstance();
    Singleton<GamePadEmulator>::destroyInstance();
    Singleton<GamePadHandler>::destroyInstance();
    Singleton<EventManager>::instance()->clear();
}

} // namespace
