/*
 * Draws the toolkit through fixed-function OpenGL. Rectangles become triangles in one vertex
 * array, which Flush sends when it is full, when texturing, the texture or clipping changes, and
 * at the end of the frame. Text and material rectangles are drawn at once, with the colour array
 * off. Drawing belongs between Begin, which sets up the matrices and state, and End, which sends
 * the last batch and puts back the matrices and the scissor box.
 */
#include "widgets/Renderers/Korrin.h"

#include "graphics/Camera2D.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/RenderManager.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/window/RenderContext.h"
#include "widgets/Texture.h"

#include <GL/glew.h>

#include <cstddef>

namespace Widgets {

// Refreshed by each Begin; StartClip needs its height to turn clip rectangles upside down.
Rect KRN_View;

namespace Renderer {

namespace {

// The engine's layout call, the same for measuring and drawing.
struct TextGeometry {
    // Four floats per vertex: position x and y, then texture u and v. This object owns both arrays
    // and frees them in its destructor, so they must outlive the draw call that reads them.
    float* vertices = nullptr;
    unsigned vertexCount = 0;
    unsigned short* indices = nullptr;
    unsigned indexCount = 0;
    KRN::V2f size{0.0f, 0.0f};

    TextGeometry(const KRN::Font& font, const String& text)
    {
        font.getRenderDataForString(text, &vertices, &vertexCount, &indices, &indexCount, &size, 0, true,
                                    KRN::Geometry::Alignment(1), false, -1.0f);
    }
    ~TextGeometry()
    {
        delete[] vertices;
        delete[] indices;
    }
    // A copy would free the same arrays a second time.
    TextGeometry(const TextGeometry&) = delete;
    TextGeometry& operator=(const TextGeometry&) = delete;
};

// Finds the area the GUI covers, as x, y, width and height: the default camera's viewport, or else
// the whole window.
Rect engineView()
{
    if (Singleton<KRN::RenderManager>::exists())
        if (const KRN::Camera2D* camera = Singleton<KRN::RenderManager>::instance()->defaultCam()) {
            const glm::ivec4& view = camera->viewport();
            return Rect(view.x, view.y, view.z, view.w);
        }
    // Without a default camera the GUI covers the window.
    const KRN::V2u window = Singleton<KRN::RenderContext>::instance()->windowSize();
    return Rect(0, 0, int(window.x), int(window.y));
}

} // namespace

Korrin::Korrin() : m_vertices{} {}

// Pushes one matrix on each of three stacks, so every Begin needs its End or the stacks keep
// growing.
void Korrin::Begin()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The engine's materials leave their texture scale in the texture matrix.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    KRN_View = engineView();
    glLoadIdentity();
    // Bottom and top are passed swapped to make y grow downwards: in a view of height 600 at y 0,
    // y 0 is the top edge and 600 the bottom.
    glOrtho(KRN_View.x, KRN_View.x + KRN_View.w, KRN_View.y + KRN_View.h, KRN_View.y, -1.0, 1.0);

