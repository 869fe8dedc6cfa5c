// The input manager: keys, cursor rules, stick shaping, pad buttons,
// throttling, pads coming and going, and the keyboard's emulated pad.
#include "input/InputManager.h"

#include "Korrin/Korrin.h"
#include "common/InputTestSupport.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/SceneManager.h"
#include "gamepad/GamePadHandler.h"
#include "input/EventSource.h"
#include "input/GamePadEmulator.h"
#include "platform/window/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRN;
using KRN::Test::keyEvent;
using KRN::Test::SignalRecorder;
using Lines = std::vector<std::string>;

namespace {

// Physical buttons of a pad with an unknown product id (the Xbox 360 table).
constexpr unsigned XboxCross = 16;
// Numbers as the device reports them. The table turns 16 into Joy::Cross (14), 5 into Joy::DpadUp
// (4) and 18 into Joy::Square (15), which are the numbers in the recorded lines.
constexpr unsigned XboxDpadUp = 5;
constexpr unsigned XboxSquare = 18;
constexpr uint32_t UnknownProduct = 654;

class InputManagerTest : public KRN::Test::InputTest {
protected:
    static InputManager& input() { return *Singleton<InputManager>::instance(); }
    // Goes through the event source, so that a key reaches the emulated pad the way a real one
    // does. endOfEvents() is not called, since key signals are sent at once.
    static void key(sf::Keyboard::Key code, bool pressed)
    {
        input().eventSource()->handleEvent(keyEvent(code, pressed), 600);
    }
    void plug(const std::string& pad) { pads->plug(pad, Recorded::pad(UnknownProduct, 20, 6)); }
    void axis(const std::string& pad, unsigned number, int32_t raw) { pads->value(pad, number, raw); }
    // Values arrive during one frame's event pump and are dispatched by the
    // next frame's input update.
    void deliver()
    {
        frame();
        frame();
    }
    // Looks the slot up by the device's id, since the place in the device list can change when
    // another pad is unplugged.
    unsigned slotOf(const std::string& pad) const
    {
        return Singleton<GamePadHandler>::instance()->slotOfDevice(pads->idOf(pad));
    }

    SignalRecorder signals;
};

// Records the slot's state while "gamepadUnplugged" is emitted.
struct UnplugWatch {
    std::vector<bool> connectedDuringEvent;
    // Set by the test before each unplug, because the event's payload is the manager and does not
    // tell which slot is leaving.
    unsigned slot = 0;
    void on(void* payload)
    {
        EXPECT_EQ(payload, Singleton<InputManager>::instance());
        connectedDuringEvent.push_back(Singleton<InputManager>::instance()->gamepadConnected(slot));
    }
};

} // namespace

TEST_F(InputManagerTest, ResetAllKeysReleasesEveryCodeWhetherHeldOrNot)
{
    InputManager::setKeyDown(Key::Z, true);
    InputManager::setKeyDown(Key::RBRACKET, true);
    input().resetAllKeys();
    // Codes 0 to 304 make 305 signals, though only two keys were held; 304 is RBRACKET, the last
    // code.
    EXPECT_EQ(signals.starting("KeyUp").size(), 305u);
    EXPECT_EQ(signals.starting("KeyReleased").size(), 305u);
    EXPECT_EQ(signals.starting("KeyUp").back(), "KeyUp 304 0 0 0");
    EXPECT_FALSE(InputManager::isKeyDown(Key::Z));
    EXPECT_FALSE(InputManager::isKeyDown(Key::RBRACKET));
}

TEST_F(InputManagerTest, CodesOutsideTheKeyTableAreNeverHeld)
{
    // These codes fall outside the table of held keys, so setting them must be ignored rather than
    // written, and reading must give false.
    for (Key::Code code : {Key::NONE, Key::ANY, Key::Code(-1)}) {
        InputManager::setKeyDown(code, true);
        EXPECT_FALSE(InputManager::isKeyDown(code)) << code;
    }
}

