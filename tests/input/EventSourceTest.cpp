// The window event pump: SFML events in, input signals and input state out.
#include "input/EventSource.h"

#include "common/InputTestSupport.h"
#include "Korrin/Korrin.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "platform/window/RenderContext.h"
#include "platform/window/RenderWindow.h"
#include "platform/os/System.h"
#include "platform/linux/QuitRequest.h"

#include <gtest/gtest.h>

using namespace KRN;
using KRN::Test::keyEvent;
using KRN::Test::mouseButtonEvent;
using KRN::Test::plainEvent;
using KRN::Test::SignalRecorder;
using KRN::Test::wheelEvent;
using Lines = std::vector<std::string>;

namespace {

// Window height given to handleEvent(). SFML counts y from the top and the engine from the bottom,
// so an event at y = 100 is reported as 600 - 100 = 500.
constexpr unsigned Height = 600;

// Tests the event source of the InputManager singleton on a clock that stands still unless a test
// moves it, which makes double-click timing exact.
class EventSourceTest : public KRN::Test::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        now = 100.0;
        System::setTimeSource(&EventSourceTest::clock);
    }

    void TearDown() override
    {
        System::setTimeSource(nullptr);
        InputTest::TearDown();
    }

    // Treats one event as a whole frame's worth. endOfEvents() is needed because wheel events are
    // held back until it is known whether the other axis follows; tests about several events in
    // one batch call handleEvent() themselves.
    void send(const sf::Event& event)
    {
        source().handleEvent(event, Height);
        source().endOfEvents();
    }

    static Internal::EventSource& source() { return *Singleton<InputManager>::instance()->eventSource(); }
    static InputManager& input() { return *Singleton<InputManager>::instance(); }
    static double clock() { return now; }

    // Static because setTimeSource() is given a plain function, which has no fixture to read from.
    // SetUp() resets it, as it keeps its value between tests.
    static inline double now = 0;
    // take() returns the recorded lines and clears them, while starting() picks lines by prefix
    // and leaves the record as it is.
    SignalRecorder signals;
};

struct KeyCase {
    sf::Keyboard::Key sfml;
    int engine;
};

class KeyTable : public EventSourceTest, public ::testing::WithParamInterface<KeyCase> {};

} // namespace

TEST_P(KeyTable, MapsSfmlKeysToEngineKeys)
{
    EXPECT_EQ(Internal::EventSource::engineKey(GetParam().sfml), GetParam().engine)
        << "SFML key " << int(GetParam().sfml);
}

using K = sf::Keyboard;
// An engine code of 0 stands for a key without a mapping. Letters and digits use their ASCII
// codes, and several keys may share one code: Add and Equal both give 43, and either System key
// gives the code of the Control key on its side. The KeyCount row checks a value past the last
// real key.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, KeyTable,
    ::testing::Values(KeyCase{K::A, 97}, KeyCase{K::M, 109}, KeyCase{K::Z, 122}, KeyCase{K::Num0, 48},
                      KeyCase{K::Num9, 57}, KeyCase{K::F1, 282}, KeyCase{K::F12, 293}, KeyCase{K::F13, 0},
                      KeyCase{K::F15, 0}, KeyCase{K::Backspace, 8}, KeyCase{K::Tab, 9}, KeyCase{K::Enter, 13},
                      KeyCase{K::Insert, 277}, KeyCase{K::Escape, 27}, KeyCase{K::Space, 32}, KeyCase{K::Add, 43},
                      KeyCase{K::Equal, 43}, KeyCase{K::Comma, 44}, KeyCase{K::Subtract, 45},
                      KeyCase{K::Hyphen, 45}, KeyCase{K::Period, 46}, KeyCase{K::Delete, 127}, KeyCase{K::Up, 273},
                      KeyCase{K::Numpad1, 273}, KeyCase{K::Down, 274}, KeyCase{K::Numpad7, 274},
                      KeyCase{K::Right, 275}, KeyCase{K::Numpad5, 275}, KeyCase{K::Left, 276},
                      KeyCase{K::Numpad3, 276}, KeyCase{K::Home, 278}, KeyCase{K::End, 279},
                      KeyCase{K::PageUp, 280}, KeyCase{K::PageDown, 281}, KeyCase{K::LAlt, 297},
                      KeyCase{K::LControl, 298}, KeyCase{K::LSystem, 298}, KeyCase{K::LShift, 299},
                      KeyCase{K::RAlt, 300}, KeyCase{K::RControl, 301}, KeyCase{K::RSystem, 301},
                      KeyCase{K::RShift, 302}, KeyCase{K::LBracket, 303}, KeyCase{K::RBracket, 304},
                      KeyCase{K::Menu, 0}, KeyCase{K::Semicolon, 0}, KeyCase{K::Quote, 0}, KeyCase{K::Slash, 0},
                      KeyCase{K::Backslash, 0}, KeyCase{K::Tilde, 0}, KeyCase{K::Multiply, 0},
                      KeyCase{K::Divide, 0}, KeyCase{K::Numpad0, 0}, KeyCase{K::Numpad8, 0}, KeyCase{K::Pause, 0},
                      KeyCase{K::Unknown, 0}, KeyCase{K::KeyCount, 0}));

