/*
 * Builds named point lists that stress polygon decomposition, and hashes the resulting pieces.
 * Thin overloads fix the shared shape templates to Box2D's vector type, and further generators add
 * collinear runs, stairs, repeated points and random crossings. decompositionOutlines gathers them
 * into one list, together with reversed, shifted and non-finite variants. PiecesDigest is
 * independent of the generators: a caller feeds it words and floats in a fixed order and reads one
 * running 64-bit value.
 */
#pragma once

// Outlines for the convex decomposition's tests and benchmark, made from
// plain float arithmetic only (no library trigonometry), so every build makes
// the same points.

#include "../../math/OutlineShapes.h" // also from the benchmarks, which lack the tests' include path

#include <box2d/b2_math.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace KRN::Test {

struct OutlineCase {
    std::string name;
    // In order around the outline; the edge from the last point back to the first is implied, so
    // the first point is not repeated at the end.
    std::vector<b2Vec2> points;
};

// The shared shapes (math/OutlineShapes.h) as Box2D points.
inline b2Vec2 outlineUnitCircle(int i, int n) { return outlineUnitCircle<b2Vec2>(i, n); }
// The explicit template argument in the body selects the shared template, so this overload does
// not call itself. The overloads below rely on the same rule.
inline std::vector<b2Vec2> notchedOutline(int k, float ox = 0.0f, float oy = 0.0f)
{
    return notchedOutline<b2Vec2>(k, ox, oy);
}
inline std::vector<b2Vec2> starOutline(int n, std::uint64_t seed, float rmin, float rmax)
{
    return starOutline<b2Vec2>(n, seed, rmin, rmax);
}
inline std::vector<b2Vec2> spikyOutline(int n, std::uint64_t seed) { return spikyOutline<b2Vec2>(n, seed); }
inline std::vector<b2Vec2> spiralOutline(int n) { return spiralOutline<b2Vec2>(n); }
inline std::vector<b2Vec2> diamondChainOutline(int k) { return diamondChainOutline<b2Vec2>(k); }

// Teeth on a base whose bottom edge has perEdge points per unit.
inline std::vector<b2Vec2> collinearCombOutline(int k, int perEdge)
{
    // Gives perEdge * k + 1 bottom points and four per tooth, so k = 30 with perEdge = 4 makes 121
    // + 120 = 241. perEdge must be positive, as it is the divisor.
    std::vector<b2Vec2> p;
    for (int i = 0; i <= perEdge * k; ++i)
        p.emplace_back(float(i) / float(perEdge), 0.0f);
    // Runs right to left to keep the outline counter-clockwise after the bottom edge. For k = 1 it
    // adds (1,3), (0.5,3), (0.5,1), (0,1), and the closing edge drops to (0,0).
    for (int j = k - 1; j >= 0; --j) {
        p.emplace_back(float(j) + 1.0f, 3.0f);
        p.emplace_back(float(j) + 0.5f, 3.0f);
        p.emplace_back(float(j) + 0.5f, 1.0f);
        p.emplace_back(float(j), 1.0f);
    }
    return p;
}

// Steps climb from right to left, giving 2k + 2 points. k = 2 yields (0,0), (2,0), (2,1), (1,1),
// (1,2), (0,2), with one reflex corner at (1,1).
inline std::vector<b2Vec2> staircaseOutline(int k)
{
    std::vector<b2Vec2> p{{0.0f, 0.0f}, {float(k), 0.0f}};
    for (int j = k; j > 0; --j) {
        p.emplace_back(float(j), float(k - j + 1));
        p.emplace_back(float(j - 1), float(k - j + 1));
    }
    return p;
}

// Copies stand directly after their originals, making zero-length edges. Index 0 is doubled
// whenever there are points: ten points with every = 7 double indices 0 and 7, giving twelve.
// every must not be 0, because it is a modulus.
inline std::vector<b2Vec2> withRepeatedPoints(const std::vector<b2Vec2>& points, std::size_t every)
{
    std::vector<b2Vec2> p;
    for (std::size_t i = 0; i < points.size(); ++i) {
        p.push_back(points[i]);
        if (i % every == 0)
            p.push_back(points[i]);
    }
    return p;
}