struct StickCase {
    V2f in, out;
};

class StickShaping : public ::testing::TestWithParam<StickCase> {};

TEST_P(StickShaping, RisesFromTheDeadZoneToFullAtEightyFivePercent)
{
    const V2f shaped = InputManager::lerpStick(GetParam().in);
    EXPECT_NEAR(shaped.x, GetParam().out.x, 1e-5f);
    EXPECT_NEAR(shaped.y, GetParam().out.y, 1e-5f);
}

// Worked per axis first: up to 0.2 gives 0, and from there to 0.85 the value rises in a line, so
// 0.525 gives (0.525 - 0.2) / 0.65 = 0.5. The sign is kept. Then a vector longer than 1 is scaled
// back to length 1: (0.9, 0.9) becomes (1, 1) and then (0.707, 0.707), and (0.525, 0.85) becomes
// (0.5, 1) and is divided by the square root of 1.25.
INSTANTIATE_TEST_SUITE_P(Figures, StickShaping,
                         ::testing::Values(StickCase{{0.1f, 0.15f}, {0, 0}}, StickCase{{0.2f, -0.2f}, {0, 0}},
                                           StickCase{{0.525f, 0}, {0.5f, 0}}, StickCase{{-0.525f, 0}, {-0.5f, 0}},
                                           StickCase{{0.85f, 0}, {1, 0}}, StickCase{{0, -1}, {0, -1}},
                                           StickCase{{0.9f, 0.9f}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
                                           StickCase{{0.525f, 0.85f},
                                                     {0.5f / std::sqrt(1.25f), 1 / std::sqrt(1.25f)}}));

TEST_F(InputManagerTest, LeftStickPushedUpReadsPositiveAndSmallDeflectionsReadZero)
{
    plug("pad");
    detect();
    ASSERT_TRUE(input().gamepadConnected(0));
    // The device counts down as positive, so its lowest raw value is fully up, and the sign is
    // turned over on the way to gamepadStickL().
    axis("pad", Joy::Ly, -32768); // fully up
    // One frame is enough for a stick, which is read as state; button signals need the next update
    // as well.
    frame();
    EXPECT_EQ(input().gamepadStickL(0), V2f(0, 1));
    EXPECT_EQ(input().gamepadStickR(0), V2f(0, 0));

    axis("pad", Joy::Lx, 5000); // about 0.15
    axis("pad", Joy::Ly, 3000); // about 0.09
    frame();
    EXPECT_EQ(input().gamepadStickL(0), V2f(0, 0));

    axis("pad", Joy::Rx, 32767);
    frame();
    EXPECT_NEAR(input().gamepadStickR(0).x, 1.0f, 1e-6f);
}

TEST_F(InputManagerTest, PadButtonsArriveAsLogicalButtonsOfTheirSlot)
{
    plug("first");
    plug("second");
    detect();
    ASSERT_EQ(slotOf("second"), 1u);
    press("second", XboxCross);
    press("second", XboxDpadUp);
    frame();
    EXPECT_TRUE(signals.starting("Pad").empty()) << "queued until the next update";
    frame();
    // A line holds the slot and then the logical button: 14 is Cross and 4 is DpadUp.
    EXPECT_EQ(signals.starting("Pad"), (Lines{"PadPressed 1 14", "PadPressed 1 4"}));
    EXPECT_TRUE(input().isGamepadButtonDown(1, Joy::Cross));
    EXPECT_FALSE(input().isGamepadButtonDown(0, Joy::Cross));
    EXPECT_EQ(input().gamepadDPad(1), V2f(0, 1));
    EXPECT_EQ(input().gamepadType(1), UnknownProduct);
    EXPECT_EQ(input().controllerType(1), Controller::GamePad);
    EXPECT_EQ(input().gamepadCount(), 2u);
    press("second", XboxCross, false);
    deliver();
    EXPECT_EQ(signals.starting("PadReleased"), (Lines{"PadReleased 1 14"}));
    EXPECT_FALSE(input().isGamepadButtonDown(1, Joy::Cross));
}

TEST_F(InputManagerTest, PadsKeepTheirSlotsWhileOthersAreUnpluggedAndReplugged)
{
    UnplugWatch watch;
    Event* unplugged = Singleton<EventManager>::instance()->getEvent(Symbolize("gamepadUnplugged"));
    unplugged->connectMethod<UnplugWatch, &UnplugWatch::on>(&watch);

    for (const char* pad : {"A", "B", "C", "D"})
        plug(pad);
    detect();
    ASSERT_EQ(slotOf("A"), 0u);
    ASSERT_EQ(slotOf("D"), 3u);

    // D and B go, in that order; the library closes the gaps in its device list.
    watch.slot = 3;
    pads->unplug("D");
    frame();
    watch.slot = 1;
    pads->unplug("B");
    frame();
    EXPECT_EQ(watch.connectedDuringEvent, (std::vector<bool>{true, true})) << "announced before the slot is freed";
    EXPECT_FALSE(input().gamepadConnected(1));
    EXPECT_FALSE(input().gamepadConnected(3));

    // The pads left read and report on their own slots.
    press("C", XboxSquare);
    deliver();
    EXPECT_EQ(signals.starting("PadPressed"), (Lines{"PadPressed 2 15"}));
    EXPECT_TRUE(input().isGamepadButtonDown(2, Joy::Square));
    EXPECT_FALSE(input().isGamepadButtonDown(0, Joy::Square));

    // Back in the other order: each takes the first free slot.
    plug("D");
    plug("B");
    detect();
    // D came first and took slot 1, the lowest free one, leaving 3 for B. A pad does not get its
    // former slot back, while A and C, which stayed plugged in, have not moved.
    EXPECT_EQ(slotOf("A"), 0u);
    EXPECT_EQ(slotOf("D"), 1u);
    EXPECT_EQ(slotOf("C"), 2u);
    EXPECT_EQ(slotOf("B"), 3u);
    signals.take();
    press("B", XboxCross);
    press("A", XboxCross);
    deliver();
    EXPECT_EQ(signals.starting("PadPressed"), (Lines{"PadPressed 3 14", "PadPressed 0 14"}));
    // watch is a local while the event belongs to the EventManager singleton, so the connection
    // must not outlive the test.
    unplugged->disconnect(&watch);
}

TEST_F(InputManagerTest, EightSlotsStayThroughAnyNumberOfUnplugCycles)
{
    for (int cycle = 0; cycle < 20; ++cycle) {
        const std::string pad = "pad" + std::to_string(cycle);
        plug(pad);
        detect();
        ASSERT_EQ(slotOf(pad), 0u) << "cycle " << cycle;
        pads->unplug(pad);
        frame();
    }
    // A new name each time makes each pad a new device. If a cycle registered a fresh slot instead
    // of reusing one, the count would have grown past 8.
    EXPECT_EQ(input().registeredGamepads(), 8u);
    EXPECT_EQ(Singleton<GamePadHandler>::instance()->registeredSlots(), 8u);
}

TEST_F(InputManagerTest, ThrottlingIgnoresPadButtonsForItsInterval)
{
    input().setThrottled(true);
    // Still inside the 0.2 s interval, and the press is dropped, not kept: after the next 0.05 s
    // only the new press is signalled.
    frame(0.15);
    input().setGamepadButton(0, Joy::Cross, true);
    EXPECT_TRUE(signals.take().empty());
    frame(0.05); // 0.2 s: the interval itself passes
    input().setGamepadButton(0, Joy::Cross, true);
    EXPECT_EQ(signals.take(), Lines{"PadPressed 0 14"});

    input().setThrottled(true); // restarts the timers
    // Slot 3 is held back too, so throttling is not limited to the pad used before; switching it
    // off lets the next press through at once.
    input().setGamepadButton(3, Joy::Circle, true);
    EXPECT_TRUE(signals.take().empty());
    input().setThrottled(false);
    input().setGamepadButton(3, Joy::Circle, true);
    EXPECT_EQ(signals.take(), Lines{"PadPressed 3 13"});
}

TEST_F(InputManagerTest, PadButtonsAreIgnoredWhileFrozen)
{
    Singleton<Korrin>::instance()->setFrozen(true);
    input().setGamepadButton(0, Joy::Start, true);
    EXPECT_TRUE(signals.take().empty());
    Singleton<Korrin>::instance()->setFrozen(false);
    // The press made while frozen was lost, so only this second one is recorded, with Start as
    // button 3.
    input().setGamepadButton(0, Joy::Start, true);
    EXPECT_EQ(signals.take(), Lines{"PadPressed 0 3"});
}

struct EmulatedKey {
    sf::Keyboard::Key key;
    Joy::Button button;
};

class KeyboardPad : public InputManagerTest, public ::testing::WithParamInterface<EmulatedKey> {};

TEST_P(KeyboardPad, KeysPressButtonsOfPadZero)
{
    key(GetParam().key, true);
    key(GetParam().key, false);
    const std::string button = std::to_string(GetParam().button);
    EXPECT_EQ(signals.starting("Pad"), (Lines{"PadPressed 0 " + button, "PadReleased 0 " + button}));
}

using K = sf::Keyboard;
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardPad,
    ::testing::Values(EmulatedKey{K::Escape, Joy::Start}, EmulatedKey{K::Backspace, Joy::Select},
                      EmulatedKey{K::Enter, Joy::Cross}, EmulatedKey{K::Space, Joy::Cross},
                      EmulatedKey{K::W, Joy::Square}, EmulatedKey{K::E, Joy::Triangle},
                      EmulatedKey{K::Up, Joy::DpadUp}, EmulatedKey{K::Right, Joy::DpadRight},
                      EmulatedKey{K::Down, Joy::DpadDown}, EmulatedKey{K::Left, Joy::DpadLeft},
                      EmulatedKey{K::A, Joy::L1}, EmulatedKey{K::LAlt, Joy::L1}, EmulatedKey{K::D, Joy::R1},
                      EmulatedKey{K::RAlt, Joy::R1}, EmulatedKey{K::LShift, Joy::L2},
                      EmulatedKey{K::RShift, Joy::R2}));

