#pragma once

// Doubles for the toolkit's tests: a renderer and a skin that write down
// what they are asked to do. The renderer measures text as 7 pixels per
// byte by 12 high (both adjustable); the skin's default font has size 10.
// Other control families append their own doubles at the end of this file.
#include "widgets/Controls/Base.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <vector>

namespace WidgetsTest {

using namespace Widgets;

struct RecordingRenderer : Renderer::Base {
    struct Clip {
        Rect region;
        Point offset;
    };
    struct TextDraw {
        Widgets::Font* font;
        Point pos; // translated, as on screen
        String text;
        Color color;
    };

    void SetDrawColor(Color c) override { colors.push_back(c); }
    // Stored translated, as a drawing renderer would put it on screen.
    void DrawFilledRect(Rect rect) override
    {
        Translate(rect);
        rects.push_back(rect);
    }
    void StartClip() override { clips.push_back({ClipRegion(), GetRenderOffset()}); }
    void FreeFont(Widgets::Font* font) override { freedFonts.push_back(font); }
    void LoadTexture(Widgets::Texture* texture) override { loadedTextures.push_back(texture); }
    Point MeasureText(Widgets::Font*, const String& text) override
    {
        measured.push_back(text);
        return Point(pixelsPerByte * int(text.size()), textHeight);
    }
    void RenderText(Widgets::Font* font, Point pos, const String& text) override
    {
        Translate(pos.x, pos.y);
        texts.push_back({font, pos, text, colors.empty() ? Color() : colors.back()});
    }

    int pixelsPerByte = 7;
    int textHeight = 12;
    std::vector<Color> colors;
    std::vector<Rect> rects;
    std::vector<Clip> clips;
    std::vector<Widgets::Font*> freedFonts;
    std::vector<Widgets::Texture*> loadedTextures;
    std::vector<String> measured;
    std::vector<TextDraw> texts;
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
    // Where the tooltip goes, and whether it is clipped there.
    void DrawToolTip(Controls::Base* tip) override
    {
        toolTips.push_back({tip, GetRender() ? GetRender()->GetRenderOffset() : Point()});
    }

    void DrawTextBox(Controls::Base* box) override { textBoxes.push_back(box); }

    struct ToolTipDraw {
        Controls::Base* tip;
        Point offset;
    };
    std::vector<Highlight> highlights;
    std::vector<ToolTipDraw> toolTips;
    std::vector<Controls::Base*> textBoxes;
};

} // namespace WidgetsTest
