/*
 * Tests the cutting of polygon outlines into convex pieces of three to eight vertices, along with
 * the steps that work leans on: triangulation, pinch splitting, merging of nearly parallel edges,
 * gluing a triangle onto a polygon, and the usability check. Outlines start as vectors of points,
 * become polygons through a small helper, and mostly go through a wrapper that hands back the
 * result code together with the pieces written. Hand-worked shapes pin exact counts and
 * coordinates, seeded random outlines check area and convexity, and a recorded table pins results
 * bit for bit. Each test builds its own polygons, so the tests can run in any order.
 */
#include "components/box2d/b2Polygon.h"

#include "components/box2d/ConvexOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using namespace KRN;

namespace {

b2Polygon polygon(const std::vector<b2Vec2>& points)
{
    return b2Polygon(points.data(), static_cast<int>(points.size()));
}

// Takes the points by value, so a shared constant such as kSquare stays untouched. Reversing keeps
// the shape and flips its winding, which is how the tests get clockwise outlines.
std::vector<b2Vec2> reversed(std::vector<b2Vec2> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

// Counter-clockwise, starting at (radius, 0). The loop stops at n - 1 because the closing edge is
// implied; repeating the first point would add an edge of zero length.
std::vector<b2Vec2> regularPolygon(int n, float radius)
{
    std::vector<b2Vec2> points;
    for (int i = 0; i < n; ++i) {
        const float angle = 2.0f * b2_pi * static_cast<float>(i) / static_cast<float>(n);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// Keeps the raw result beside the pieces because the two can disagree: the result may be negative,
// or larger than the number of pieces there was room for.
struct ConvexPieces {
    int result = 0;
    std::vector<b2Polygon> pieces;
};

ConvexPieces decompose(const std::vector<b2Vec2>& points, int maxPolys = 64)
{
    ConvexPieces d;
    d.pieces.resize(maxPolys);
    const b2Polygon outline = polygon(points);
    d.result = DecomposeConvex(&outline, d.pieces.data(), maxPolys);
    // Trims to the slots that were filled. A result of -1 leaves no pieces, and a result of 70
    // with room for 64 leaves 64; without the clamp a negative result would turn into a huge size.
    d.pieces.resize(std::clamp(d.result, 0, maxPolys));
    return d;
}

// Counter-clockwise with area 1. Several tests rely on this winding, so reordering the corners
// would change what they check.
const std::vector<b2Vec2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

// ---- ConvexPieces table ----

struct DecomposeCase {
    const char* name;
    std::vector<b2Vec2> outline;
    int expectedResult; // -2: at least two pieces
    int expectedVertices; // of every piece; 0: any from 3 to 8
};

class DecomposeTable : public ::testing::TestWithParam<DecomposeCase> {};

TEST_P(DecomposeTable, GivesTheExpectedPieces)
{
    // The value -2 cannot be mistaken for a real outcome: 0 is the expected result for two
    // vertices, and -1 is what a failed cut gives.
    const DecomposeCase& c = GetParam();
    ConvexPieces d = decompose(c.outline);
    if (c.expectedResult == -2)
        EXPECT_GE(d.result, 2);
    else
        EXPECT_EQ(d.result, c.expectedResult);
    // Runs zero times for the two-vertex case, where the result check above is the whole test.
    for (b2Polygon& piece : d.pieces) {
        if (c.expectedVertices) {
            EXPECT_EQ(piece.vertexCount, c.expectedVertices);
        }
        EXPECT_GE(piece.vertexCount, 3);
        EXPECT_LE(piece.vertexCount, 8);
        EXPECT_GT(piece.GetArea(), 0.0f) << "pieces are counter-clockwise";
        EXPECT_TRUE(piece.IsConvex());
    }
}

// The ten-gon has to give at least two pieces because one piece holds at most eight vertices. The
// L is cut into two four-cornered pieces. The lambda makes each case name part of the test name,
// so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outlines, DecomposeTable,
    ::testing::Values(DecomposeCase{"SquareCounterClockwise", kSquare, 1, 4},
                      DecomposeCase{"SquareClockwise", reversed(kSquare), 1, 4},
                      DecomposeCase{"ConvexTenGon", regularPolygon(10, 5.0f), -2, 0},
                      DecomposeCase{"TwoVertices", {{0, 0}, {1, 0}}, 0, 0},
                      DecomposeCase{"Triangle", {{0, 0}, {1, 0}, {0, 1}}, 1, 3},
                      DecomposeCase{"LShape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvexDecomposition, NoEarAtTheStartFails)
{
    // Triangulation expects a clockwise outline: on a counter-clockwise one
    // every vertex is reflex.
    const std::vector<b2Vec2> points = kSquare;
    std::vector<float> xs, ys;
    for (const b2Vec2& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // Four vertices give 4 - 2 = 2 triangles, so two slots are exactly enough.
    std::vector<b2Triangle> triangles(2);
    EXPECT_EQ(TriangulatePolygon(xs.data(), ys.data(), 4, triangles.data()), -1);
    // Fewer than three vertices is an empty result, 0, and not the failure value -1 of the call
    // above.
    EXPECT_EQ(TriangulatePolygon(xs.data(), ys.data(), 2, triangles.data()), 0);
    // Reverses both arrays in place, so the same four points are now clockwise and the next call
    // succeeds.
    ReversePolygon(xs.data(), ys.data(), 4);
    EXPECT_EQ(TriangulatePolygon(xs.data(), ys.data(), 4, triangles.data()), 2);
}

TEST(ConvexDecomposition, PinchedOutlineIsSplitAndBothHalvesCut)
{
    // Two unit squares meeting at (1, 1); the outline passes that corner twice.
    const std::vector<b2Vec2> points = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1.0005f, 1}, {0, 1}};
    b2Polygon a, b;
    ASSERT_TRUE(ResolvePinchPoint(polygon(points), a, b));
    // The first half is indices 2 to 5, from the first visit to the corner up to just before the
    // second.
    ASSERT_EQ(a.vertexCount, 4);
    EXPECT_EQ(b2Vec2(a.x[0], a.y[0]), b2Vec2(1, 1));
    EXPECT_EQ(b2Vec2(a.x[3], a.y[3]), b2Vec2(1, 2));
    // The second half starts at the second visit and wraps past the end: indices 6, 7, 0, 1, so
    // its last vertex is (1, 0).
    ASSERT_EQ(b.vertexCount, 4);
    EXPECT_EQ(b2Vec2(b.x[0], b.y[0]), b2Vec2(1.0005f, 1));
    EXPECT_EQ(b2Vec2(b.x[3], b.y[3]), b2Vec2(1, 0));

    ConvexPieces d = decompose(points);
    ASSERT_EQ(d.result, 2);
    float total = 0.0f;
    for (b2Polygon& piece : d.pieces) {
        EXPECT_EQ(piece.vertexCount, 4);
        total += piece.GetArea();
    }
    // The shifted corner makes the second square 1.00025 in area, for a total of 2.00025, which
    // the tolerance has to admit.
    EXPECT_NEAR(total, 2.0f, 1e-3f);

    // No two corners of a plain square come close, so there is nothing to split and the call
    // reports false.
    EXPECT_FALSE(ResolvePinchPoint(polygon(kSquare), a, b));
}

TEST(ConvexDecomposition, PiecesBeyondMaxPolysAreCountedNotWritten)
{
    // A U needs at least three convex pieces.
    const std::vector<b2Vec2> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    ConvexPieces all = decompose(u);
    ASSERT_EQ(all.result, 3);

    // Three slots although the call is told of two: a write past the limit would land in the third
    // and be caught by the last check, not run off the end of the vector.
    std::vector<b2Polygon> results(3);
    const b2Polygon outline = polygon(u);
    EXPECT_EQ(DecomposeConvex(&outline, results.data(), 2), 3);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(results[i].vertexCount, all.pieces[i].vertexCount);
        EXPECT_EQ(results[i].x, all.pieces[i].x);
        EXPECT_EQ(results[i].y, all.pieces[i].y);
    }
    EXPECT_EQ(results[2].vertexCount, 0) << "the third slot is not written";
}

TEST(ConvexDecomposition, MergeParallelEdgesDropsMidSideVertexOnly)
{
    b2Polygon rectangle = polygon({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}});
    rectangle.MergeParallelEdges(kParallelTolerance);
    ASSERT_EQ(rectangle.vertexCount, 4);
    EXPECT_EQ(rectangle.x, (std::vector<float>{0, 2, 2, 0}));
    EXPECT_EQ(rectangle.y, (std::vector<float>{0, 0, 1, 1}));

    // A vertex turning by 1 degree goes, one turning by 3 stays.
    for (const auto& [degrees, expected] : {std::pair{1.0f, 4}, std::pair{3.0f, 5}}) {
        // The edge into (1, 0) runs flat and the next one rises by lift over a run of 1, so the
        // turn there is exactly the given angle; 1 degree gives a lift of about 0.0175.
        const float lift = std::tan(degrees * b2_pi / 180.0f);
        b2Polygon bent = polygon({{0, 0}, {1, 0}, {2, lift}, {2, 1}, {0, 1}});
        bent.MergeParallelEdges(kParallelTolerance);
        EXPECT_EQ(bent.vertexCount, expected) << degrees;
    }

    // Triangles are left as they are, even degenerate ones.
    b2Polygon triangle = polygon({{0, 0}, {1, 0}, {2, 0}});
    triangle.MergeParallelEdges(kParallelTolerance);
    EXPECT_EQ(triangle.vertexCount, 3);
}

TEST(ConvexDecomposition, Usability)
{
    struct Case {
        const char* name;
        std::vector<b2Vec2> points;
        bool usable;
    };
    // Several cases sit in pairs around a limit: height 0.004 against 0.006, and nine vertices
    // against eight. The flat corner is convex, yet its turn of about 0.6 degrees at (1, 0) is
    // enough to refuse it. The bow tie's two lobes wind opposite ways, so its signed area is 0.
    const std::vector<Case> cases = {
        {"unit square", kSquare, true},
        {"clockwise square", reversed(kSquare), false},
        {"thin 10 x 0.004", {{0, 0}, {10, 0}, {10, 0.004f}, {0, 0.004f}}, false},
        {"thin 10 x 0.006", {{0, 0}, {10, 0}, {10, 0.006f}, {0, 0.006f}}, true},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"nine vertices", regularPolygon(9, 1.0f), false},
        {"eight vertices", regularPolygon(8, 1.0f), true},
        {"flat corner", {{0, 0}, {1, 0}, {2, 0.01f}, {2, 1}, {0, 1}}, false},
        {"not convex", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}, false},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
    };
    for (const Case& c : cases) {
        b2Polygon p = polygon(c.points);
        EXPECT_EQ(p.IsUsable(), c.usable) << c.name;
    }
}

TEST(ConvexDecomposition, TrianglesAndPolygonPieces)
{
    // Stored counter-clockwise whichever order they come in.
    const b2Triangle ccw(0, 0, 1, 0, 0, 1);
    const b2Triangle cw(0, 0, 0, 1, 1, 0);
    // Equal arrays mean that both the winding and the starting vertex come out the same.
    EXPECT_EQ(ccw.x, cw.x);
    EXPECT_EQ(ccw.y, cw.y);
    EXPECT_GT(b2Polygon(cw).GetArea(), 0.0f);

    EXPECT_TRUE(ccw.IsInside(0.25f, 0.25f));
    // The slanted edge is the line x + y = 1, so (0.5, 0.5) lies on it while (0.6, 0.6) further
    // down is outside.
    EXPECT_TRUE(ccw.IsInside(0.5f, 0.5f)) << "on the edge";
    EXPECT_TRUE(ccw.IsInside(0.0f, 0.0f)) << "a vertex";
    EXPECT_FALSE(ccw.IsInside(0.6f, 0.6f));
    EXPECT_FALSE(ccw.IsInside(-0.1f, 0.5f));
    EXPECT_FALSE(b2Triangle(0, 0, 1, 0, 2, 0).IsInside(1, 0)) << "a flat triangle holds nothing";

    // Glued along the closing edge, the tip goes after the last vertex.
    const b2Polygon half = polygon({{0, 0}, {1, 0}, {1, 1}});
    // The shared edge runs from the last vertex (1, 1) back to the first (0, 0), so the tip (0, 1)
    // is appended. Add returns a new polygon and half stays as it was, ready for the next calls.
    std::unique_ptr<b2Polygon> square = half.Add(b2Triangle(0, 0, 1, 1, 0, 1));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->x, (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(square->y, (std::vector<float>{0, 0, 1, 1}));
    // An inner edge: the tip goes between its ends.
    std::unique_ptr<b2Polygon> kite = half.Add(b2Triangle(1, 0, 2, 0.5f, 1, 1));
    ASSERT_TRUE(kite);
    EXPECT_EQ(kite->x, (std::vector<float>{0, 1, 2, 1}));
    // Sharing one vertex only, or with an empty polygon: nothing.
    EXPECT_FALSE(half.Add(b2Triangle(1, 1, 2, 1, 2, 2)));
    EXPECT_FALSE(b2Polygon().Add(b2Triangle(0, 0, 1, 0, 0, 1)));

    // The edges (0, 0)-(1, 1) and (1, 0)-(0, 1) cross at (0.5, 0.5).
    EXPECT_FALSE(polygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}}).IsSimple());
    EXPECT_TRUE(polygon(kSquare).IsSimple());
    b2Vec2 crossing;
    EXPECT_TRUE(intersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, crossing));
    EXPECT_EQ(crossing, b2Vec2(1, 1));
    EXPECT_FALSE(intersect({0, 0}, {2, 2}, {2, 2}, {3, 0})) << "a shared end point";
    EXPECT_FALSE(intersect({0, 0}, {1, 0}, {0, 1}, {1, 1})) << "parallel";
}