TEST_F(InputManagerTest, HeldKeyRepeatsItsEmulatedButtonAndOtherKeysPressNone)
{
    // Each repeat presses the emulated button again, unlike KeyDown, which is sent for the first
    // press only. The single release ends them all, and Q has no button, so it adds nothing.
    key(K::Space, true);
    key(K::Space, true); // auto-repeat
    key(K::Space, true);
    key(K::Space, false);
    key(K::Q, true);
    EXPECT_EQ(signals.starting("Pad"),
              (Lines{"PadPressed 0 14", "PadPressed 0 14", "PadPressed 0 14", "PadReleased 0 14"}));
}

TEST_F(InputManagerTest, KeysDoNotDriveThePadWhileTheEditorIsOn)
{
    key(K::Return, true); // held from before the editor came on
    EditMode::editor()->setActive(true);
    key(K::Space, true);
    key(K::Escape, true);
    // Space pressed nothing while the editor was on, so its release must not let go of Cross,
    // which Return still holds.
    key(K::Space, false);
    EXPECT_EQ(signals.starting("Pad"), Lines{"PadPressed 0 14"});
    EXPECT_EQ(signals.starting("KeyDown").size(), 3u); // the keys themselves still arrive
    // What a key pressed does not stay down.
    key(K::Return, false);
    EXPECT_EQ(signals.starting("Pad"), (Lines{"PadPressed 0 14", "PadReleased 0 14"}));
    // Escape pressed nothing: its release releases nothing.
    EditMode::editor()->setActive(false);
    key(K::Escape, false);
    EXPECT_EQ(signals.starting("Pad").size(), 2u);
}

