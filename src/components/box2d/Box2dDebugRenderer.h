#pragma once

#include <box2d/b2_draw.h>

namespace KRN {

// Box2D's debug drawing through the engine's immediate primitives, for one
// frame: every coordinate and radius in world units (times
// INV_PHYSICS_SCALE), every shape on the editor layer (52). Outlines are
// opaque; solid shapes add a fill at alpha 0.1 below them.
class Box2dDebugRenderer : public b2Draw {
public:
    // Closed outline at depth 7.
    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    // Outline, then the fill; depth 0.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    // Outline at depth 7.
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    // Fill and outline at depth 0, then a line from the centre along the axis to the rim.
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    // The x axis in red and the y axis in green, one Box2D unit long each.
    void DrawTransform(const b2Transform& xf) override;
    // A filled circle of diameter size (a Box2D length), at depth 7.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
};

} // namespace KRN
