#pragma once

// Doubles for the tests of image buttons, toolbars, sliders and resizers: a
// skin that writes down the drawing operations those controls ask for, a
// renderer that writes down textures, and a log of the events a control
// fires, by name.
#include "WidgetsTestSupport.h"

#include "widgets/Texture.h"

#include <deque>
#include <string>
#include <vector>

namespace HandlesTest {

using namespace Widgets;

struct TextureRenderer : WidgetsTest::RecordingRenderer {
    struct Textured {
        Texture* texture;
        Rect rect;
        float uv[4];
        Color color;
    };
    void SetDrawColor(Color c) override
    {
        color = c;
        RecordingRenderer::SetDrawColor(c);
    }
    void DrawTexturedRect(Texture* texture, Rect rect, float u1, float v1, float u2, float v2) override
    {
        Translate(rect);
        textured.push_back({texture, rect, {u1, v1, u2, v2}, color});
    }
    void LoadTexture(Texture* texture) override
    {
        RecordingRenderer::LoadTexture(texture);
        texture->width = loadWidth;
        texture->height = loadHeight;
    }
    void FreeTexture(Texture* texture) override { freed.push_back(texture->name.Get()); }
    void RenderText(Font* font, Point pos, const String& text) override
    {
        Translate(pos.x, pos.y);
        texts.push_back({font, pos, text});
    }

    struct TextDraw {
        Font* font;
        Point pos;
        String text;
    };
    int loadWidth = 24;
    int loadHeight = 12;
    Color color;
    std::vector<Textured> textured;
    std::vector<String> freed;
    std::vector<TextDraw> texts;
};

// One drawing operation: its name, the control, the flags and numbers it got.
struct SkinCall {
    std::string op;
    Controls::Base* control;
    bool a = false;
    bool b = false;
    int n = 0;
    int m = 0;
};

struct HandlesSkin : WidgetsTest::RecordingSkin {
    void DrawImageButton(Controls::Base* c, bool first, bool second, int index) override
    {
        calls.push_back({"ImageButton", c, first, second, index});
    }
    void DrawImageMenuItem(Controls::Base* c, bool checked, bool depressed, int index) override
    {
        calls.push_back({"ImageMenuItem", c, checked, depressed, index});
    }
    void DrawMenuStrip(Controls::Base* c) override { calls.push_back({"MenuStrip", c}); }
    void DrawSlider(Controls::Base* c, bool horizontal, int notches, int barSize) override
    {
        calls.push_back({"Slider", c, horizontal, false, notches, barSize});
    }
    void DrawSliderButton(Controls::Base* c, bool active, bool hovered) override
    {
        calls.push_back({"SliderButton", c, active, hovered});
    }
    void DrawButton(Controls::Base* c, bool depressed, bool hovered) override
    {
        calls.push_back({"Button", c, depressed, hovered});
    }
    void DrawKeyboardHighlight(Controls::Base* c, const Rect& rect, int offset) override
    {
        calls.push_back({"KeyboardHighlight", c, false, false, rect.w, offset});
    }

    // The calls of one operation.
    std::vector<SkinCall> Of(const std::string& op) const
    {
        std::vector<SkinCall> out;
        for (const SkinCall& call : calls)
            if (call.op == op)
                out.push_back(call);
        return out;
    }

    std::vector<SkinCall> calls;
};

// An 800 x 600 canvas over the recording skin and texture renderer.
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
    // Lays the tree out and draws it once.
    void Draw()
    {
        skin.calls.clear();
        canvas->RenderCanvas();
    }

    WidgetsTest::FakeClock clock;
    TextureRenderer renderer;
    HandlesSkin skin;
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
