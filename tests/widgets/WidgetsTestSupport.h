#pragma once

// Small doubles for the toolkit's tests: a renderer and a skin that write
// down what they are asked to do, and a control with an inner panel.
#include "widgets/Controls/Base.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <string>
#include <vector>

namespace WidgetsTest {

using namespace Widgets;

struct RecordingRenderer : Renderer::Base {
    struct Clip {
        Rect region;
        Point offset;
    };

    void SetDrawColor(Color c) override { colors.push_back(c); }
    // Stored translated, as a drawing renderer would put it on screen.
    void DrawFilledRect(Rect rect) override
    {
        Translate(rect);
        rects.push_back(rect);
    }
    void StartClip() override { clips.push_back({ClipRegion(), GetRenderOffset()}); }
    void FreeFont(Font* font) override { freedFonts.push_back(font); }
    void LoadTexture(Texture* texture) override { loadedTextures.push_back(texture); }

    std::vector<Color> colors;
    std::vector<Rect> rects;
    std::vector<Clip> clips;
    std::vector<Font*> freedFonts;
    std::vector<Texture*> loadedTextures;
};

struct RecordingSkin : Skin::Base {
    struct Highlight {
        Controls::Base* control;
        Rect rect;
        int offset;
    };

    void DrawKeyboardHighlight(Controls::Base* control, const Rect& rect, int offset) override
    {
        highlights.push_back({control, rect, offset});
    }

    std::vector<Highlight> highlights;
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
