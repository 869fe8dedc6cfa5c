#pragma once

#include "base/Symbol.h"
#include "core/Layer.h"
#include "math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KRN {

// Immediate drawing for one frame: each call turns a line, path, polygon,
// circle, box, rectangle, caret, frame, text or image into one face for all
// cameras. Nothing stays: a shape drawn once shows for one frame. Calls made
// after the frame's drawing show in the next frame.
//
// Shapes use the material "flatVColored" (else "defaultMaterial"; with
// neither, nothing is drawn). Vertices are written in the material's vertex
// format: a material without vertex colours shows the colour through the
// face's blend colour instead.
class Primitives {
public:
    static constexpr Layer::Value DefaultLayer = Layer::UIEditorWorld;
    static constexpr float DefaultZ = 7.0f;

    // The central operation: count (x, y) pairs, open (line strip), closed
    // (line loop) or filled (triangle fan; filled wins over closed).
    static void drawPath(const float* points, unsigned int count, const M23f& transform, const V4f& colour, bool closed,
                         bool filled, V2f offset, Layer::Value layer, float z);
    static void drawPath(const V2f* points, unsigned int count, const V4f& colour, bool closed, bool filled,
                         V2f offset = V2f(0.0f));
    static void drawPath(const float* points, unsigned int count, const V4f& colour, bool closed, bool filled,
                         V2f offset = V2f(0.0f));
    static void drawPath(const std::vector<V2f>& points, const V4f& colour, bool closed, bool filled,
                         V2f offset = V2f(0.0f));
    // The points with a GL primitive mode of the caller's, in "defaultEditorMaterial".
    static void drawPath(const float* points, unsigned int count, const M23f& transform, const V4f& colour,
                         unsigned int primitive, V2f offset);
    // One colour per point (4 floats each), in "flatVColored".
    static void drawColoredPath(const float* points, const float* pointColours, unsigned int count,
                                const M23f& transform, unsigned int primitive, V2f offset);

    static void drawLine(V2f a, V2f b, const V4f& colour);
    static void drawSegment(V2f a, V2f b, const V4f& colour) { drawLine(a, b, colour); }
    static void drawPolygon(const float* points, unsigned int count, const V4f& colour);
    static void drawSolidPolygon(const float* points, unsigned int count, const V4f& colour, bool outline);
    static void drawCircle(V2f centre, float radius, const V4f& colour, bool filled, V2f offset = V2f(0.0f),
                           Layer::Value layer = DefaultLayer, float z = DefaultZ);
    static void drawCircle(V2f centre, float radius, const M23f& transform, const V4f& colour, bool filled,
                           V2f offset = V2f(0.0f), Layer::Value layer = DefaultLayer, float z = DefaultZ);
    // These two draw nothing.
    static void drawSolidCircle(V2f centre, float radius, float angle, const V4f& colour);
    static void drawPoint(V2f point, float size, const V4f& colour);
    static void drawAABB(V2f min, V2f max, const M23f& transform, const V4f& colour);
    static void drawAABB(const AxisAlignedBox2<float>& box, const M23f& transform, const V4f& colour);
    static void drawSolidAABB(V2f min, V2f max, const M23f& transform, const V4f& colour, bool outline,
                              Layer::Value layer = DefaultLayer, float z = DefaultZ);
    static void drawSolidAABB(const AxisAlignedBox2<float>& box, const M23f& transform, const V4f& colour,
                              bool outline);
    static void drawRect(V2f min, V2f max, const V4f& colour);
    // The outline b, d, c, a (a lower left, b upper left, c lower right, d upper right).
    static void drawRect(V2f a, V2f b, V2f c, V2f d, const V4f& colour);
    static void drawSolidRect(V2f a, V2f b, V2f c, V2f d, const V4f& colour, bool outline);
    static void drawCaret(V2f centre, V2f halfSize, const M23f& transform, const V4f& colour);
    // The band between two boxes, as four filled quadrilaterals.
    static void drawFrame(const AxisAlignedBox2<float>& outer, const AxisAlignedBox2<float>& inner,
                          const V4f& colour);

    // Text in the bitmap font loaded under `font`, with the texture of the
    // same name, in the material "font"; laid out from the origin to the right.
    static void drawText(const M23f& transform, const std::string& text, bool upperCase, FixedSymbol font,
                         Layer::Value layer, float z, V4f colour);
    // Frame `frame` of the texture, centred, of the given size, in the material "textured".
    static void drawImage(const M23f& transform, FixedSymbol texture, unsigned int frame, V2f size,
                          Layer::Value layer, float z, V4f colour);

};

} // namespace KRN