TEST_F(EventSourceTest, FirstPressGivesKeyDownAndEveryRepeatOnlyKeyPressed)
{
    send(keyEvent(K::A, true));
    send(keyEvent(K::A, true)); // auto-repeat
    send(keyEvent(K::A, true));
    EXPECT_TRUE(InputManager::isKeyDown(Key::A));
    send(keyEvent(K::A, false));
    EXPECT_FALSE(InputManager::isKeyDown(Key::A));
    // A key released while up still says so, without OnKeyUp.
    send(keyEvent(K::A, false));
    // A line holds the key code, then the Alt, Control and Shift flags. The first press gives two
    // lines, each repeat one, and the first release two; the second release finds the key up and
    // gives only KeyReleased.
    EXPECT_EQ(signals.starting("Key"), (Lines{"KeyDown 97 0 0 0", "KeyPressed 97 0 0 0", "KeyPressed 97 0 0 0",
                                     "KeyPressed 97 0 0 0", "KeyUp 97 0 0 0", "KeyReleased 97 0 0 0",
                                     "KeyReleased 97 0 0 0"}));
}

TEST_F(EventSourceTest, ModifierKeysCarryTheirOwnFlagAndSystemActsAsControl)
{
    // The event itself carries no modifier flags, yet Shift is reported as set: the flag is
    // derived from the key being pressed.
    send(keyEvent(K::LShift, true, false, false, false));
    send(keyEvent(K::RAlt, true));
    send(keyEvent(K::LSystem, true));
    send(keyEvent(K::C, true, false, false, false, true)); // Super+C: a Control shortcut
    send(keyEvent(K::X, true, true, true, true));
    EXPECT_EQ(signals.starting("KeyDown"), (Lines{"KeyDown 299 0 0 1", "KeyDown 300 1 0 0", "KeyDown 298 0 1 0",
                                                  "KeyDown 99 0 1 0", "KeyDown 120 1 1 1"}));
}

TEST_F(EventSourceTest, UnknownKeyPressesAreIgnoredAndUnmappedKeysArriveAsZero)
{
    send(keyEvent(K::Unknown, true));
    EXPECT_TRUE(signals.take().empty());
    send(keyEvent(K::Quote, true));
    EXPECT_EQ(signals.take(), (Lines{"KeyDown 0 0 0 0", "KeyPressed 0 0 0 0"}));
    // A is SFML's key 0, and an ordinary key.
    send(keyEvent(K::A, true));
    EXPECT_EQ(signals.starting("Key"), (Lines{"KeyDown 97 0 0 0", "KeyPressed 97 0 0 0"}));
    // Quote is still held. Keys without a mapping share code 0, so they share one held state too.
    EXPECT_TRUE(InputManager::isKeyDown(Key::Code(0)));
}

