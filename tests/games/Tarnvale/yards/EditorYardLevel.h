#pragma once

// Yard cases driven by the window's own events, as a person at the window
// sends them: keys with their modifiers, text as typed, the pointer in rows
// from the top as the window counts them (or from the bottom as the engine
// does). The editor's GUI lets go of the input, and the input goes, after
// each case.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "common/InputTestSupport.h"
#include "input/EventSource.h"
#include "input/InputManager.h"

#include <cmath>
#include <string>

namespace KRN::Test {

// The events on the window of a level fixture, windowHigh pixels tall.
template <class Level>
class WindowEventsOn : public Level {
protected:
    template <class... LevelArgs>
    explicit WindowEventsOn(int windowHigh, LevelArgs... levelArgs)
        : Level(levelArgs...), m_windowHigh(windowHigh)
    {
    }

    void TearDown() override
    {
        Widgets::HoveredControl = nullptr;
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<InputManager>::destroyInstance();
        Level::TearDown();
    }

    // The editor's manager and the window's input started, the editor off.
    GUIManager* startInput()
    {
        GUIManager* gui = the<GUIManager>();
        gui->init();
        input = the<InputManager>();
        input->init();
        return gui;
    }
    // The same, then the editor switched on by Ctrl+E.
    GUIManager* editorOn()
    {
        GUIManager* gui = startInput();
        key(sf::Keyboard::E, true);
        return gui;
    }

    void send(const sf::Event& event)
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(event, unsigned(m_windowHigh));
        input->eventSource()->endOfEvents();
    }
    void click(int x, int y, sf::Mouse::Button button = sf::Mouse::Left)
    {
        send(mouseMoveEvent(x, y));
        send(mouseButtonEvent(button, x, y, true));
        send(mouseButtonEvent(button, x, y, false));
    }
    void click(V2i p) { click(p.x, p.y); }
    void click(Widgets::Point p) { click(p.x, p.y); }
    // A click at the middle of a control.
    void clickOn(Widgets::Controls::Base* control, sf::Mouse::Button button = sf::Mouse::Left)
    {
        const Widgets::Point at = middleOf(control);
        click(at.x, at.y, button);
    }
    // Pressed at from, moved to `to` in four steps and released there.
    void drag(V2i from, V2i to)
    {
        send(mouseMoveEvent(from.x, from.y));
        send(mouseButtonEvent(sf::Mouse::Left, from.x, from.y, true));
        for (int step = 1; step <= 4; ++step) {
            const V2i at = from + (to - from) * step / 4;
            send(mouseMoveEvent(at.x, at.y));
        }
        send(mouseButtonEvent(sf::Mouse::Left, to.x, to.y, false));
    }
    // Pointer pixels counted from the bottom, as the engine counts them.
    void moveTo(V2i p) { send(mouseMoveEvent(p.x, m_windowHigh - p.y)); }
    void button(V2i p, bool pressed, sf::Mouse::Button button = sf::Mouse::Left)
    {
        send(mouseButtonEvent(button, p.x, m_windowHigh - p.y, pressed));
    }
    void key(sf::Keyboard::Key code, bool control = false, bool shift = false)
    {
        send(keyEvent(code, true, false, control, shift));
        send(keyEvent(code, false, false, control, shift));
    }
    // Ctrl and a digit as typed: the toolbar's accelerator hears the digit.
    void controlDigit(sf::Keyboard::Key code, char digit)
    {
        send(keyEvent(sf::Keyboard::LControl, true, false, true, false));
        send(keyEvent(code, true, false, true, false));
        type(std::string(1, digit).c_str());
        send(keyEvent(code, false, false, true, false));
        send(keyEvent(sf::Keyboard::LControl, false, false, false, false));
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            sf::Event typed = plainEvent(sf::Event::TextEntered);
            typed.text.unicode = sf::Uint32(*c);
            send(typed);
        }
    }
    // A world point in the window's pixels, rows from the top, through the
    // director's camera.
    V2i windowPixel(V2f world) const
    {
        const V2f s = this->manager->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), m_windowHigh - int(std::lround(s.y)));
    }

    InputManager* input = nullptr;

private:
    int m_windowHigh;
};

// A toolkit yard case (the editor's font and skin kept loaded) driven by
// the window's events.
class EditorYardLevel : public WindowEventsOn<ToolkitYardLevel> {
protected:
    explicit EditorYardLevel(int width = 64, int height = 64) : WindowEventsOn(height, width, height) {}
};

} // namespace KRN::Test
