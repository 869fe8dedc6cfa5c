#pragma once

// Buttons and menus under test: a canvas whose skin writes down the button,
// box and menu drawings with the states they were asked for, and ears that
// write down the events they hear by name.
#include "WidgetsTestSupport.h"

#include "widgets/Events.h"
#include "widgets/Texture.h"

#include <deque>
#include <string>
#include <vector>

namespace WidgetsTest {

// Every texture loads 16 x 16.
struct SixteenRenderer : RecordingRenderer {
    void LoadTexture(Widgets::Texture* texture) override
    {
        RecordingRenderer::LoadTexture(texture);
        texture->width = 16;
        texture->height = 16;
    }
};

struct StateSkin : RecordingSkin {
    struct Draw {
        std::string what;
        Controls::Base* control;
        bool first;
        bool second;
        int index = 0;
    };

    void DrawButton(Controls::Base* c, bool depressed, bool hovered) override
    {
        draws.push_back({"button", c, depressed, hovered});
    }
    void DrawCheckBox(Controls::Base* c, bool checked, bool depressed) override
    {
        draws.push_back({"check", c, checked, depressed});
    }
    void DrawRadioButton(Controls::Base* c, bool checked, bool depressed) override
    {
        draws.push_back({"radio", c, checked, depressed});
    }
    void DrawMenu(Controls::Base* c, bool paddingDisabled) override
    {
        draws.push_back({"menu", c, paddingDisabled, false});
    }
    void DrawShadow(Controls::Base* c) override { draws.push_back({"shadow", c, false, false}); }
    void DrawMenuDivider(Controls::Base* c) override { draws.push_back({"divider", c, false, false}); }
    void DrawImageMenuItem(Controls::Base* c, bool checked, bool depressed, int index) override
    {
        draws.push_back({"image item", c, checked, depressed, index});
    }
    void DrawArrowRight(Rect r) override { arrows.push_back(r); }

    // The drawings of one control, in order.
    std::vector<Draw> Of(Controls::Base* c) const
    {
        std::vector<Draw> out;
        for (const Draw& d : draws)
            if (d.control == c)
                out.push_back(d);
        return out;
    }

    std::vector<Draw> draws;
    std::vector<Rect> arrows;
};

// One ear per event; the log keeps what they heard in order.
class Ears {
public:
    void Listen(Event::Caller& caller, std::string name)
    {
        m_ears.emplace_back(this, std::move(name));
        caller.Add(&m_ears.back(), &Ear::Hear);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& h : heard)
            n += h == name;
        return n;
    }

    std::vector<std::string> heard;

private:
    struct Ear : Event::Handler {
        Ear(Ears* owner_, std::string name_) : owner(owner_), name(std::move(name_)) {}
        void Hear(Controls::Base*) { owner->heard.push_back(name); }
        Ears* owner;
        std::string name;
    };
    std::deque<Ear> m_ears;
};

// An 800 x 600 canvas drawn by the state skin through the recording renderer.
// Public: the tables' actions drive it too.
class ButtonsFixture : public ::testing::Test {
public:
    ButtonsFixture()
    {
        ResetInput();
        skin.SetRender(&renderer);
        canvas = new Controls::Canvas(&skin);
        canvas->SetSize(800, 600);
    }
    ~ButtonsFixture() override
    {
        if (canvas)
            canvas->Release();
        ResetInput();
    }

    void Move(int x, int y) { canvas->InputMouseMoved(x, y, 0, 0); }
    void Press(int x, int y)
    {
        Move(x, y);
        canvas->InputMouseButton(0, true);
    }
    void Release(int x, int y)
    {
        Move(x, y);
        canvas->InputMouseButton(0, false);
    }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    // The middle of a control, on the canvas.
    static Point Centre(Controls::Base* c) { return c->LocalPosToCanvas(Point(c->Width() / 2, c->Height() / 2)); }
    void ClickOn(Controls::Base* c)
    {
        const Point p = Centre(c);
        Click(p.x, p.y);
    }
    // A think and a drawing of the whole canvas, the skin's record fresh.
    void Frame()
    {
        skin.draws.clear();
        skin.arrows.clear();
        canvas->RenderCanvas();
    }

    FakeClock clock;
    SixteenRenderer renderer;
    StateSkin skin;
    Controls::Canvas* canvas;
    Ears ears;
};

} // namespace WidgetsTest
