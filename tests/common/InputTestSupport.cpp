/*
 * Builds SFML events, records the engine's input signals as text and runs the input system without
 * a real window or pads. SignalRecorder connects itself to the InputEvents signals and turns each
 * one it receives into a line of a name and numbers. InputTest starts input with a fake gamepad
 * backend, which press feeds and frame lets the InputManager work on, and afterwards takes input
 * and then the engine down. Whatever startTestInput sets up, stopTestInput has to end, because the
 * singletons would otherwise outlive the test.
 */
#include "common/InputTestSupport.h"

#include "common/ComponentSupport.h"
#include "gamepad/Gamepad.h"
#include "gamepad/GamePadHandler.h"
#include "input/GamePadEmulator.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/window/RenderContext.h"

namespace KRN::Test {

// The modifiers are the state reported along with the key, not keys of their own: pressing Alt
// itself takes both its code and alt set to true.
sf::Event keyEvent(sf::Keyboard::Key code, bool pressed, bool alt, bool control, bool shift, bool system)
{
    sf::Event e;
    e.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = code;
    e.key.alt = alt;
    e.key.control = control;
    e.key.shift = shift;
    e.key.system = system;
    return e;
}

sf::Event mouseButtonEvent(sf::Mouse::Button button, int x, int y, bool pressed)
{
    sf::Event e;
    e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = button;
    e.mouseButton.x = x;
    e.mouseButton.y = y;
    return e;
}

sf::Event mouseMoveEvent(int x, int y)
{
    sf::Event e;
    e.type = sf::Event::MouseMoved;
    e.mouseMove.x = x;
    e.mouseMove.y = y;
    return e;
}

sf::Event wheelEvent(sf::Mouse::Wheel wheel, float delta)
{
    sf::Event e;
    e.type = sf::Event::MouseWheelScrolled;
    e.mouseWheelScroll.wheel = wheel;
    e.mouseWheelScroll.delta = delta;
    e.mouseWheelScroll.x = 0;
    e.mouseWheelScroll.y = 0;
    return e;
}

// For events without data, such as gained or lost focus. Only the type is set, so reading a member
// like key or size from the result gives an undefined value.
sf::Event plainEvent(sf::Event::EventType type)
{
    sf::Event e;
    e.type = type;
    return e;
}

namespace {

// Always alt, control, shift in that order, each with a leading space: alt and shift held give " 1
// 0 1".
std::string flags(bool alt, bool control, bool shift)
{
    return std::string(alt ? " 1" : " 0") + (control ? " 1" : " 0") + (shift ? " 1" : " 0");
}

// Every number brings its own leading space, so the text can follow a name directly: {3, -2} gives
// " 3 -2". long long holds the ints, unsigned values and enum values passed here without
// narrowing.
std::string numbers(std::initializer_list<long long> values)
{
    std::string text;
    for (long long v : values) {
        text += ' ';
        text += std::to_string(v);
    }
    return text;
}

} // namespace

// The signals hold this object's address from here on, so a recorder must stay where it is until
// it is destroyed.
SignalRecorder::SignalRecorder()
{
    using E = InputEvents;
    using R = SignalRecorder;
    E::OnMouseEntered.connectMethod<R, &R::mouseEntered>(this);
    E::OnMouseLeft.connectMethod<R, &R::mouseLeft>(this);
    E::OnMouseWheel.connectMethod<R, &R::mouseWheel>(this);
    E::OnMouseWheelXY.connectMethod<R, &R::mouseWheelXY>(this);
    E::OnMouseMoved.connectMethod<R, &R::mouseMoved>(this);
    E::OnMouseDown.connectMethod<R, &R::mouseDown>(this);
    E::OnMouseUp.connectMethod<R, &R::mouseUp>(this);
    E::OnMouseDoubleDown.connectMethod<R, &R::mouseDoubleDown>(this);
    E::OnGamepadButtonPressed.connectMethod<R, &R::padPressed>(this);
    E::OnGamepadButtonReleased.connectMethod<R, &R::padReleased>(this);
    E::OnGamepadButtonReleasedWithDuration.connectMethod<R, &R::padReleasedWithDuration>(this);
    E::OnKeyDown.connectMethod<R, &R::keyDown>(this);
    E::OnKeyUp.connectMethod<R, &R::keyUp>(this);
    E::OnKeyPressed.connectMethod<R, &R::keyPressed>(this);
    E::OnKeyReleased.connectMethod<R, &R::keyReleased>(this);
    E::OnTextInput.connectMethod<R, &R::textInput>(this);
    E::OnCloseWindow.connectMethod<R, &R::closeWindow>(this);
    E::OnLostFocus.connectMethod<R, &R::lostFocus>(this);
    E::OnGainedFocus.connectMethod<R, &R::gainedFocus>(this);
    E::OnResize.connectMethod<R, &R::resize>(this);
}

// Has to match the constructor signal for signal. One left connected would call into a destroyed
// recorder the next time it fires, in some later test.
SignalRecorder::~SignalRecorder()
{
    using E = InputEvents;
    E::OnMouseEntered.disconnect(this);
    E::OnMouseLeft.disconnect(this);
    E::OnCloseWindow.disconnect(this);
    E::OnLostFocus.disconnect(this);
    E::OnGainedFocus.disconnect(this);
    E::OnMouseWheel.disconnect(this);
    E::OnMouseWheelXY.disconnect(this);
    E::OnMouseMoved.disconnect(this);
    E::OnMouseDown.disconnect(this);
    E::OnMouseUp.disconnect(this);
    E::OnMouseDoubleDown.disconnect(this);
    E::OnGamepadButtonPressed.disconnect(this);
    E::OnGamepadButtonReleased.disconnect(this);
    E::OnGamepadButtonReleasedWithDuration.disconnect(this);
    E::OnKeyDown.disconnect(this);
    E::OnKeyUp.disconnect(this);
    E::OnKeyPressed.disconnect(this);
    E::OnKeyReleased.disconnect(this);
    E::OnTextInput.disconnect(this);
    E::OnResize.disconnect(this);
}

// Hands over the lines and leaves the recorder empty, so the next call returns only what came
// after this one.
std::vector<std::string> SignalRecorder::take()
{
    std::vector<std::string> taken;
    taken.swap(m_lines);
    return taken;
}

// Unlike take, this leaves the lines in place. Some names begin with others: "MouseWheel" also
// finds MouseWheelXY lines and "PadReleased" also PadReleasedWithDuration ones, which a space at
// the end of the prefix shuts out.
std::vector<std::string> SignalRecorder::starting(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& line : m_lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

void SignalRecorder::mouseEntered() { add("MouseEntered"); }
void SignalRecorder::mouseLeft() { add("MouseLeft"); }
void SignalRecorder::mouseWheel(int y) { add("MouseWheel" + numbers({y})); }
void SignalRecorder::mouseWheelXY(int x, int y) { add("MouseWheelXY" + numbers({x, y})); }
void SignalRecorder::mouseMoved(unsigned x, unsigned y) { add("MouseMoved" + numbers({x, y})); }
// The button is written as its enum value after the position, so value 0 at 10, 20 gives
// "MouseDown 10 20 0".
void SignalRecorder::mouseDown(unsigned x, unsigned y, Mouse::Button b) { add("MouseDown" + numbers({x, y, b})); }
void SignalRecorder::mouseUp(unsigned x, unsigned y, Mouse::Button b) { add("MouseUp" + numbers({x, y, b})); }
void SignalRecorder::mouseDoubleDown(unsigned x, unsigned y, Mouse::Button b)
{
    add("MouseDoubleDown" + numbers({x, y, b}));
}
void SignalRecorder::padPressed(unsigned slot, Joy::Button b) { add("PadPressed" + numbers({slot, b})); }
void SignalRecorder::padReleased(unsigned slot, Joy::Button b) { add("PadReleased" + numbers({slot, b})); }
// Records slot and button only, as the signal's handler is given no duration.
void SignalRecorder::padReleasedWithDuration(unsigned slot, Joy::Button b)
{
    add("PadReleasedWithDuration" + numbers({slot, b}));
}
// The key's enum value comes first, then the three modifier flags, for example "KeyDown 5 0 1 0"
// for code 5 with control held.
void SignalRecorder::keyDown(Key::Code k, bool a, bool c, bool s) { add("KeyDown" + numbers({k}) + flags(a, c, s)); }
void SignalRecorder::keyUp(Key::Code k, bool a, bool c, bool s) { add("KeyUp" + numbers({k}) + flags(a, c, s)); }
void SignalRecorder::keyPressed(Key::Code k, bool a, bool c, bool s)
{
    add("KeyPressed" + numbers({k}) + flags(a, c, s));
}
void SignalRecorder::keyReleased(Key::Code k, bool a, bool c, bool s)
{
    add("KeyReleased" + numbers({k}) + flags(a, c, s));
}
void SignalRecorder::textInput(unsigned c) { add("TextInput" + numbers({c})); }
void SignalRecorder::closeWindow() { add("CloseWindow"); }
void SignalRecorder::lostFocus() { add("LostFocus"); }
void SignalRecorder::gainedFocus() { add("GainedFocus"); }
void SignalRecorder::resize(unsigned w, unsigned h) { add("Resize" + numbers({w, h})); }

// The fake backend goes in before the InputManager is initialised, so that pads come from the test
// from the first check on. The returned pointer is what the test plugs pads into.
FakeGamepadBackend* startTestInput()
{
    FakeGamepadBackend* pads = FakeGamepadBackend::install();
    // Every key is put up, so that no press from an earlier test carries over.
    for (unsigned code = 0; code < Key::Count; ++code)
        InputManager::setKeyDown(Key::Code(code), false);
    // Set ahead of init, so that the context is initialised with the flag already on.
    Singleton<RenderContext>::instance()->setHeadless(true);
    Singleton<RenderContext>::instance()->init();
    Singleton<InputManager>::instance()->init();
    Singleton<InputManager>::instance()->checkGamepads();
    return pads;
}

// Input is shut down before the gamepad library, and the library before its backend is taken away,
// so that each layer ends while the one below it is still there.
void stopTestInput()
{
    Singleton<InputManager>::instance()->shutdown();
    Gamepad_shutdown();
    Gamepad_setBackend(nullptr);
    for (unsigned code = 0; code < Key::Count; ++code)
        InputManager::setKeyDown(Key::Code(code), false);
    // With the instances gone, the next startTestInput begins with new ones instead of this test's
    // mappings and pad state.
    Singleton<MappingManager>::destroyInstance();
    Singleton<InputManager>::destroyInstance();
    Singleton<GamePadEmulator>::destroyInstance();
    Singleton<GamePadHandler>::destroyInstance();
    Singleton<RenderContext>::destroyInstance();
}

void InputTest::SetUp() { pads = startTestInput(); }

// The engine ends whole: the singletons a test made (the engine object registers properties
// of its own) go with the property registry, and every registration comes back at the next
// start-up, instead of the node's and the classes' staying lost for the later tests.
void InputTest::TearDown()
{
    // Goes first, so that the input singletons are already gone when the rest of the engine ends.
    stopTestInput();
    shutDownEngine();
}

void InputTest::frame(double seconds) { Singleton<InputManager>::instance()->update(seconds); }

// Runs as many updates as the detection interval is long, so a check made once per interval falls
// within them wherever the count stood. Plug the pad in before calling this.
void InputTest::detect()
{
    for (unsigned i = 0; i < GamePadHandler::DetectionInterval; ++i)
        frame();
}

// Takes the button's number on the device, not a Joy::Button: physical 3 becomes cookie 1003. The
// fake holds the value until its next poll, so the test has to run a frame before it looks for the
// effect.
void InputTest::press(const std::string& pad, unsigned physical, bool down)
{
    pads->value(pad, Recorded::ButtonCookie + physical, down ? 1 : 0);
}

} // namespace KRN::Test
