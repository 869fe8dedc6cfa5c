#pragma once

#include "common/FakeGamepadBackend.h"
#include "platform/window/InputCodes.h"

#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KRN::Test {

// Window events as SFML delivers them.
sf::Event keyEvent(sf::Keyboard::Key code, bool pressed, bool alt = false, bool control = false, bool shift = false,
                   bool system = false);
sf::Event mouseButtonEvent(sf::Mouse::Button button, int x, int y, bool pressed);
sf::Event mouseMoveEvent(int x, int y);
sf::Event wheelEvent(sf::Mouse::Wheel wheel, float delta);
sf::Event plainEvent(sf::Event::EventType type);

// Every input signal, in the order emitted, as a line of text: the signal's
// name without "On" and its arguments ("KeyDown 299 0 0 1", "MouseDown 10 20 0").
class SignalRecorder {
public:
    SignalRecorder();
    ~SignalRecorder();
    SignalRecorder(const SignalRecorder&) = delete;
    SignalRecorder& operator=(const SignalRecorder&) = delete;

    // The lines so far, and forgets them.
    std::vector<std::string> take();
    // The lines so far that start with prefix.
    std::vector<std::string> starting(const std::string& prefix) const;
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    void add(const std::string& line) { m_lines.push_back(line); }

    void mouseEntered();
    void mouseLeft();
    void mouseWheel(int y);
    void mouseWheelXY(int x, int y);
    void mouseMoved(unsigned x, unsigned y);
    void mouseDown(unsigned x, unsigned y, Mouse::Button b);
    void mouseUp(unsigned x, unsigned y, Mouse::Button b);
    void mouseDoubleDown(unsigned x, unsigned y, Mouse::Button b);
    void padPressed(unsigned slot, Joy::Button b);
    void padReleased(unsigned slot, Joy::Button b);
    void padReleasedWithDuration(unsigned slot, Joy::Button b);
    void keyDown(Key::Code k, bool alt, bool control, bool shift);
    void keyUp(Key::Code k, bool alt, bool control, bool shift);
    void keyPressed(Key::Code k, bool alt, bool control, bool shift);
    void keyReleased(Key::Code k, bool alt, bool control, bool shift);
    void textInput(unsigned c);
    void closeWindow();
    void lostFocus();
    void gainedFocus();
    void resize(unsigned w, unsigned h);

    std::vector<std::string> m_lines;
};

// A fresh input manager (headless window, pads from a fake backend, eight
// slots, discovery started, every key up), and its end: the input
// singletons destroyed, the keys up again.
FakeGamepadBackend* startTestInput();
void stopTestInput();

// A fresh input manager (headless window, pads from a fake backend, eight
// slots, discovery started) for each test; every singleton it touched is
// destroyed afterwards.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One input update of `seconds` real time.
    void frame(double seconds = 1.0 / 60.0);
    // Enough input updates for the next device detection.
    void detect();
    void press(const std::string& pad, unsigned physical, bool down = true);

    FakeGamepadBackend* pads = nullptr;
};

} // namespace KRN::Test
