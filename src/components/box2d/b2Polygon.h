#pragma once

// Convex decomposition of simple polygons for Box2D, which takes only convex
// polygons of at most b2_maxPolygonVertices vertices.
//
// The outline is triangulated by ear clipping on a clockwise copy (the best
// shaped ear first, the outline split where it touches itself), then adjacent
// triangles are merged greedily into convex pieces of at most eight vertices
// and nearly parallel edges are dropped. Everything works in the caller's
// units; nothing is kept between calls.

#include <array>
#include <memory>
#include <vector>

#include <box2d/b2_math.h>

namespace KRN {

struct b2Triangle {
    std::array<float, 3> x{};
    std::array<float, 3> y{};

    b2Triangle() = default;
    // Stored counter-clockwise: the second and third vertex swap places when
    // the given order is clockwise or degenerate.
    b2Triangle(float x1, float y1, float x2, float y2, float x3, float y3);

    void Set(const b2Triangle& other) { *this = other; }
    // Points on an edge count as inside; a degenerate triangle holds nothing.
    bool IsInside(float px, float py) const;
};

class b2Polygon {
public:
    // One coordinate each, vertexCount long.
    std::vector<float> x;
    std::vector<float> y;
    int vertexCount = 0;
    // The signed area of the last GetArea.
    float area = 0.0f;
    bool areaValid = false;

    b2Polygon() = default;
    b2Polygon(const float* xs, const float* ys, int count);
    b2Polygon(const b2Vec2* points, int count);
    explicit b2Polygon(const b2Triangle& triangle);
    b2Polygon(const b2Polygon&) = default;
    b2Polygon& operator=(const b2Polygon&) = default;
    b2Polygon(b2Polygon&&) = default;
    b2Polygon& operator=(b2Polygon&&) = default;

    // Shoelace area, positive for counter-clockwise vertices (y up).
    float GetArea();
    bool IsCCW() { return GetArea() > 0.0f; }
    // Every turn goes the same way; a zero turn fits either way.
    bool IsConvex() const;
    // No edge crosses a non-adjacent one.
    bool IsSimple() const;
    // Fit for a Box2D polygon: counter-clockwise, simple, convex, 3 to 8
    // vertices, no corner flatter than two degrees, not thinner than 0.005,
    // and the centroid inside every edge.
    bool IsUsable(bool printErrors = false);
    // Drops vertices on a zero-length edge or between edges that turn by less
    // than the tolerance (radians, small); at least three vertices stay.
    void MergeParallelEdges(float tolerance);
    // This polygon with the triangle glued onto the edge they share (matched
    // exactly), or null when they share no edge.
    std::unique_ptr<b2Polygon> Add(const b2Triangle& triangle) const;
    void Set(const b2Polygon& other) { *this = other; areaValid = false; }
    std::vector<b2Vec2> GetVertexVecs() const;
};

// Maximum vertices of a convex piece (Box2D's own limit).
constexpr int kMaxPolygonVertices = 8;
// Two vertices this close on both axes make an outline touch itself.
constexpr float kPinchTolerance = 0.001f;
// Edges turning by less than this (two degrees) count as parallel.
constexpr float kParallelTolerance = 0.03490659f;
// A usable piece keeps every vertex this far behind each edge.
constexpr float kThinnessMargin = 0.005f;

// The convex pieces of a simple polygon (either winding): 0 for fewer than 3
// vertices, -1 when no triangle could be cut, else the number of pieces
// formed. Only the first maxPolys are written into results (which holds
// maxPolys polygons); the rest are counted. Pieces are counter-clockwise with
// 3 to 8 vertices.
int DecomposeConvex(const b2Polygon* p, b2Polygon* results, int maxPolys);
// Ear clipping of a clockwise outline into results (room for n - 2): the
// number of triangles, 0 for n < 3, -1 when no ear was found at all.
int TriangulatePolygon(const float* xs, const float* ys, int n, b2Triangle* results);
// Merges triangles into convex pieces, as DecomposeConvex.
int PolygonizeTriangles(const b2Triangle* triangles, int count, b2Polygon* results, int maxPolys);
// Whether vertex i of a clockwise outline is convex with no other vertex in
// its triangle.
bool IsEar(int i, const float* xs, const float* ys, int n);
// Splits an outline at its first pair of non-adjacent vertices closer than
// kPinchTolerance: outA runs from the first to before the second, outB the
// rest.
bool ResolvePinchPoint(const b2Polygon& in, b2Polygon& outA, b2Polygon& outB);
void ReversePolygon(float* xs, float* ys, int n);
void ReversePolygon(b2Polygon& p);
// Whether two segments cross strictly inside both (shared end points do not
// count); out receives the crossing.
bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1, b2Vec2& out);
bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1);

} // namespace KRN
