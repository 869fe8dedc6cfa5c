#pragma once

// A renderer that writes down every rectangle with the colour it was drawn
// in, and a skin texture of a chosen loaded size.
#include "WidgetsTestSupport.h"

#include "widgets/Skins/Texturing.h"
#include "widgets/Texture.h"

#include <vector>

namespace WidgetsTest {

struct SkinDraw {
    bool operator==(const SkinDraw&) const = default;
    Rect rect;
    Color color;
    bool textured = false;
    Skin::Texturing::TexCoords coords;
};

struct SkinRecorder : Renderer::Base {
    void SetDrawColor(Color c) override { color = c; }
    void DrawFilledRect(Rect rect) override
    {
        Translate(rect);
        draws.push_back({rect, color, false, {}});
    }
    void DrawTexturedRect(Widgets::Texture* texture, Rect rect, float l, float t, float r, float b) override
    {
        Translate(rect);
        textures.push_back(texture);
        draws.push_back({rect, color, true, {l, t, r, b}});
    }
    void LoadTexture(Widgets::Texture* texture) override
    {
        loaded.push_back(texture->name.Get());
        texture->width = textureWidth;
        texture->height = textureHeight;
    }
    std::vector<Rect> Rects() const
    {
        std::vector<Rect> out;
        for (const SkinDraw& d : draws)
            out.push_back(d.rect);
        return out;
    }

    int textureWidth = 512;
    int textureHeight = 256;
    Color color;
    std::vector<SkinDraw> draws;
    std::vector<Widgets::Texture*> textures;
    std::vector<String> loaded;
};

// Texture coordinates of a pixel rectangle of a 512 x 256 texture.
inline Skin::Texturing::TexCoords Pixels(float x, float y, float w, float h)
{
    return {x / 512.0f, y / 256.0f, (x + w) / 512.0f, (y + h) / 256.0f};
}

// A control of a given size at the origin.
struct Sized : Controls::Base {
    Sized(int w, int h) : Controls::Base(nullptr) { SetBounds(Rect(0, 0, w, h)); }
};

} // namespace WidgetsTest
