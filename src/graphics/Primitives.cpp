/*
 * Turns 2D shapes, text and images into faces queued with the render manager for all cameras.
 * Paths, circles, boxes and frames are reduced to a list of (x, y) pairs and end in registerShape,
 * which settles the mask, asks for room in the matching pool and writes the vertices there. Text
 * and images go their own way because they need a texture, but keep the same order: complete the
 * render info, register the mask to learn the vertex size, then register the face. No state is
 * kept here between calls.
 */
#include "graphics/Primitives.h"

#include "base/Symbols.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/TextureManager.h"

#include <cctype>
#include <cmath>

namespace KRN {

namespace {

// These equal the OpenGL modes of the same names, so a mode handed in by a caller and one chosen
// here can go into the same mask field.
constexpr uint32_t LineLoop = 2;
constexpr uint32_t LineStrip = 3;
constexpr uint32_t Triangles = 4;
constexpr uint32_t TriangleStrip = 5;
constexpr uint32_t TriangleFan = 6;

MaterialManager* materials() { return Singleton<MaterialManager>::instance(); }
RenderManager* renderManager() { return Singleton<RenderManager>::instance(); }

// Alpha is halved along with red, green and blue, so an opaque colour becomes translucent: (1, 0,
// 0, 1) gives (0.5, 0, 0, 0.5). A fill in this colour therefore counts as blending.
V4f halved(const V4f& colour) { return colour * 0.5f; }

// Whether the shape's colour (or any of its per-point colours) is translucent.
bool blends(const float* colours, unsigned int count, const V4f& colour)
{
    // Without per-point colours the single colour decides; with them it is ignored.
    if (!colours)
        return colour.a < 1.0f;
    // Alpha is the fourth float of each point. One translucent point is enough, because a face
    // goes to one pass as a whole.
    for (unsigned int i = 0; i < count; ++i)
        if (colours[4 * i + 3] < 1.0f)
            return true;
    return false;
}

// One face of count points in the material's vertex format, every vertex in
// the colour (or one colour per point). A format without colours shows the
// colour through the blend colour.
void registerShape(const Material* material, const float* points, const float* colours, unsigned int count,
                   const M23f& transform, const V4f& colour, uint32_t primitive, V2f offset, uint32_t layer, float z)
{
    if (!material)
        return;
    // The mask is built up in steps, and the format bits are read only after setMaterial, since
    // the vertex format follows from the material.
    RenderInfo info = DefaultRenderInfo();
    info.transform = transform;
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
    RenderMask::setMaskValue(info.mask, RenderMask::Primitive, primitive);
    info.setMaterial(material);
    const bool texCoords = RenderMask::getMaskValue(info.mask, RenderMask::TexCoords) != 0;
    const bool vertexColours = RenderMask::getMaskValue(info.mask, RenderMask::VertexColors) != 0;
    // A format with vertex colours carries the colour in every vertex, so the blend colour then
    // keeps its default.
    if (!vertexColours && !colours)
        info.blendColor = colour;
    // A colour that blends goes to the transparent pass: drawn in the opaque
    // pass it would write depth and hide the layers behind it.
    if (blends(colours, count, colour))
        RenderMask::setMaskValue(info.mask, RenderMask::Transparent, 1);

    // The mask has to be final by now: it selects the pool, and the face is registered with the
    // same mask through info. A bit changed between the two calls would make the vertex size below
    // belong to another pool.
    RenderManager* manager = renderManager();
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 0, 0);
    // The face is registered before its vertices are written: registerFace hands back the place
    // for count vertices through this pointer. If it stays null there is nowhere to write, and the
    // shape is dropped.
    float* out = nullptr;
    manager->registerFace(RenderManager::AllCameras, info, &out, count);
    if (!out)
        return;
    const float depth = Layer::depth(z, layer);
    // The size is counted in floats and is the step from one vertex to the next. Position takes 3,
    // texture coordinates 2 and a colour 4, so a colour starts at float 5 when texture coordinates
    // are present and at float 3 otherwise.
    const uint32_t size = pool->vertexSize;
    for (unsigned int i = 0; i < count; ++i, out += size) {
        // The offset is added to the untransformed point; the transform travels separately in the
        // render info.
        out[0] = points[2 * i] + offset.x;
        out[1] = points[2 * i + 1] + offset.y;
        out[2] = depth;
        uint32_t at = 3;
        if (texCoords) {
            // A shape has no texture coordinates, but the format reserves room for them, so they
            // are given a defined value.
            out[3] = out[4] = 0.0f;
            at = 5;
        }
        if (vertexColours) {
            // Without per-point colours every vertex reads the same four floats of the single
            // colour.
            const float* c = colours ? colours + 4 * i : &colour[0];
            out[at] = c[0];
            out[at + 1] = c[1];
            out[at + 2] = c[2];
            out[at + 3] = c[3];
        }
    }
}

// The four corners of a box in the outline order: (min.x, max.y),
// (max.x, max.y), (max.x, min.y), (min.x, min.y).
void boxCorners(V2f min, V2f max, float out[8])
{
    // The corners follow the perimeter, so the same list serves as a line loop and as a triangle
    // fan. For min (0, 0) and max (2, 1) it is (0, 1), (2, 1), (2, 0), (0, 0).
    const float corners[8] = {min.x, max.y, max.x, max.y, max.x, min.y, min.x, min.y};
    for (int i = 0; i < 8; ++i)
        out[i] = corners[i];
}

// The corners must go round the perimeter, because the fan splits the shape into the triangles a,
// b, c and a, c, d.
void quad(V2f a, V2f b, V2f c, V2f d, const V4f& colour)
{
    const float points[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
    Primitives::drawPath(points, 4, M23f(1.0f), colour, true, true, V2f(0.0f), Primitives::DefaultLayer,
                         Primitives::DefaultZ);
}

} // namespace

void Primitives::drawPath(const float* points, unsigned int count, const M23f& transform, const V4f& colour,
                          bool closed, bool filled, V2f offset, Layer::Value layer, float z)
{
    // A fan joins every edge to the first point, so a filled path must be wholly visible from that
    // point, as a convex one is. A concave outline can be filled outside its edges.
    const uint32_t primitive = filled ? TriangleFan : closed ? LineLoop : LineStrip;
    registerShape(materials()->get(Symbols::flatVColored), points, nullptr, count, transform, colour, primitive, offset,
                  layer, z);
}

void Primitives::drawPath(const V2f* points, unsigned int count, const V4f& colour, bool closed, bool filled,
                          V2f offset)
{
    // The flat copy only has to last for this call, since registerShape writes the values into the
    // pool before it returns.
    std::vector<float> flat(size_t(count) * 2);
    for (unsigned int i = 0; i < count; ++i) {
        flat[2 * i] = points[i].x;
        flat[2 * i + 1] = points[i].y;
    }
    drawPath(flat.data(), count, colour, closed, filled, offset);
}

void Primitives::drawPath(const float* points, unsigned int count, const V4f& colour, bool closed, bool filled,
                          V2f offset)
{
    drawPath(points, count, M23f(1.0f), colour, closed, filled, offset, DefaultLayer, DefaultZ);
}

void Primitives::drawPath(const std::vector<V2f>& points, const V4f& colour, bool closed, bool filled, V2f offset)
{
    // An empty vector may give a null pointer here, which is harmless because no point is read
    // when the count is 0.
    drawPath(points.data(), unsigned(points.size()), colour, closed, filled, offset);
}

void Primitives::drawPath(const float* points, unsigned int count, const M23f& transform, const V4f& colour,
                          unsigned int primitive, V2f offset)
{
    // This overload uses z 0 instead of DefaultZ. The mode is passed on unchecked, so the count
    // must suit it: separate triangles, for example, take three points each.
    registerShape(materials()->getAsserted(Symbols::defaultEditorMaterial), points, nullptr, count, transform, colour,
                  primitive, offset, DefaultLayer, 0.0f);
}

void Primitives::drawColoredPath(const float* points, const float* pointColours, unsigned int count,
                                 const M23f& transform, unsigned int primitive, V2f offset)
{
    // White stands in for the single colour, which matters only if pointColours is null: the shape
    // is then drawn in white.
    registerShape(materials()->get(Symbols::flatVColored), points, pointColours, count, transform,
                  V4f(1.0f), primitive, offset, DefaultLayer, 0.0f);
}

void Primitives::drawLine(V2f a, V2f b, const V4f& colour)
{
    const float points[4] = {a.x, a.y, b.x, b.y};
    drawPath(points, 2, colour, false, false);
}

void Primitives::drawPolygon(const float* points, unsigned int count, const V4f& colour)
{
    // The loop joins the last point to the first, so the first must not be repeated at the end.
    drawPath(points, count, colour, true, false);
}

void Primitives::drawSolidPolygon(const float* points, unsigned int count, const V4f& colour, bool outline)
{
    if (!outline) {
        drawPath(points, count, colour, false, true);
        return;
    }
    // Fill and outline get different z values, 0.1 and 0.2, so that they do not share a depth. The
    // version without an outline uses DefaultZ instead.
    drawPath(points, count, M23f(1.0f), halved(colour), false, true, V2f(0.0f), DefaultLayer, 0.1f);
    drawPath(points, count, M23f(1.0f), colour, true, false, V2f(0.0f), DefaultLayer, 0.2f);
}

void Primitives::drawCircle(V2f centre, float radius, const V4f& colour, bool filled, V2f offset, Layer::Value layer,
                            float z)
{
    drawCircle(centre, radius, M23f(1.0f), colour, filled, offset, layer, z);
}

void Primitives::drawCircle(V2f centre, float radius, const M23f& transform, const V4f& colour, bool filled,
                            V2f offset, Layer::Value layer, float z)
{
    constexpr float pi = 3.14159265358979f;
    // The factor is 1/32, so a step is 11.25 degrees. Point 0 lies at (centre.x + radius,
    // centre.y) and point 8 a quarter turn on, at (centre.x, centre.y + radius). The number of
    // sides is the same for any radius, so large circles show their corners.
    const float step = 2.0f * pi * 0.03125f;
    float points[64];
    float angle = 0.0f;
    for (int i = 0; i < 32; ++i, angle += step) {
        points[2 * i] = std::cos(angle) * radius + centre.x;
        points[2 * i + 1] = std::sin(angle) * radius + centre.y;
    }
    // Point 31 lies at 348.75 degrees and the closed loop adds the last side. When filled, the fan
    // starts from point 0 on the rim, so no centre vertex is needed.
    drawPath(points, 32, transform, colour, true, filled, offset, layer, z);
}

void Primitives::drawSolidCircle(V2f, float, float, const V4f&) {}

void Primitives::drawPoint(V2f, float, const V4f&) {}

void Primitives::drawAABB(V2f min, V2f max, const M23f& transform, const V4f& colour)
{
    float points[8];
    boxCorners(min, max, points);
    drawPath(points, 4, transform, colour, true, false, V2f(0.0f), DefaultLayer, DefaultZ);
}

void Primitives::drawAABB(const AxisAlignedBox2<float>& box, const M23f& transform, const V4f& colour)
{
    drawAABB(box.min, box.max, transform, colour);
}

void Primitives::drawSolidAABB(V2f min, V2f max, const M23f& transform, const V4f& colour, bool outline,
                               Layer::Value layer, float z)
{
    float points[8];
    boxCorners(min, max, points);
    if (!outline) {
        drawPath(points, 4, transform, colour, false, true, V2f(0.0f), layer, z);
        return;
    }
    // The fill keeps the caller's z and the outline is moved by 0.1, for example 7.0 and 7.1 with
    // DefaultZ.
    drawPath(points, 4, transform, halved(colour), false, true, V2f(0.0f), layer, z);
    drawPath(points, 4, transform, colour, true, false, V2f(0.0f), layer, z + 0.1f);
}

void Primitives::drawSolidAABB(const AxisAlignedBox2<float>& box, const M23f& transform, const V4f& colour,
                               bool outline)
{
    drawSolidAABB(box.min, box.max, transform, colour, outline, DefaultLayer, DefaultZ);
}

void Primitives::drawRect(V2f min, V2f max, const V4f& colour) { drawAABB(min, max, M23f(1.0f), colour); }

void Primitives::drawRect(V2f a, V2f b, V2f c, V2f d, const V4f& colour)
{
    // The arguments come column by column, so they are reordered to follow the perimeter; taken as
    // a, b, c, d the outline would cross itself. With a (0, 0), b (0, 1), c (1, 0) and d (1, 1) it
    // runs (0, 1), (1, 1), (1, 0), (0, 0).
    const float points[8] = {b.x, b.y, d.x, d.y, c.x, c.y, a.x, a.y};
    drawPath(points, 4, colour, true, false);
}

void Primitives::drawSolidRect(V2f a, V2f b, V2f c, V2f d, const V4f& colour, bool outline)
{
    const float points[8] = {b.x, b.y, d.x, d.y, c.x, c.y, a.x, a.y};
    if (!outline) {
        drawPath(points, 4, colour, false, true);
        return;
    }
    drawPath(points, 4, halved(colour), false, true);
    drawPath(points, 4, colour, true, false);
}

void Primitives::drawCaret(V2f centre, V2f halfSize, const M23f& transform, const V4f& colour)
{
    // The half size reaches to both sides: centre (5, 5) and half size (1, 2) give the box from
    // (4, 3) to (6, 7).
    drawSolidAABB(centre - halfSize, centre + halfSize, transform, colour, true, DefaultLayer, DefaultZ);
}

void Primitives::drawFrame(const AxisAlignedBox2<float>& outer, const AxisAlignedBox2<float>& inner, const V4f& colour)
{
    // The four pieces meet along the diagonals between outer and inner corners, so none overlaps
    // another and a translucent colour stays even. This needs the inner box to lie within the
    // outer one. For outer (0, 0) to (10, 10) and inner (2, 2) to (8, 8), the top piece is (0,
    // 10), (10, 10), (8, 8), (2, 8).
    const V2f o0 = outer.min, o1 = outer.max, i0 = inner.min, i1 = inner.max;
    quad({o0.x, o1.y}, {o1.x, o1.y}, {i1.x, i1.y}, {i0.x, i1.y}, colour); // top
    quad(o1, {o1.x, o0.y}, {i1.x, i0.y}, i1, colour);                     // right
    quad({o1.x, o0.y}, o0, i0, {i1.x, i0.y}, colour);                     // bottom
    quad(o0, {o0.x, o1.y}, {i0.x, i1.y}, i0, colour);                     // left
}

void Primitives::drawText(const M23f& transform, const std::string& text, bool upperCase, FixedSymbol fontName,
                          Layer::Value layer, float, V4f colour)
{
    // get answers a name that is not loaded with the default material, which is not meant for
    // glyphs, so that answer is treated like a missing material.
    const Material* material = materials()->get(Symbols::font);
    if (!material || material == materials()->getIfLoaded(Symbols::defaultMaterial))
        return;
    // Only the font and its texture of exactly that name will do, never a stand-in.
    const Font* font = Singleton<FontManager>::instance()->getIfLoaded(fontName);
    const Texture* texture = Singleton<TextureManager>::instance()->getIfLoaded(fontName);
    if (!font || !texture)
        return;

    RenderInfo info = DefaultRenderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
    RenderMask::setMaskValue(info.mask, RenderMask::Primitive, Triangles);
    RenderMask::setMaskValue(info.mask, RenderMask::Indexed, 1);
    info.setMaterial(material);
    info.setTexture(texture->glTexture());
    info.transform = transform;
    // The text colour goes through the blend colour because the five floats per vertex leave no
    // room for a colour.
    info.blendColor = colour;

    // A copy is changed, as the caller's text is const. The cast matters because toupper is
    // undefined for negative char values. Conversion goes byte by byte, so it does not handle
    // multi-byte characters.
    std::string shown = text;
    if (upperCase)
        for (char& c : shown)
            c = char(std::toupper(static_cast<unsigned char>(c)));

    RenderManager* manager = renderManager();
    // The format is checked before the font allocates its arrays, so the early return has nothing
    // to free.
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 0, 0);
    // The font lays out positions with depth and texture coordinates; a
    // material that takes another format cannot show it.
    if (pool->vertexSize != 5)
        return;
    // Null and zero are the starting values so that the check and the deletes below also hold if
    // the font produces nothing.
    float* vertices = nullptr;
    unsigned short* indices = nullptr;
    unsigned vertexCount = 0, indexCount = 0;
    // The z argument takes no part: text lies at the layer's depth with z 0.
    font->getRenderDataForString(shown, &vertices, &vertexCount, &indices, &indexCount, nullptr, 0, false,
                                 Geometry::Center, true, Layer::depth(0.0f, layer));
    if (indexCount)
        manager->registerFace(RenderManager::AllCameras, info, vertices, vertexCount, indices, indexCount);
    // The arrays belong to this method and are freed whether or not a face was registered, so no
    // return may be added between the layout and this point.
    delete[] vertices;
    delete[] indices;
}