// Losing focus releases every key; of the emulated buttons only those down
// are released, each once, however many of their keys were held.
TEST_F(InputManagerTest, LosingFocusReleasesOnlyTheEmulatedButtonsThatAreDownOnce)
{
    key(K::D, true);
    key(K::RAlt, true); // the same button, R1
    key(K::Space, true);
    EXPECT_EQ(signals.starting("Pad"), (Lines{"PadPressed 0 11", "PadPressed 0 11", "PadPressed 0 14"}));
    signals.take();
    input().eventSource()->handleEvent(KRN::Test::plainEvent(sf::Event::LostFocus), 600);
    EXPECT_EQ(signals.starting("KeyReleased").size(), 305u);
    // In key order: SPACE (32), then D (100) and RALT (300), the last of R1's keys.
    EXPECT_EQ(signals.starting("Pad"), (Lines{"PadReleased 0 14", "PadReleased 0 11"}));
}

TEST_F(InputManagerTest, OneOfTwoKeysOfAButtonLetGoKeepsItDown)
{
    key(K::A, true);
    key(K::LAlt, true); // both L1
    // L1 stays down until the last of its keys is up, so knowing that the button is down is not
    // enough: it matters which keys still hold it.
    key(K::A, false);
    EXPECT_EQ(signals.starting("PadReleased"), Lines{});
    key(K::LAlt, false);
    EXPECT_EQ(signals.starting("PadReleased"), Lines{"PadReleased 0 10"});
}