    // The arrays live in the renderer: nothing of the engine's may be bound.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // StartClip overwrites the scissor box, so End needs this copy to restore it.
    glGetIntegerv(GL_SCISSOR_BOX, m_savedScissor);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    m_texturesOn = false;
    // Other code may have bound a texture since the last frame, so the first BindTexture must not
    // trust the remembered name.
    m_textureKnown = false;
}

void Korrin::End()
{
    // Must come first: the waiting triangles still need the client arrays, blending and matrices
    // that are undone below.
    Flush();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    m_texturesOn = false;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glScissor(m_savedScissor[0], m_savedScissor[1], m_savedScissor[2], m_savedScissor[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// No flush is needed for a new colour, because AddVertex copies m_color into each vertex. The GL
// colour is set as well for draws made with the colour array off.
void Korrin::SetDrawColor(Color color)
{
    glColor4ub(color.r, color.g, color.b, color.a);
    m_color = color;
}

void Korrin::SetTexturing(bool on)
{
    if (m_texturesOn == on)
        return;
    // Triangles already waiting were added under the old setting and must be drawn before it
    // changes.
    Flush();
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    m_texturesOn = on;
}

void Korrin::BindTexture(unsigned name)
{
    // Waiting triangles keep the texture they were added with.
    if (m_textureKnown && m_boundTexture == name)
        return;
    Flush();
    glBindTexture(GL_TEXTURE_2D, name);
    m_boundTexture = name;
    m_textureKnown = true;
}

void Korrin::AddVertex(int x, int y, float u, float v)
{
    // GL_TRIANGLES drops an incomplete triangle at the end of a draw, so BatchLimit has to be a
    // multiple of three for this flush to fall between triangles.
    if (m_vertexCount >= BatchLimit)
        Flush();
    Vertex& vertex = m_vertices[m_vertexCount++];
    vertex.x = float(x);
    vertex.y = float(y);
    vertex.u = u;
    vertex.v = v;
    vertex.r = m_color.r;
    vertex.g = m_color.g;
    vertex.b = m_color.b;
    vertex.a = m_color.a;
}

void Korrin::Flush()
{
    if (m_vertexCount == 0)
        return;
    // The pointers are set on every flush because RenderText points the same arrays at its own
    // geometry. The stride is a whole Vertex, as position, texture coordinates and colour are
    // interleaved.
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &m_vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &m_vertices[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &m_vertices[0].r);
    glDrawArrays(GL_TRIANGLES, 0, m_vertexCount);
    // The slots can be reused at once: glDrawArrays has finished reading client memory when it
    // returns.
    m_vertexCount = 0;
}

void Korrin::DrawFilledRect(Rect rect)
{
    // Comes before the vertices are added, since switching flushes whatever is in the batch. The
    // rectangle then goes in as two triangles sharing the diagonal from top right to bottom left.
    SetTexturing(false);
    Translate(rect);
    AddVertex(rect.x, rect.y, 0.0f, 0.0f);
    AddVertex(rect.x + rect.w, rect.y, 0.0f, 0.0f);
    AddVertex(rect.x, rect.y + rect.h, 0.0f, 0.0f);
    AddVertex(rect.x + rect.w, rect.y, 0.0f, 0.0f);
    AddVertex(rect.x + rect.w, rect.y + rect.h, 0.0f, 0.0f);
    AddVertex(rect.x, rect.y + rect.h, 0.0f, 0.0f);
}

void Korrin::DrawTexturedRect(Texture* texture, Rect rect, float u1, float v1, float u2, float v2)
{
    // Checked before Translate, because DrawMissingImage ends in DrawFilledRect, which translates
    // the rectangle itself.
    if (!texture || !texture->data) {
        DrawMissingImage(rect);
        return;
    }
    Translate(rect);
    SetTexturing(true);
    BindTexture(texture->data->glTexture());
    AddVertex(rect.x, rect.y, u1, v1);
    AddVertex(rect.x + rect.w, rect.y, u2, v1);
    AddVertex(rect.x, rect.y + rect.h, u1, v2);
    AddVertex(rect.x + rect.w, rect.y, u2, v1);
    AddVertex(rect.x + rect.w, rect.y + rect.h, u2, v2);
    AddVertex(rect.x, rect.y + rect.h, u1, v2);
}

void Korrin::DrawMaterialRect(Texture* texture, const char*, Rect rect, float u1, float v1, float u2, float v2)
{
    if (!texture || !texture->data) {
        DrawMissingImage(rect);
        return;
    }
    DrawTexturedRect(texture, rect, u1, v1, u2, v2);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &m_vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &m_vertices[0].u);
    glDisableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLES, 0, m_vertexCount);
    glEnableClientState(GL_COLOR_ARRAY);
    // Keeps the next Flush from drawing these triangles again.
    m_vertexCount = 0;
}

void Korrin::StartClip()
{
    // What is waiting was added under the previous clip and must not be cut by the new one.
    Flush();
    const Rect& clip = ClipRegion();
    const float scale = Scale();
    // The scissor box counts y from the bottom, the clip region from the top. At scale 1 in a view
    // 600 high, a clip at y 100 with height 50 starts at 600 - 100 - 50 = 450.
    glScissor(int(float(clip.x) * scale), int(float(KRN_View.h - clip.y - clip.h) * scale),
              int(float(clip.w) * scale), int(float(clip.h) * scale));
    glEnable(GL_SCISSOR_TEST);
}

void Korrin::EndClip()
{
    // The waiting triangles still belong inside the clip.
    Flush();
    glDisable(GL_SCISSOR_TEST);
}

void Korrin::LoadTexture(Texture* texture)
{
    if (!texture)
        return;
    KRN::Texture* engine =
        Singleton<KRN::TextureManager>::instance()->get(KRN::FixedSymbolize(texture->name.Get().c_str()));
    // A null result is stored too and leaves width and height as they were; drawing then falls
    // back to DrawMissingImage.
    texture->data = engine;
    if (engine) {
        texture->width = int(engine->width());
        texture->height = int(engine->height());
    }
}

void Korrin::LoadFont(Font* font)
{
    if (!font)
        return;
    KRN::Font* engine = Singleton<KRN::FontManager>::instance()->get(KRN::FixedSymbolize(font->facename.c_str()));
    font->data = engine;
    // The size asked for gives way to the size the engine font really has.
    if (engine)
        font->size = float(engine->size());
}

// Turns null into the default font and loads the engine font on first use. Returns null when
// loading fails; data then stays null, so the next call tries again.
Font* Korrin::UsableFont(Font* font)
{
    if (!font)
        font = &m_defaultFont;
    if (!font->data)
        LoadFont(font);
    return font->data ? font : nullptr;
}

Point Korrin::MeasureText(Font* font, const String& text)
{
    Font* usable = UsableFont(font);
    if (!usable)
        return Point(0, 0);
    const TextGeometry geometry(*usable->data, text);
    // Fractions are cut off: a width of 20.7 is reported as 20.
    return Point(int(geometry.size.x), int(geometry.size.y));
}

void Korrin::RenderText(Font* font, Point pos, const String& text)
{
    Font* usable = UsableFont(font);
    if (!usable)
        return;
    const KRN::Texture* glyphs = usable->data->texture();
    if (!glyphs)
        return;
    TextGeometry geometry(*usable->data, text);
    if (geometry.indexCount == 0)
        return;
    Translate(pos.x, pos.y);
    // The engine's glyphs have y pointing up.
    for (unsigned i = 0; i < geometry.vertexCount; ++i) {
        float* vertex = geometry.vertices + size_t(i) * 4;
        vertex[0] = float(pos.x) + vertex[0];
        // Subtracting flips the glyph: with pos.y at 100, a vertex 12 above the origin lands at
        // 88, higher on the screen.
        vertex[1] = float(pos.y) - vertex[1];
    }

    // These two calls flush triangles waiting under another texture state, so the text lands on
    // top of them.
    SetTexturing(true);
    BindTexture(glyphs->glTexture());
    // White leaves the glyph texture's own colours unchanged, so text ignores SetDrawColor;
    // m_color is kept for later rectangles.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The colour pointer does not refer to this geometry, so the array must be off while the glyph
    // indices are read.
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), geometry.vertices);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), geometry.vertices + 2);
    glDrawElements(GL_TRIANGLES, GLsizei(geometry.indexCount), GL_UNSIGNED_SHORT, geometry.indices);
    // Flush relies on the colour array being on again.
    glEnableClientState(GL_COLOR_ARRAY);
}

} // namespace Renderer

} // namespace Widgets