// ---- Generated simple polygons ----

namespace {

// A star-shaped outline around the origin: rising angles less than half a
// turn apart and random radii, so it never crosses itself.
std::vector<b2Vec2> randomStar(int n)
{
    std::vector<b2Vec2> points;
    for (int i = 0; i < n; ++i) {
        // One angle in each of n equal sectors: no gap reaches half a turn.
        const float jitter = 0.8f * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
        const float angle = 2.0f * b2_pi * (static_cast<float>(i) + jitter) / static_cast<float>(n);
        const float radius = 1.0f + 9.0f * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// Whether any vertex is so nearly straight (or its neighbours so close) that
// the decomposition may rightly drop it or pinch there.
bool hasNearlyStraightOrCloseVertex(const std::vector<b2Vec2>& points)
{
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        // Adding n before the modulo keeps the index from going negative at i = 0, where the
        // previous vertex is the last one.
        const b2Vec2 e0 = points[i] - points[(i + n - 1) % n];
        const b2Vec2 e1 = points[(i + 1) % n] - points[i];
        // Must come before the division below, which would otherwise divide by a length at or near
        // zero.
        if (e0.Length() < 0.01f || e1.Length() < 0.01f)
            return true;
        // The sine of the angle between the edges, regardless of direction. The limit of 0.1 is
        // about 5.7 degrees, and it also catches needle-sharp spikes, where the path nearly
        // doubles back.
        const float turn = std::fabs(b2Cross(e0, e1)) / (e0.Length() * e1.Length());
        if (turn < 0.1f)
            return true;
    }
    return false;
}

} // namespace

TEST(ConvexDecomposition, GeneratedSimplePolygonsGiveConvexPiecesOfTheSameArea)
{
    // A fixed seed repeats the same outlines from run to run, but the sequence depends on the C
    // library. That is why the test ends with a lower bound on the count and not an exact number.
    std::srand(20);
    int tested = 0;
    for (int round = 0; round < 200; ++round) {
        // Vertex counts run from 4 to 23.
        std::vector<b2Vec2> points = randomStar(4 + round % 20);
        if (hasNearlyStraightOrCloseVertex(points))
            continue;
        if (round % 2)
            points = reversed(points);
        ++tested;
        b2Polygon outline = polygon(points);
        // Clockwise outlines have a negative area, while the pieces are positive, so the sign is
        // dropped before the two are compared.
        const float outlineArea = std::fabs(outline.GetArea());

        ConvexPieces d = decompose(points);
        ASSERT_GT(d.result, 0) << "round " << round;
        // Beyond 64 the wrapper's list of pieces would be cut short and the area sum below would
        // be too small.
        ASSERT_LE(d.result, 64);
        float total = 0.0f;
        for (b2Polygon& piece : d.pieces) {
            EXPECT_GE(piece.vertexCount, 3);
            EXPECT_LE(piece.vertexCount, 8);
            EXPECT_GT(piece.GetArea(), 0.0f) << "round " << round;
            EXPECT_TRUE(piece.IsConvex()) << "round " << round;
            total += piece.GetArea();
        }
        // The pieces tile the outline, except for the slivers behind inner
        // vertices that merging nearly parallel edges (under two degrees) drops.
        EXPECT_LE(total, outlineArea * 1.0001f) << "round " << round;
        EXPECT_GE(total, outlineArea * 0.99f) << "round " << round;
    }
    EXPECT_GT(tested, 20) << "the generator should leave enough outlines";
}

// The pieces of many outlines, bit for bit as the plain loops of ear clipping
// and merging cut them (recorded from them): a result count, the vertices of
// all pieces, and a digest of every coordinate.
TEST(ConvexDecomposition, GivesThePiecesThePlainLoopsGave)
{
    struct Recorded {
        const char* name;
        int result;
        int vertices;
        // Covers the result, each piece's vertex count and then its coordinates, in the order the
        // loop below adds them.
        std::uint64_t digest;
    };
    // Rows must stay in the order of the outlines they are compared with, since both are walked by
    // the same index. The square and its clockwise twin share a digest, as winding does not affect
    // the pieces. The failed infinite and NaN outlines share one too, because -1 is all that gets
    // digested for them.
    const Recorded recorded[] = {
        {"square", 1, 4, 0x4c38a4b39f632aa0ull},
        {"squareClockwise", 1, 4, 0x4c38a4b39f632aa0ull},
        {"twoPoints", 0, 0, 0x4d25767f9dce13f5ull},
        {"regular10", 3, 14, 0x3465abb5f92b0be2ull},
        {"regular500", 160, 522, 0x61cc2b7056376aa7ull},
        {"notched83", 28, 105, 0xc7e966a82fe70bf2ull},
        {"notched403", 135, 505, 0x47f0337b2de57256ull},
        {"notched2003", 669, 2507, 0x3dec4ff76ff6dca6ull},
        {"notched403Clockwise", 135, 505, 0x47f0337b2de57256ull},
        {"notched403Far", 135, 505, 0xe93afacb8d0316aaull},
        {"star40", 20, 78, 0xc2a4ce4f7ea5357bull},
        {"star300", 160, 598, 0xb6fad551291f732cull},
        {"star1500", 864, 2966, 0xd400a1b5c932f10bull},
        {"spiky200", 150, 496, 0xcbe7026da2111086ull},
        {"spiky1000", 808, 2596, 0x9a29f227ad36c595ull},
        {"spiral", 214, 822, 0x259684cb0a28f26full},
        {"diamondChain10", 10, 40, 0x53e15f2009acde8cull},
        {"diamondChain60", 60, 240, 0xb919a970a891d7cbull},
        {"collinearComb", 60, 211, 0x09538e7305e1c29bull},
        {"staircase", 151, 593, 0x2ee2d65f791ea4e7ull},
        {"repeatedPoints", 42, 157, 0x63de0e27b420634eull},
        {"selfCrossing60", 10, 32, 0x0744a0e6bb2eec0dull},
        {"bowtie", 2, 6, 0xa7819d42c06d9ba7ull},
        {"infVertex", -1, 0, 0x994f76653e2a3951ull},
        {"nanVertex", -1, 0, 0x994f76653e2a3951ull},
        {"notchedWithInf", 66, 247, 0x38772711e64cfbe5ull},
        {"notchedWithNan", 66, 247, 0x4956283027e9adb2ull},
        {"notchedWithTwoInf", 66, 247, 0x6c989b3705e4d011ull},
    };
    const std::vector<KRN::Test::OutlineCase> outlines = KRN::Test::decompositionOutlines();
    ASSERT_EQ(outlines.size(), std::size(recorded));
    // Well above the largest recorded result, 864, so no outline here loses pieces for lack of
    // room.
    constexpr int kRoom = 4096;
    for (std::size_t c = 0; c < outlines.size(); ++c) {
        const KRN::Test::OutlineCase& outline = outlines[c];
        ASSERT_EQ(outline.name, recorded[c].name);
        std::vector<b2Polygon> results(kRoom);
        const b2Polygon input = polygon(outline.points);
        const int result = DecomposeConvex(&input, results.data(), kRoom);
        KRN::Test::PiecesDigest digest;
        // The cast gives -1 a well-defined unsigned value, so failures are digested as well.
        digest.add(static_cast<std::uint32_t>(result));
        int vertices = 0;
        // A negative result makes the bound negative, and the loop is skipped. The min keeps the
        // index inside the vector if the result ever exceeds the room.
        for (int i = 0; i < std::min(result, kRoom); ++i) {
            digest.add(static_cast<std::uint32_t>(results[i].vertexCount));
            vertices += results[i].vertexCount;
            for (int v = 0; v < results[i].vertexCount; ++v) {
                digest.add(results[i].x[v]);
                digest.add(results[i].y[v]);
            }
        }
        EXPECT_EQ(result, recorded[c].result) << outline.name;
        EXPECT_EQ(vertices, recorded[c].vertices) << outline.name;
        EXPECT_EQ(digest.value(), recorded[c].digest) << outline.name;
    }
}
