#pragma once

// Fixtures for the toolkit's tests: a fake clock, a canvas over the
// recording doubles, a probe that logs its input and a control with an
// inner panel.
#include "ToolkitDoubles.h"

#include "platform/os/System.h"
#include "widgets/Controls/Base.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/InputHandler.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace WidgetsTest {

using namespace Widgets;

// The wall clock replaced, from a whole second of real time on, so that the
// toolkit clock reads the fractions a test sets exactly.
class FakeClock {
public:
    FakeClock()
    {
        base = std::floor(KRN::System::getTime());
        now = 0.0;
        KRN::System::setTimeSource(&Read);
    }
    ~FakeClock() { KRN::System::setTimeSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Set(double seconds) { now = seconds; }

private:
    static double Read() { return base + now; }
    static inline double base = 0.0;
    static inline double now = 0.0;
};

// Everything the input handler keeps between calls, as at start; no earlier
// click is near enough in time to make a double click.
inline void ResetInput()
{
    Input::KeyData = Input::KeyState();
    Input::MousePosition = Point();
    Input::g_pntLastClickPos = Point();
    for (float& time : Input::g_fLastClickTime)
        time = -1000.0f;
    HoveredControl = nullptr;
    KeyboardFocus = nullptr;
    MouseFocus = nullptr;
    Platform::SetCursor(CursorType::Normal);
}

// An 800 x 600 canvas over the recording skin and renderer, on the fake clock.
class CanvasFixture : public ::testing::Test {
protected:
    CanvasFixture()
    {
        ResetInput();
        skin.SetRender(&renderer);
        canvas = new Controls::Canvas(&skin);
        canvas->SetSize(800, 600);
    }
    ~CanvasFixture() override
    {
        canvas->Release();
        ResetInput();
    }

    // The pointer to (x, y), then a press and a release of the button.
    void Click(int x, int y, int button = 0)
    {
        canvas->InputMouseMoved(x, y, 0, 0);
        canvas->InputMouseButton(button, true);
        canvas->InputMouseButton(button, false);
    }

    FakeClock clock;
    RecordingRenderer renderer;
    RecordingSkin skin;
    Controls::Canvas* canvas;
};

// Writes down the input that reaches it, by its name.
struct Probe : Controls::Base {
    Probe(Controls::Base* parent, std::string name_, std::vector<std::string>& log_)
        : Controls::Base(parent), name(std::move(name_)), log(log_)
    {
    }
    void OnMouseEnter() override
    {
        log.push_back("enter " + name);
        Controls::Base::OnMouseEnter();
    }
    void OnMouseLeave() override
    {
        log.push_back("leave " + name);
        Controls::Base::OnMouseLeave();
    }
    void OnMouseClickLeft(int x, int y, bool down) override
    {
        log.push_back(name + (down ? " down " : " up ") + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseClickRight(int, int, bool down) override { log.push_back(name + (down ? " right down" : " right up")); }
    void OnMouseDoubleClickLeft(int, int) override { log.push_back(name + " double"); }
    void OnMouseDoubleClickRight(int, int) override { log.push_back(name + " right double"); }
    bool OnKeyReturn(bool down) override
    {
        log.push_back(name + (down ? " return down" : " return up"));
        return true;
    }
    bool OnChar(wchar_t chr) override
    {
        log.push_back(name + " char " + std::to_string(int(chr)));
        return true;
    }
    void OnCopy(Controls::Base*) override { log.push_back(name + " copy"); }
    void OnPaste(Controls::Base*) override { log.push_back(name + " paste"); }
    void OnCut(Controls::Base*) override { log.push_back(name + " cut"); }
    void OnSelectAll(Controls::Base*) override { log.push_back(name + " select all"); }
    void AcceleratePressed() override { log.push_back(name + " accelerated"); }

    std::string name;
    std::vector<std::string>& log;
};

// A control whose children live in an inner panel, as in windows and scroll
// controls; a first child of its own keeps the inner panel off the front.
class Framed : public Controls::Base {
public:
    explicit Framed(Controls::Base* parent) : Controls::Base(parent)
    {
        decoration = new Controls::Base(this);
        inner = new Controls::Base(this);
        SetInnerPanel(inner);
    }

    Controls::Base* decoration;
    Controls::Base* inner;
};

} // namespace WidgetsTest
