#pragma once

// Outlines for the tests and benchmarks of cuts into pieces (the fill's and
// the physics' convex decomposition), made from plain float arithmetic only
// (no library trigonometry), so every build makes the same points. Each is
// a list of any point type made from two floats that a float scales.

#include <cstdint>
#include <vector>

namespace KRN::Test {

// A fixed sequence of numbers in [0, 1).
class OutlineRandom {
public:
    explicit OutlineRandom(std::uint64_t seed) : m_state(seed) {}
    float next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return float((m_state >> 40) & 0xffffff) / float(0x1000000);
    }

private:
    std::uint64_t m_state;
};

// The point at angle 2 pi i / n on the unit circle, from a Taylor series
// on the first octant.
template <class Point>
Point outlineUnitCircle(int i, int n)
{
    const int eighth = (8 * i) / n;
    const float turn = float(8 * i - eighth * n) / float(n); // [0, 1) of an octant
    const float a = turn * (3.14159265359f / 4.0f);
    const float a2 = a * a;
    const float s = a * (1.0f - a2 / 6.0f * (1.0f - a2 / 20.0f * (1.0f - a2 / 42.0f)));
    const float c = 1.0f - a2 / 2.0f * (1.0f - a2 / 12.0f * (1.0f - a2 / 30.0f));
    const float h = 0.70710678f;
    // Rotate by whole octants.
    const Point octant[8] = {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h}};
    const Point r = octant[eighth % 8];
    return Point(r.x * c - r.y * s, r.x * s + r.y * c);
}

// A bar of k notches along its top: 3 + 4k points, counter-clockwise.
template <class Point>
std::vector<Point> notchedOutline(int k, float ox = 0.0f, float oy = 0.0f)
{
    const float height = 2.0f, depth = 1.0f;
    std::vector<Point> p{{ox, oy}, {ox + float(k), oy}, {ox + float(k), oy + height}};
    for (int j = k - 1; j >= 0; --j) {
        const float x = ox + float(j);
        p.emplace_back(x + 0.75f, oy + height);
        p.emplace_back(x + 0.75f, oy + height - depth);
        p.emplace_back(x + 0.25f, oy + height - depth);
        p.emplace_back(x + 0.25f, oy + height);
    }
    return p;
}

// Random radii around the centre: star-shaped, so simple.
template <class Point>
std::vector<Point> starOutline(int n, std::uint64_t seed, float rmin, float rmax)
{
    OutlineRandom random(seed);
    std::vector<Point> p;
    for (int i = 0; i < n; ++i)
        p.push_back((rmin + (rmax - rmin) * random.next()) * outlineUnitCircle<Point>(i, n));
    return p;
}

// Every other point pulled in: half the vertices reflex.
template <class Point>
std::vector<Point> spikyOutline(int n, std::uint64_t seed)
{
    OutlineRandom random(seed);
    std::vector<Point> p;
    for (int i = 0; i < n; ++i)
        p.push_back(((i % 2 ? 1.0f : 5.0f) + random.next()) * outlineUnitCircle<Point>(i, n));
    return p;
}

// A band wound once and a half around the centre.
template <class Point>
std::vector<Point> spiralOutline(int n)
{
    std::vector<Point> outer, inner;
    for (int i = 0; i < n; ++i) {
        const Point u = outlineUnitCircle<Point>(i % (2 * n / 3), 2 * n / 3);
        const float r = 1.0f + 3.0f * float(i) / float(n);
        outer.push_back((r + 0.5f) * u);
        inner.push_back(r * u);
    }
    std::vector<Point> p(outer);
    p.insert(p.end(), inner.rbegin(), inner.rend());
    return p;
}

// Diamonds touching at their side corners: the outline pinches at each.
template <class Point>
std::vector<Point> diamondChainOutline(int k)
{
    std::vector<Point> p;
    for (int j = 0; j < k; ++j) {
        p.emplace_back(float(2 * j), 0.0f);
        p.emplace_back(float(2 * j + 1), -1.0f);
    }
    p.emplace_back(float(2 * k), 0.0f);
    for (int j = k - 1; j >= 0; --j) {
        p.emplace_back(float(2 * j + 1), 1.0f);
        if (j > 0)
            p.emplace_back(float(2 * j), 0.0f);
    }
    return p;
}

} // namespace KRN::Test