TEST_F(EventSourceTest, LosingFocusReleasesEveryKeyThenSaysSo)
{
    send(keyEvent(K::D, true));
    signals.take();
    send(plainEvent(sf::Event::LostFocus));
    Lines lines;
    for (const std::string& line : signals.take())
        if (line.rfind("Pad", 0) != 0) // the keyboard's emulated pad lets go too
            lines.push_back(line);
    // Codes run from 0 to 304, so 2 * 305 + 1 = 611 lines are expected. Code k has its KeyUp at
    // index 2k and its KeyReleased at 2k + 1, which puts D, code 100, at index 200. A mismatch
    // must stop the test, because the checks below index into the vector.
    ASSERT_EQ(lines.size(), 2u * Key::Count + 1);
    EXPECT_EQ(lines[0], "KeyUp 0 0 0 0");
    EXPECT_EQ(lines[1], "KeyReleased 0 0 0 0");
    EXPECT_EQ(lines[2 * Key::D], "KeyUp 100 0 0 0");
    EXPECT_EQ(lines[2 * Key::Count - 1], "KeyReleased 304 0 0 0");
    EXPECT_EQ(lines.back(), "LostFocus");
    EXPECT_FALSE(InputManager::isKeyDown(Key::D));
    EXPECT_FALSE(Singleton<RenderContext>::instance()->hasFocus());

    send(plainEvent(sf::Event::GainedFocus));
    EXPECT_EQ(signals.take(), Lines{"GainedFocus"});
    EXPECT_TRUE(Singleton<RenderContext>::instance()->hasFocus());
}

TEST_F(EventSourceTest, MouseCoordinatesHaveTheirOriginAtTheBottomLeft)
{
    send(KRN::Test::mouseMoveEvent(10, 100));
    send(KRN::Test::mouseMoveEvent(15, 90));
    send(mouseButtonEvent(sf::Mouse::Right, 15, 90, true));
    EXPECT_TRUE(input().isMouseButtonDown(Mouse::Right));
    // A button event brings its own position: the mouse position moves to (16, 520) with no
    // MouseMoved signal.
    send(mouseButtonEvent(sf::Mouse::Right, 16, 80, false));
    EXPECT_FALSE(input().isMouseButtonDown(Mouse::Right));
    EXPECT_EQ(signals.take(), (Lines{"MouseMoved 10 500", "MouseMoved 15 510", "MouseDown 15 510 1",
                                     "MouseUp 16 520 1"}));
    EXPECT_EQ(input().mousePosition(), V2i(16, 520));
    // Movement adds up over the frame: from (0, 0) to (16, 520).
    EXPECT_EQ(input().mouseDelta(), V2i(16, 520));
    // The new frame clears the sum, which was made of (10, 500), (5, 10) and (1, 10).
    frame();
    EXPECT_EQ(input().mouseDelta(), V2i(0, 0));
}

TEST_F(EventSourceTest, ACursorHiddenUntilTheMouseMovesComesBackWithTheNextMove)
{
    Internal::RenderWindow& window = Singleton<RenderContext>::instance()->window();
    window.hideCursorUntilMoved(true);
    send(plainEvent(sf::Event::MouseLeft));
    EXPECT_TRUE(window.cursorHiddenUntilMoved());
    send(KRN::Test::mouseMoveEvent(10, 100));
    EXPECT_FALSE(window.cursorHiddenUntilMoved());

    window.hideCursorUntilMoved(true);
    window.hideCursorUntilMoved(false);
    EXPECT_FALSE(window.cursorHiddenUntilMoved()) << "given back at once";
    // A cursor the game hid stays hidden whatever the mouse does.
    window.setCursorVisible(false);
    // A request made while the cursor is already hidden is not taken up; otherwise the next mouse
    // move would show a cursor that the game wants hidden.
    window.hideCursorUntilMoved(true);
    EXPECT_FALSE(window.cursorHiddenUntilMoved());
    window.setCursorVisible(true);
}

struct ClickCase {
    const char* name;
    // Gap between the two presses; the release in between happens at the time of the first.
    double seconds;
    int dx, dy;
    sf::Mouse::Button second;
    bool doubleClick;
};

class DoubleClick : public EventSourceTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DoubleClick, NeedsTheSameButtonWithinHalfASecondAndThreePixels)
{
    const ClickCase& c = GetParam();
    send(mouseButtonEvent(sf::Mouse::Left, 200, 300, true));
    send(mouseButtonEvent(sf::Mouse::Left, 200, 300, false));
    now += c.seconds;
    send(mouseButtonEvent(c.second, 200 + c.dx, 300 + c.dy, true));
    const std::string second = signals.starting("Mouse").back();
    EXPECT_EQ(second.rfind(c.doubleClick ? "MouseDoubleDown " : "MouseDown ", 0), 0u) << second;
}