TEST_F(InputManagerTest, EmulatorReverseMapKeepsTheHighestKeyOfEachButton)
{
    const auto& buttons = Singleton<GamePadEmulator>::instance()->buttons();
    // Two keys can map to one button, and the one with the higher code ends up in the map: Enter
    // 13 and Space 32 give SPACE, A 97 and LAlt 297 give LALT, D 100 and RAlt 300 give RALT.
    EXPECT_EQ(buttons.at(Joy::Cross), Key::SPACE);
    EXPECT_EQ(buttons.at(Joy::L1), Key::LALT);
    EXPECT_EQ(buttons.at(Joy::R1), Key::RALT);
}

TEST_F(InputManagerTest, CursorHidesInFullscreenPlayAndShowsWhenPausedOutsideOrInTheEditor)
{
    RenderContext* context = Singleton<RenderContext>::instance();
    Korrin* app = Singleton<Korrin>::instance();
    input().levelLoaded(); // follows the editor's switch from now on
    ASSERT_TRUE(context->fullscreen());
    EXPECT_FALSE(input().cursorVisible());
    EXPECT_FALSE(input().cursorShown());

    app->setPaused(true);
    EXPECT_TRUE(input().cursorVisible());
    input().hideCursor(true);
    EXPECT_FALSE(input().cursorShown()) << "a hide request wins over pause";
    input().hideCursor(false);
    EXPECT_TRUE(input().cursorShown());
    app->setPaused(false);
    // The test applies the cursor rules itself after unpausing; the hide requests, mouse events
    // and editor switches in this test are checked without that call.
    input().updateCursor();
    EXPECT_FALSE(input().cursorShown());

    input().eventSource()->handleEvent(KRN::Test::plainEvent(sf::Event::MouseLeft), 600);
    EXPECT_TRUE(input().cursorShown()) << "outside the window the cursor always shows";
    // The request is remembered while the mouse is outside and takes effect once the mouse enters
    // the window again.
    input().hideCursor(true);
    EXPECT_TRUE(input().cursorShown());
    input().eventSource()->handleEvent(KRN::Test::plainEvent(sf::Event::MouseEntered), 600);
    EXPECT_FALSE(input().cursorShown());

    EditMode::editor()->setActive(true);
    EXPECT_TRUE(input().cursorShown()) << "the editor shows it";
    // The hide request is still in force here, so leaving the editor hides the cursor again.
    EditMode::editor()->setActive(false);
    EXPECT_FALSE(input().cursorShown());

    input().hideCursor(false);
    context->setFullscreen(false);
    input().updateCursor();
    EXPECT_TRUE(input().cursorShown()) << "windowed play shows it";
}

