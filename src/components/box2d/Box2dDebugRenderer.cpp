/*
 * Translates Box2D's debug draw calls into immediate primitives and keeps no state between them.
 * Each override converts lengths by INV_PHYSICS_SCALE, mostly through world(), while directions
 * stay unscaled. Both polygon overrides go through polygon(), which flattens the vertices and
 * draws one closed path; the solid one calls it twice, for outline and fill.
 */
#include "components/box2d/Box2dDebugRenderer.h"

#include "components/box2d/Box2dManager.h"
#include "graphics/Primitives.h"

#include <vector>

namespace KRN {

namespace {

constexpr Layer::Value DebugLayer = Layer::UIEditorWorld;
constexpr float OutlineZ = 7.0f;
constexpr float SolidZ = 0.0f;
constexpr float FillAlpha = 0.1f;

V2f world(const b2Vec2& v) { return V2f(v.x, v.y) * Box2dManager::INV_PHYSICS_SCALE; }

// The alpha of the b2Color is not used; the opacity is the argument alone.
V4f colour(const b2Color& c, float alpha = 1.0f) { return V4f(c.r, c.g, c.b, alpha); }

// Flat x, y pairs as drawPath reads them: 4 vertices give 8 floats.
std::vector<float> worldPoints(const b2Vec2* vertices, int32 count)
{
    std::vector<float> xy;
    // A negative count would turn into a huge size_t here, hence the clamp to 0.
    xy.reserve(size_t(count > 0 ? count : 0) * 2);
    for (int32 i = 0; i < count; ++i) {
        const V2f p = world(vertices[i]);
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    return xy;
}

void polygon(const b2Vec2* vertices, int32 count, const V4f& c, bool filled, float z)
{
    if (count <= 0)
        return;
    const std::vector<float> xy = worldPoints(vertices, count);
    Primitives::drawPath(xy.data(), unsigned(count), M23f(1.0f), c, true, filled, V2f(0.0f), DebugLayer, z);
}

} // namespace

void Box2dDebugRenderer::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    polygon(vertices, vertexCount, colour(color), false, OutlineZ);
}

void Box2dDebugRenderer::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    polygon(vertices, vertexCount, colour(color), false, SolidZ);
    polygon(vertices, vertexCount, colour(color, FillAlpha), true, SolidZ);
}

void Box2dDebugRenderer::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    Primitives::drawCircle(world(center), radius * Box2dManager::INV_PHYSICS_SCALE, colour(color), false, V2f(0.0f),
                           DebugLayer, OutlineZ);
}

void Box2dDebugRenderer::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                         const b2Color& color)
{
    const V2f c = world(center);
    const float r = radius * Box2dManager::INV_PHYSICS_SCALE;
    Primitives::drawCircle(c, r, colour(color, FillAlpha), true, V2f(0.0f), DebugLayer, SolidZ);
    Primitives::drawCircle(c, r, colour(color), false, V2f(0.0f), DebugLayer, SolidZ);
    // The axis is a unit direction, so it is multiplied by the radius already in world units;
    // passing it through world() would scale it twice.
    Primitives::drawLine(c, c + V2f(axis.x, axis.y) * r, colour(color));
}

void Box2dDebugRenderer::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    Primitives::drawLine(world(p1), world(p2), colour(color));
}

void Box2dDebugRenderer::DrawTransform(const b2Transform& xf)
{
    const V2f p = world(xf.p);
    // The axis is added while still in Box2D units, so after conversion the line is
    // INV_PHYSICS_SCALE world units long.
    Primitives::drawLine(p, world(xf.p + xf.q.GetXAxis()), V4f(1.0f, 0.0f, 0.0f, 1.0f));
    Primitives::drawLine(p, world(xf.p + xf.q.GetYAxis()), V4f(0.0f, 1.0f, 0.0f, 1.0f));
}

void Box2dDebugRenderer::DrawPoint(const b2Vec2& p, float size, const b2Color& color)
{
    // drawCircle takes a radius, so a size of 4 gives 2 Box2D units before scaling.
    Primitives::drawCircle(world(p), 0.5f * size * Box2dManager::INV_PHYSICS_SCALE, colour(color), true, V2f(0.0f),
                           DebugLayer, OutlineZ);
}

} // namespace KRN