inline std::vector<b2Vec2> scatteredPoints(int n, std::uint64_t seed)
{
    OutlineRandom random(seed);
    std::vector<b2Vec2> p;
    for (int i = 0; i < n; ++i) {
        // x is drawn in its own statement because C++ leaves the evaluation order of function
        // arguments open; two draws in one call could swap x and y between compilers.
        const float x = 10.0f * random.next();
        p.emplace_back(x, 10.0f * random.next());
    }
    return p;
}

inline std::vector<b2Vec2> reversedOutline(const std::vector<b2Vec2>& points)
{
    return std::vector<b2Vec2>(points.rbegin(), points.rend());
}

// Simple outlines of many shapes and sizes, and a few that are not simple
// or hold points that are not numbers.
inline std::vector<OutlineCase> decompositionOutlines()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<OutlineCase> c;
    c.push_back({"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    c.push_back({"squareClockwise", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}});
    c.push_back({"twoPoints", {{0, 0}, {1, 0}}});
    c.push_back({"regular10", starOutline(10, 1, 3.0f, 3.0f)});
    c.push_back({"regular500", starOutline(500, 1, 3.0f, 3.0f)});
    c.push_back({"notched83", notchedOutline(20)});
    c.push_back({"notched403", notchedOutline(100)});
    c.push_back({"notched2003", notchedOutline(500)});
    c.push_back({"notched403Clockwise", reversedOutline(notchedOutline(100))});
    // At 10000 neighbouring floats lie about 0.001 apart, so this shape is rounded far more
    // coarsely than the one at the origin.
    c.push_back({"notched403Far", notchedOutline(100, 10000.0f, -5000.0f)});
    c.push_back({"star40", starOutline(40, 7, 2.0f, 6.0f)});
    c.push_back({"star300", starOutline(300, 11, 2.0f, 6.0f)});
    c.push_back({"star1500", starOutline(1500, 13, 2.0f, 6.0f)});
    c.push_back({"spiky200", spikyOutline(200, 17)});
    c.push_back({"spiky1000", spikyOutline(1000, 19)});
    c.push_back({"spiral", spiralOutline(200)});
    c.push_back({"diamondChain10", diamondChainOutline(10)});
    c.push_back({"diamondChain60", diamondChainOutline(60)});
    c.push_back({"collinearComb", collinearCombOutline(30, 4)});
    c.push_back({"staircase", staircaseOutline(150)});
    c.push_back({"repeatedPoints", withRepeatedPoints(notchedOutline(30), 7)});
    c.push_back({"selfCrossing60", scatteredPoints(60, 23)});
    // The edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1), and the two halves cancel to a signed
    // area of zero.
    c.push_back({"bowtie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    c.push_back({"infVertex", {{inf, 0}, {1, 0}, {0, 1}, {-1, 0.5f}}});
    c.push_back({"nanVertex", {{0, 0}, {1, 0}, {nan, 1}, {1, 1}, {0, 1}, {-1, 0.5f}}});
    std::vector<b2Vec2> p = notchedOutline(50);
    p[40].x = inf;
    c.push_back({"notchedWithInf", p});
    // Built afresh, so the infinity set above does not carry over and this case holds a single bad
    // coordinate.
    p = notchedOutline(50);
    p[77].y = nan;
    c.push_back({"notchedWithNan", p});
    p = notchedOutline(50);
    p[60].x = -inf;
    p[61].y = inf;
    c.push_back({"notchedWithTwoInf", p});
    return c;
}

// FNV-1a over a decomposition's result and every stored piece's vertices,
// bit for bit.
class PiecesDigest {
public:
    void add(std::uint32_t word)
    {
        // Takes the bytes lowest first by shifting, so the result does not depend on the machine's
        // byte order.
        for (int b = 0; b < 4; ++b) {
            m_hash ^= (word >> (8 * b)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }
    // Hashes the representation, not the value: 0.0f and -0.0f compare equal but give different
    // digests. A plain int argument would be ambiguous between the two overloads, so callers pass
    // an exact type.
    void add(float f)
    {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof f);
        __builtin_memcpy(&bits, &f, sizeof bits);
        add(bits);
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 14695981039346656037ull;
};

} // namespace KRN::Test