TEST_F(InputManagerTest, ALockedCursorReturnsToTheWindowCentreEveryFrame)
{
    const V2u size = Singleton<RenderContext>::instance()->windowSize();
    const V2i centre(int(size.x / 2), int(size.y / 2));
    input().lockCursor(true);
    EXPECT_TRUE(input().cursorLocked());
    EXPECT_EQ(input().mousePosition(), centre);
    // Moves the mouse away from the centre, so that the next frame has something to correct. The
    // correction is reported as a MouseMoved to the centre.
    input().updateMousePosition(V2i(3, 4), true);
    frame();
    EXPECT_EQ(input().mousePosition(), centre);
    EXPECT_EQ(signals.starting("MouseMoved").back(),
              "MouseMoved " + std::to_string(centre.x) + " " + std::to_string(centre.y));

    // cursorLocked() tells whether the lock is in effect, not whether it was asked for: the editor
    // and lost focus end it without lockCursor(false).
    EditMode::editor()->setActive(true);
    EXPECT_FALSE(input().cursorLocked()) << "not while the editor is on";
    EditMode::editor()->setActive(false);
    // The editor is off again by now, so that only the missing focus can account for the result.
    input().eventSource()->handleEvent(KRN::Test::plainEvent(sf::Event::LostFocus), 600);
    EXPECT_FALSE(input().cursorLocked()) << "not without focus";
}

TEST_F(InputManagerTest, TheCursorStaysWhileTheSceneUnloads)
{
    SceneManager* scenes = Singleton<SceneManager>::instance();
    scenes->setSceneState(SceneManager::SceneUnloading);
    // While the scene unloads the call is dropped without a signal and is not replayed later: the
    // single MouseMoved recorded below comes from the second call.
    input().setCursorPosition(V2i(10, 20));
    EXPECT_EQ(input().mousePosition(), V2i(0, 0));
    EXPECT_TRUE(signals.starting("MouseMoved").empty());

    scenes->setSceneState(SceneManager::SceneRunning);
    input().setCursorPosition(V2i(10, 20));
    EXPECT_EQ(input().mousePosition(), V2i(10, 20));
    EXPECT_EQ(signals.starting("MouseMoved"), Lines{"MouseMoved 10 20"});
    scenes->setSceneState(SceneManager::SceneLoading);
}

TEST_F(InputManagerTest, AccelerometerValuesAreKeptPerAxisAndPadAxesCannotBeSet)
{
    input().setAccelerometer(0, 0.25f);
    input().setAccelerometer(2, -1.0f);
    // Axes run from 0 to 2. A write to 3 is ignored and a read of it gives 0.
    input().setAccelerometer(3, 9.0f); // no such axis
    EXPECT_EQ(input().accelerometer(0), 0.25f);
    EXPECT_EQ(input().accelerometer(1), 0.0f);
    EXPECT_EQ(input().accelerometer(2), -1.0f);
    EXPECT_EQ(input().accelerometer(3), 0.0f);

    plug("pad");
    detect();
    axis("pad", 0, 32767);
    deliver();
    ASSERT_FLOAT_EQ(input().gamepadAxis(0, Joy::Lx), 1.0f);
    // The pad's own reading of 1.0 must survive this call: the axes of a plugged-in pad come from
    // the device.
    input().setGamepadAxis(0, Joy::Lx, -1.0f);
    EXPECT_FLOAT_EQ(input().gamepadAxis(0, Joy::Lx), 1.0f);
}
