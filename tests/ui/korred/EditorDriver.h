#pragma once

// Drives the editor as a person at the window does: the pointer moved,
// pressed, dragged and released, keys with their modifiers, typed text and
// the wheel, and the editor's camera set. The events reach the window (as
// SFML delivers them to the input manager's event source, so the GUI routes
// them), or the input signals the event source sends (for cases without the
// input manager), or one mode's own handlers, where a mode's cases leave the
// GUI's routing out.
#include "platform/window/InputCodes.h"
#include "math/Types.h"
#include "widgets/Controls/Base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sf {
class Event;
}

namespace KRN {
class GUIManager;
class InputManager;
class KorredEditorBase;
} // namespace KRN

namespace KRN::Test {

// A world point in the engine's pointer pixels (rows from the bottom),
// through the director's camera.
V2u screenOf(V2f world);

// The editor's view at once: the director's camera about centre, so many
// world units across the window (0 keeps the zoom it has).
void viewEditor(V2f centre, float unitsAcross = 0.0f);

// The editor's manager started with its GUI, the editor off; the input
// manager started; and their end after a case: the GUI off and without a
// hovered control, the input manager gone.
GUIManager* startEditorInput();
InputManager* startInputManager();
void endEditorInput();

// A point of a control on the canvas, in the window's pixels (rows from the
// top), and the middle of the control.
inline Widgets::Point pointOf(Widgets::Controls::Base* c, int x, int y) { return c->LocalPosToCanvas({x, y}); }
inline Widgets::Point middleOf(Widgets::Controls::Base* c) { return pointOf(c, c->Width() / 2, c->Height() / 2); }

// The events of one person. Pointer pixels are the engine's: rows from the
// bottom. Each event answers whether the mode took it; elsewhere, where the
// GUI routes it, the answer is false.
class EditorDriver {
public:
    // Through the window, windowHigh pixels tall, of that input manager.
    void throughWindow(InputManager* input, int windowHigh);
    // As the input signals.
    void asSignals();
    // Straight to the mode's handlers.
    void toMode(KorredEditorBase* mode);

    // The pointer pixel of a world point.
    static V2i pixelOf(V2f world);

    bool moveTo(V2i at);
    bool button(V2i at, bool pressed, Mouse::Button button = Mouse::Left);
    // Moved there, then pressed.
    bool press(V2i at, Mouse::Button button = Mouse::Left);
    bool release(V2i at, Mouse::Button button = Mouse::Left) { return this->button(at, false, button); }
    void click(V2i at, Mouse::Button button = Mouse::Left);
    // A click and a second press on the same pixel at once: a double press.
    void doubleClick(V2i at);
    // Pressed at from, moved by `by` pixels in so many steps (each rounded to
    // a pixel) and released there.
    void dragBy(V2i from, V2f by, int steps = 4);
    // The same from one world point to another, each step a world point.
    void dragWorld(V2f from, V2f to, int steps = 4);
    // Notches of the vertical wheel, up for more than 0.
    bool wheel(float notches);

    // A key goes down or up with the modifiers held.
    bool keyDown(Key::Code code, bool control = false, bool shift = false, bool alt = false);
    bool keyUp(Key::Code code, bool control = false, bool shift = false, bool alt = false);
    // Down and up.
    void key(Key::Code code, bool control = false, bool shift = false, bool alt = false);
    // Ctrl, and Shift if asked, held over a key as typed: the accelerators
    // hear its text.
    void controlKey(Key::Code code, char typed, bool shift = false);
    void controlDigit(int digit) { controlKey(Key::Code(Key::NUM0 + digit), char('0' + digit)); }
    // Text as typed; a mode takes none.
    void type(const std::string& text);

private:
    enum class Route { None, Window, Signals, Mode };

    void dragAlong(const std::function<V2i(float)>& at, int steps, V2i end);
    bool sendKey(Key::Code code, bool pressed, bool control, bool shift, bool alt);
    // Whether the driver has where to send; a failure of the case if not.
    bool deliverable() const;
    void sendToWindow(const sf::Event& event);

    Route m_route = Route::None;
    InputManager* m_input = nullptr;
    KorredEditorBase* m_mode = nullptr;
    int m_windowHigh = 0;
};

// A fixture's cases driven through its window, windowHigh pixels tall. Its
// own pointer helpers take the window's pixels as the toolkit counts them,
// rows from the top, but for moveTo and button (rows from the bottom, as the
// engine counts them). The editor's GUI lets go of the input, and the input
// goes, after each case.
template <class Fixture>
class WindowEventsOn : public Fixture {
protected:
    template <class... FixtureArgs>
    explicit WindowEventsOn(int windowHigh, FixtureArgs... fixtureArgs)
        : Fixture(fixtureArgs...), m_windowHigh(windowHigh)
    {
    }

    void TearDown() override
    {
        endEditorInput();
        Fixture::TearDown();
    }