void Primitives::drawImage(const M23f& transform, FixedSymbol textureName, unsigned int frame, V2f size,
                           Layer::Value layer, float z, V4f colour)
{
    const Material* material = materials()->get(FixedSymbolize("textured"));
    if (!material || material == materials()->getIfLoaded(Symbols::defaultMaterial))
        return;
    // Frames count from 0, so a texture of 4 frames accepts 0 to 3; a higher number draws nothing.
    const Texture* texture = Singleton<TextureManager>::instance()->getIfLoaded(textureName);
    if (!texture || frame >= texture->frameCount())
        return;

    RenderInfo info = DefaultRenderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, layer);
    RenderMask::setMaskValue(info.mask, RenderMask::Primitive, TriangleStrip);
    info.setMaterial(material);
    info.setTexture(texture->glTexture());
    info.transform = transform;
    info.blendColor = colour;

    RenderManager* manager = renderManager();
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 0, 0);
    const V2f* uv = texture->frameCoordinates(frame);
    const float depth = Layer::depth(z, layer);
    // A strip needs the corners column by column, not round the perimeter: its triangles are 0, 1,
    // 2 and 1, 2, 3. Size (4, 2) gives (-2, -1), (-2, 1), (2, -1), (2, 1). The frame's coordinates
    // are matched to the corners by index, so both must keep this order.
    const V2f corners[4] = {{-size.x / 2, -size.y / 2}, {-size.x / 2, size.y / 2}, {size.x / 2, -size.y / 2},
                            {size.x / 2, size.y / 2}};
    float* out = nullptr;
    manager->registerFace(RenderManager::AllCameras, info, &out, 4);
    if (!out)
        return;
    // The material's format: texture coordinates when its shader takes them,
    // and an opaque white vertex colour when it takes colours too.
    const bool texCoords = RenderMask::getMaskValue(info.mask, RenderMask::TexCoords) != 0;
    const bool vertexColours = RenderMask::getMaskValue(info.mask, RenderMask::VertexColors) != 0;
    for (int i = 0; i < 4; ++i, out += pool->vertexSize) {
        out[0] = corners[i].x;
        out[1] = corners[i].y;
        out[2] = depth;
        uint32_t at = 3;
        if (texCoords) {
            out[3] = uv[i].x;
            out[4] = uv[i].y;
            at = 5;
        }
        if (vertexColours)
            out[at] = out[at + 1] = out[at + 2] = out[at + 3] = 1.0f;
    }
}

} // namespace KRN
