#pragma once

#include "widgets/Font.h"
#include "widgets/Renderers/Base.h"

namespace Widgets {

// The engine's pixel viewport as the last Begin read it (x, y, width,
// height).
extern Rect KRN_View;

namespace Renderer {

// Draws the toolkit on the engine's OpenGL context, over the game's frame:
// window pixels with y growing downwards, coloured and textured rectangles
// batched into one client-side vertex array, clipping by the scissor test,
// text in the engine's bitmap fonts.
//
// The batch is drawn when it is full, when texturing goes on or off, when
// the bound texture changes, at every clip start and end and at End. Text
// and material rectangles are drawn at once.
class Korrin : public Base {
public:
    static constexpr int VertexSlots = 4096;
    // A multiple of three below the slots: no triangle is split over two draws.
    static constexpr int BatchLimit = 4095;

    Korrin();

    void Begin() override;
    // Leaves what the engine's next frame expects: no program or buffer
    // bound, blending, texturing and the arrays off, the matrices and the
    // scissor box as Begin found them.
    void End() override;
    void SetDrawColor(Color color) override;
    void DrawFilledRect(Rect rect) override;
    void StartClip() override;
    void EndClip() override;
    void LoadTexture(Texture* texture) override;
    // The engine's texture manager owns the texture.
    void FreeTexture(Texture*) override {}
    void DrawTexturedRect(Texture* texture, Rect rect, float u1, float v1, float u2, float v2) override;
    // The material is not used: the rectangle joins the waiting vertices,
    // which are drawn at once in the current colour, not their own.
    void DrawMaterialRect(Texture* texture, const char* material, Rect rect, float u1, float v1, float u2,
                          float v2) override;
    void LoadFont(Font* font) override;
    // The engine's font manager owns the font.
    void FreeFont(Font*) override {}
    // (0, 0) for a font without engine data.
    Point MeasureText(Font* font, const String& text) override;
    // In the font texture's own colours, whatever the draw colour.
    void RenderText(Font* font, Point pos, const String& text) override;

    // Draws the waiting vertices.
    void Flush();
    int VertexCount() const { return m_vertexCount; }
    const Color& DrawColor() const { return m_color; }

private:
    struct Vertex {
        float x, y;
        float u, v;
        unsigned char r, g, b, a;
    };
    static_assert(sizeof(Vertex) == 20);

    void AddVertex(int x, int y, float u, float v);
    void SetTexturing(bool on);
    void BindTexture(unsigned name);
    // The font with engine data to use, or null.
    Font* UsableFont(Font* font);

    Color m_color{255, 255, 255, 255};
    Vertex m_vertices[VertexSlots];
    int m_vertexCount = 0;
    Font m_defaultFont;
    bool m_texturesOn = false;
    // Not known until this frame binds one.
    unsigned m_boundTexture = 0;
    bool m_textureKnown = false;
    int m_savedScissor[4] = {0, 0, 0, 0};
};

} // namespace Renderer

} // namespace Widgets