    // The editor's manager and the window's input started, the editor off.
    GUIManager* startInput()
    {
        GUIManager* gui = startEditorInput();
        startWindowInput();
        return gui;
    }
    // The same, then the editor switched on by Ctrl+E.
    GUIManager* editorOn()
    {
        GUIManager* gui = startInput();
        key(Key::E, true);
        return gui;
    }
    // The window's input started, for a case that starts the editor itself.
    void startWindowInput() { input = startInputManager(); }

    // The pointer moved to a window pixel.
    void hover(int x, int y) { driver().moveTo(fromTop(x, y)); }
    void click(int x, int y, Mouse::Button button = Mouse::Left) { driver().click(fromTop(x, y), button); }
    void click(V2i p) { click(p.x, p.y); }
    void click(Widgets::Point p) { click(p.x, p.y); }
    // A click at the middle of a control.
    void clickOn(Widgets::Controls::Base* control, Mouse::Button button = Mouse::Left)
    {
        const Widgets::Point at = middleOf(control);
        click(at.x, at.y, button);
    }
    // Pressed at from, moved to `to` in four steps and released there.
    void drag(V2i from, V2i to)
    {
        const V2i a = fromTop(from.x, from.y);
        driver().dragBy(a, V2f(fromTop(to.x, to.y) - a));
    }
    // Pointer pixels counted from the bottom, as the engine counts them.
    void moveTo(V2i p) { driver().moveTo(p); }
    void button(V2i p, bool pressed, Mouse::Button button = Mouse::Left) { driver().button(p, pressed, button); }
    // Pressed at from, moved by `by` in four steps and released there.
    void dragBy(V2i from, V2i by) { driver().dragBy(from, V2f(by)); }
    void key(Key::Code code, bool control = false, bool shift = false, bool alt = false)
    {
        driver().key(code, control, shift, alt);
    }
    void keyDown(Key::Code code, bool control = false, bool shift = false, bool alt = false)
    {
        driver().keyDown(code, control, shift, alt);
    }
    void keyUp(Key::Code code, bool control = false, bool shift = false, bool alt = false)
    {
        driver().keyUp(code, control, shift, alt);
    }
    void controlKey(Key::Code code, char typed, bool shift = false) { driver().controlKey(code, typed, shift); }
    void controlDigit(int digit) { driver().controlDigit(digit); }
    void type(const std::string& text) { driver().type(text); }
    void wheel(float notches) { driver().wheel(notches); }
    // A world point in the window's pixels, rows from the top.
    V2i windowPixel(V2f world) const
    {
        const V2i p = EditorDriver::pixelOf(world);
        return V2i(p.x, m_windowHigh - p.y);
    }

    InputManager* input = nullptr;

private:
    EditorDriver& driver()
    {
        m_driver.throughWindow(input, m_windowHigh);
        return m_driver;
    }
    V2i fromTop(int x, int y) const { return V2i(x, m_windowHigh - y); }

    EditorDriver m_driver;
    int m_windowHigh;
};

// A fixture's cases driving one mode, ed, through its own handlers, the
// pointer at world points or at the engine's pixels.
template <class Fixture, class Mode>
class ModeEventsOn : public Fixture {
public: // cases drive it from tables of lambdas too
    bool hover(V2f world) { return driver().moveTo(EditorDriver::pixelOf(world)); }
    bool hover(V2u pixel) { return driver().moveTo(V2i(pixel)); }
    bool press(V2f world, Mouse::Button button = Mouse::Left)
    {
        return driver().press(EditorDriver::pixelOf(world), button);
    }
    bool release(V2f world, Mouse::Button button = Mouse::Left)
    {
        return driver().release(EditorDriver::pixelOf(world), button);
    }
    void click(V2f world) { driver().click(EditorDriver::pixelOf(world)); }
    void doubleClick(V2f world) { driver().doubleClick(EditorDriver::pixelOf(world)); }
    // Press at a, move to b in a few steps, release at b.
    void drag(V2f a, V2f b, int steps = 4) { driver().dragWorld(a, b, steps); }
    // Press at a pixel, move by d pixels in a few steps, release.
    void dragBy(V2u a, V2f d, int steps = 4) { driver().dragBy(V2i(a), d, steps); }
    // A key pressed with those modifiers; the mode's answer.
    bool key(Key::Code k, bool ctrl = false, bool shift = false, bool alt = false)
    {
        return driver().keyDown(k, ctrl, shift, alt);
    }
    // The modifiers as the next key event brings them (a key the mode ignores).
    void mods(bool ctrl, bool shift, bool alt = false) { driver().keyDown(Key::NUM9, ctrl, shift, alt); }

    Mode* ed = nullptr;

private:
    EditorDriver& driver()
    {
        m_driver.toMode(ed);
        return m_driver;
    }

    EditorDriver m_driver;
};

} // namespace KRN::Test
