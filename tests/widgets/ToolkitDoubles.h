#pragma once

// Doubles for the toolkit's tests: a renderer and a skin that write down
// what they are asked to do. The renderer measures text as 7 pixels per
// byte by 12 high (both adjustable); the skin's default font has size 10.
// Other control families append their own doubles at the end of this file.
#include "widgets/Controls/Base.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"
#include "widgets/Texture.h"

#include <string>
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

// Image buttons, toolbars, sliders and resizers: a renderer that writes down
// textured rectangles and freed textures and gives loaded textures a size,
// and a skin that writes down the drawing operations of those controls.
struct TextureRenderer : RecordingRenderer {
    struct Textured {
        Widgets::Texture* texture;
        Rect rect;
        float uv[4];
        Color color;
    };
    void SetDrawColor(Color c) override
    {
        color = c;
        RecordingRenderer::SetDrawColor(c);
    }
    void DrawTexturedRect(Widgets::Texture* texture, Rect rect, float u1, float v1, float u2, float v2) override
    {
        Translate(rect);
        textured.push_back({texture, rect, {u1, v1, u2, v2}, color});
    }
    void LoadTexture(Widgets::Texture* texture) override
    {
        RecordingRenderer::LoadTexture(texture);
        texture->width = loadWidth;
        texture->height = loadHeight;
    }
    void FreeTexture(Widgets::Texture* texture) override { freed.push_back(texture->name.Get()); }
    int loadWidth = 24;
    int loadHeight = 12;
    Color color;
    std::vector<Textured> textured;
    std::vector<String> freed;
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

struct HandlesSkin : RecordingSkin {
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

// Property sheets and the editor's own controls: property rows, pills and
// material previews besides the image buttons.
struct SheetSkin : HandlesSkin {
    void DrawPropertyRow(Controls::Base* c, int labelWidth, bool beingEdited) override
    {
        calls.push_back({"PropertyRow", c, beingEdited, false, labelWidth});
    }
    void DrawPill(Controls::Base* c, bool selected, bool hovered, Color color) override
    {
        calls.push_back({"Pill", c, selected, hovered});
        pillColors.push_back(color);
    }
    void DrawMaterialTestbild(Controls::Base* c, const char* material) override
    {
        calls.push_back({"MaterialTestbild", c});
        materials.push_back(material ? material : "(null)");
    }
    std::vector<Color> pillColors;
    std::vector<std::string> materials;
};

// Colour controls: a renderer that writes down filled, lined and
// shaved-corner rectangles with the colour each was drawn in, and a skin that
// writes down the colour picker's overlay and the swatches.
struct ColorRenderer : TextureRenderer {
    struct Shape {
        std::string op;
        Rect rect; // translated
        Color color;
    };
    void DrawFilledRect(Rect rect) override
    {
        TextureRenderer::DrawFilledRect(rect);
        if (!inComposite)
            shapes.push_back({"filled", rects.back(), color});
    }
    void DrawLinedRect(Rect rect) override
    {
        Composite("lined", rect, [&] { Renderer::Base::DrawLinedRect(rect); });
    }
    void DrawShavedCornerRect(Rect rect, bool slight) override
    {
        Composite(slight ? "slight" : "shaved", rect, [&] { Renderer::Base::DrawShavedCornerRect(rect, slight); });
    }
    template <class F> void Composite(const char* op, Rect rect, F draw)
    {
        Translate(rect);
        shapes.push_back({op, rect, color});
        inComposite = true;
        draw();
        inComposite = false;
    }
    std::vector<Shape> Of(const std::string& op) const
    {
        std::vector<Shape> out;
        for (const Shape& s : shapes)
            if (s.op == op)
                out.push_back(s);
        return out;
    }
    bool inComposite = false;
    std::vector<Shape> shapes;
};

struct ColorSkin : SheetSkin {
    void DrawColorPickerOverlay(Controls::Base* c) override { calls.push_back({"ColorPickerOverlay", c}); }
    void DrawColorDisplay(Controls::Base* c, Color color) override
    {
        calls.push_back({"ColorDisplay", c});
        swatches.push_back(color);
    }
    std::vector<Color> swatches;
};

} // namespace WidgetsTest
