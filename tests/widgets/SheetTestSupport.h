#pragma once

// For the tests of property sheets and the editor's own controls: a canvas
// over the texture renderer and the skin that writes down property rows,
// pills, material previews and image buttons.
#include "HandlesTestSupport.h"

namespace SheetTest {

using namespace Widgets;

// An 800 x 600 canvas; clicks, keys and characters as the window gives them.
class SheetFixture : public ::testing::Test {
protected:
    SheetFixture()
    {
        WidgetsTest::ResetInput();
        skin.SetRender(&renderer);
        canvas = new Controls::Canvas(&skin);
        canvas->SetSize(800, 600);
    }
    ~SheetFixture() override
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

} // namespace SheetTest