// Three pixels are allowed on each axis separately, as (3, 3) counts although it is over 4 pixels
// away, while four on one axis is too far. Half a second is already too late: 100.0 + 0.5 is exact
// in binary, so that case lands on the limit itself. Case names become part of test names and may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClick,
    ::testing::Values(ClickCase{"Quick", 0.4, 2, -2, sf::Mouse::Left, true},
                      ClickCase{"ThreePixelsAway", 0.1, 3, 3, sf::Mouse::Left, true},
                      ClickCase{"FourPixelsAcross", 0.1, 4, 0, sf::Mouse::Left, false},
                      ClickCase{"FourPixelsUp", 0.1, 0, -4, sf::Mouse::Left, false},
                      ClickCase{"HalfASecondLater", 0.5, 0, 0, sf::Mouse::Left, false},
                      ClickCase{"OtherButton", 0.1, 0, 0, sf::Mouse::Right, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(EventSourceTest, AThirdQuickClickIsADoubleClickAgain)
{
    for (int i = 0; i < 3; ++i) {
        send(mouseButtonEvent(sf::Mouse::Left, 50, 60, true));
        // A press that completed a double click still counts as the first of the next pair; were
        // it used up, the third would be a plain MouseDown.
        now += 0.2;
    }
    EXPECT_EQ(signals.starting("MouseD"),
              (Lines{"MouseDown 50 540 0", "MouseDoubleDown 50 540 0", "MouseDoubleDown 50 540 0"}));
}

TEST_F(EventSourceTest, WheelAxesOfOneScrollBecomeOneEventOfEightMillionANotch)
{
    // Vertical and horizontal together.
    source().handleEvent(wheelEvent(sf::Mouse::VerticalWheel, 1.5f), Height);
    // The other axis joins the scroll already waiting, and endOfEvents() sends it: 1.5 x 8,000,000
    // = 12,000,000 and -0.25 x 8,000,000 = -2,000,000. MouseWheelXY gives the horizontal part
    // first.
    source().handleEvent(wheelEvent(sf::Mouse::HorizontalWheel, -0.25f), Height);
    source().endOfEvents();
    EXPECT_EQ(signals.take(), (Lines{"MouseWheel 12000000", "MouseWheelXY -2000000 12000000"}));

    // Horizontal only: no vertical wheel signal.
    send(wheelEvent(sf::Mouse::HorizontalWheel, 2.0f));
    EXPECT_EQ(signals.take(), (Lines{"MouseWheelXY 16000000 0"}));

    // Two notches of one axis are two scrolls; other events keep their order.
    source().handleEvent(wheelEvent(sf::Mouse::VerticalWheel, -1.0f), Height);
    source().handleEvent(wheelEvent(sf::Mouse::VerticalWheel, -1.0f), Height);
    // The second notch on the same axis has sent off the first, and this event sends off the
    // second, so that MouseLeft arrives after both scrolls.
    source().handleEvent(plainEvent(sf::Event::MouseLeft), Height);
    source().endOfEvents();
    EXPECT_EQ(signals.take(), (Lines{"MouseWheel -8000000", "MouseWheelXY 0 -8000000", "MouseWheel -8000000",
                                     "MouseWheelXY 0 -8000000", "MouseLeft"}));

    // SFML's older vertical-only twin would count every notch twice.
    sf::Event old = plainEvent(sf::Event::MouseWheelMoved);
    old.mouseWheel.delta = 1;
    send(old);
    EXPECT_TRUE(signals.take().empty());
}

TEST_F(EventSourceTest, WheelDeltasAreTruncatedAndKeptInsideThirtyTwoBits)
{
    // 0.00000024 x 8,000,000 = 1.92, cut towards zero to 1, and likewise -1.92 to -1. 1e9 would
    // give 8e15 and is held at the limit of a 32-bit int instead.
    EXPECT_EQ(Internal::EventSource::wheelDelta(0.00000024f), 1);
    EXPECT_EQ(Internal::EventSource::wheelDelta(-0.00000024f), -1);
    EXPECT_EQ(Internal::EventSource::wheelDelta(1e9f), 2147483647);
    EXPECT_EQ(Internal::EventSource::wheelDelta(-1e9f), -2147483647 - 1);
}

TEST_F(EventSourceTest, WindowEventsBecomeTheirSignals)
{
    sf::Event resized = plainEvent(sf::Event::Resized);
    resized.size.width = 800;
    resized.size.height = 450;
    send(resized);
    sf::Event text = plainEvent(sf::Event::TextEntered);
    text.text.unicode = 0x263A;
    send(text);
    send(plainEvent(sf::Event::MouseEntered));
    send(plainEvent(sf::Event::Closed));
    EXPECT_EQ(signals.take(), (Lines{"Resize 800 450", "TextInput 9786", "MouseEntered", "CloseWindow"}));
}

namespace {

// The pump over a queue of the test's, as the window's queue would hand
// events out.
class EventPumpTest : public EventSourceTest {
protected:
    void SetUp() override
    {
        EventSourceTest::SetUp();
        // The lambda follows the contract of SFML's pollEvent(): false when the queue is empty,
        // otherwise it fills in the event and returns true. It captures this fixture, so
        // TearDown() must remove it before the fixture is gone.
        source().setEventQueue([this](sf::Event& event) {
            if (queue.empty())
                return false;
            event = queue.front();
            queue.erase(queue.begin());
            return true;
        });
    }

    void TearDown() override
    {
        source().setEventQueue(nullptr);
        // Tests here stop the application or freeze it; both are global switches that would keep
        // the pump from working in later tests.
        MainLoop::setRunning(true);
        Singleton<Korrin>::instance()->setFrozen(false);
        EventSourceTest::TearDown();
    }

    std::vector<sf::Event> queue;
};

} // namespace

TEST_F(EventPumpTest, TakesEveryEventOfTheFrame)
{
    queue = {keyEvent(sf::Keyboard::A, true), keyEvent(sf::Keyboard::B, true), keyEvent(sf::Keyboard::A, false)};
    source().update();
    EXPECT_EQ(signals.starting("KeyDown"), (Lines{"KeyDown 97 0 0 0", "KeyDown 98 0 0 0"}));
    EXPECT_EQ(signals.starting("KeyUp"), Lines{"KeyUp 97 0 0 0"});
    EXPECT_TRUE(queue.empty());
}

// While frozen the pump stops at the first event it takes, and that event is lost.
TEST_F(EventPumpTest, AnEventTakenWhileFrozenIsDropped)
{
    queue = {keyEvent(sf::Keyboard::A, true), keyEvent(sf::Keyboard::B, true)};
    Singleton<Korrin>::instance()->setFrozen(true);
    // Takes A, finds the application frozen and stops. B is still queued and arrives with the next
    // update().
    source().update();
    EXPECT_TRUE(signals.starting("Key").empty());
    EXPECT_EQ(queue.size(), 1u);
    Singleton<Korrin>::instance()->setFrozen(false);
    source().update();
    EXPECT_EQ(signals.starting("KeyDown"), Lines{"KeyDown 98 0 0 0"});
}

TEST_F(EventPumpTest, NothingIsTakenOnceTheApplicationStopped)
{
    queue = {keyEvent(sf::Keyboard::A, true)};
    // Unlike freezing, this is checked before an event is taken, so the key stays in the queue.
    MainLoop::setRunning(false);
    source().update();
    EXPECT_TRUE(signals.lines().empty());
    EXPECT_EQ(queue.size(), 1u);
}

// A handler that quits the application ends the pump after its event.
TEST_F(EventPumpTest, AQuitInsideTheEventsStopsThePumpAfterIt)
{
    struct Quitter {
        void onKeyDown(Key::Code key, bool, bool, bool)
        {
            if (key == Key::Q)
                Singleton<Korrin>::instance()->quit();
        }
    } quitter;
    InputEvents::OnKeyDown.connectMethod<Quitter, &Quitter::onKeyDown>(&quitter);
    queue = {keyEvent(sf::Keyboard::A, true), keyEvent(sf::Keyboard::Q, true), keyEvent(sf::Keyboard::B, true)};
    source().update();
    // quitter is a local, so it has to be disconnected before it goes out of scope.
    InputEvents::OnKeyDown.disconnect(&quitter);
    EXPECT_EQ(signals.starting("KeyDown"), (Lines{"KeyDown 97 0 0 0", "KeyDown 113 0 0 0"}));
    // Q itself is delivered, then the loop sees that the application has stopped, which leaves B
    // in the queue.
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_FALSE(Korrin::running());
}

// The operating system's quit request (a signal) quits before any event is taken.
TEST_F(EventPumpTest, AQuitRequestEndsTheApplicationBeforeTheEvents)
{
    queue = {keyEvent(sf::Keyboard::A, true)};
    QuitRequest::request();
    source().update();
    EXPECT_FALSE(Korrin::running());
    EXPECT_TRUE(signals.lines().empty());
    EXPECT_EQ(queue.size(), 1u);
}
