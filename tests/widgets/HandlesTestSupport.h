#pragma once

// For the tests of image buttons, toolbars, sliders, resizers, property
// sheets and the editor's own controls: a canvas over the doubles that write
// down textures and the drawing operations of those controls (property rows,
// pills and material previews among them), and a log of the events a control
// fires, by name.
#include "WidgetsTestSupport.h"

#include <deque>
#include <string>
#include <vector>

namespace HandlesTest {

using namespace Widgets;

// An 800 x 600 canvas over the recording skin and texture renderer; clicks,
// keys and characters as the window gives them.
class HandlesFixture : public ::testing::Test {
protected:
    HandlesFixture()
    {
        WidgetsTest::ResetInput();
        skin.SetRender(&renderer);
        canvas = new Controls::Canvas(&skin);
        canvas->SetSize(800, 600);
    }
    ~HandlesFixture() override
    {
        canvas->Release();
        WidgetsTest::ResetInput();
    }

    void MoveTo(int x, int y) { canvas->InputMouseMoved(x, y, 0, 0); }
    void Press(bool down) { canvas->InputMouseButton(0, down); }
    void Click(int x, int y)
    {
        MoveTo(x, y);
        Press(true);
        Press(false);
    }
    // The middle of a control on the canvas.
    Point Middle(Controls::Base* control)
    {
        return control->LocalPosToCanvas(Point(control->Width() / 2, control->Height() / 2));
    }
    void Tap(int key)
    {
        canvas->InputKey(key, true);
        canvas->InputKey(key, false);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            canvas->InputCharacter(wchar_t(c));
    }
    // Two thinks: the first lays out and deletes what was queued, the
    // second settles what the first moved.
    void Settle()
    {
        canvas->DoThink();
        canvas->DoThink();
    }
    // Lays the tree out and draws it once.
    void Draw()
    {
        skin.calls.clear();
        canvas->RenderCanvas();
    }

    WidgetsTest::FakeClock clock;
    WidgetsTest::TextureRenderer renderer;
    WidgetsTest::SheetSkin skin;
    Controls::Canvas* canvas;
};

// Writes down the names of the events it is bound to, in the order they fire.
class EventLog {
public:
    void Listen(Event::Caller& caller, const std::string& name)
    {
        Ear& ear = m_ears.emplace_back(this, name);
        caller.Add<Ear>(&ear, &Ear::Heard);
    }
    std::vector<std::string> entries;

private:
    struct Ear : Event::Handler {
        Ear(EventLog* log_, std::string name_) : log(log_), name(std::move(name_)) {}
        void Heard(Controls::Base*) { log->entries.push_back(name); }
        EventLog* log;
        std::string name;
    };
    std::deque<Ear> m_ears;
};

} // namespace HandlesTest
