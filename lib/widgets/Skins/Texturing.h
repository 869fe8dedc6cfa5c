#pragma once

#include "widgets/Structures.h"

namespace Widgets {

struct Texture;

namespace Renderer {
class Base;
}

namespace Skin::Texturing {

// Texture coordinates left, top, right, bottom.
struct TexCoords {
    bool operator==(const TexCoords&) const = default;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Pixel rectangle (x, y, w, h) of a texture as texture coordinates of its loaded size.
TexCoords PixelsToCoords(const Texture& texture, float x, float y, float w, float h);

// One image of the skin texture, stretched over whatever rectangle it is drawn in.
struct Single {
    void Init(Texture* texture, float x, float y, float w, float h);
    // Sets the draw colour, then draws the image over r.
    void Draw(Renderer::Base* render, Rect r, Color color = Color(255, 255, 255, 255)) const;

    Texture* texture = nullptr;
    TexCoords coords;
    float width = 0.0f;
    float height = 0.0f;
};

// A nine-slice region: corners at their size, edges and middle stretched.
struct Bordered {
    void Init(Texture* texture, float x, float y, float w, float h, const Margin& margin,
              float drawMarginScale = 1.0f);
    void Draw(Renderer::Base* render, Rect r, Color color = Color(255, 255, 255, 255)) const;

    Texture* texture = nullptr;
    // Row by row from the top left.
    TexCoords parts[9];
    Margin margin;
    // Below both, the whole region is drawn as one quad. They are the region's
    // width minus its x and its height minus its y, so only regions near the
    // texture's origin ever take the shortcut.
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace Skin::Texturing

} // namespace Widgets
