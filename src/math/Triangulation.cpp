#include "math/Triangulation.h"

#include <algorithm>
#include <unordered_map>

// Notes on the method.
//
// Turns and point-in-triangle tests are signs of cross products, taken in
// double from the outline's floats, so a point on an edge (teeth whose tips
// line up, level coordinates in the hundreds) is not rounded to either side.
// An ear is clipped only when no other point of the outline lies in its
// triangle or on its border; by the two-ears theorem a simple outline always
// has such an ear, so the cut never stops short. A point on a straight line
// between its neighbours may go as a flat ear that adds no triangle. A point
// repeated elsewhere in the outline (where it touches itself) does not stop
// the ears at its copy.
//
// Merging walks the triangles in the order they were cut: a piece grows by
// every neighbour across one of its edges that keeps it convex.
//
// An ear test looks at every remaining point and a clip may come only after
// every remaining corner failed one, so the cut is cubic in the number of
// points at worst; it runs when an outline changes, not per frame.

namespace KRN::Triangulation {

namespace {

struct P {
    double x, y;
    bool operator==(const P& o) const { return x == o.x && y == o.y; }
};

// Twice the signed area of a b c: positive when it turns left.
double cross(const P& a, const P& b, const P& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// In the triangle a b c (counter-clockwise) or on its border.
bool inOrOn(const P& a, const P& b, const P& c, const P& p)
{
    return cross(a, b, p) >= 0.0 && cross(b, c, p) >= 0.0 && cross(c, a, p) >= 0.0;
}

// The segments a b and c d cross at a point inside both.
bool crossing(const P& a, const P& b, const P& c, const P& d)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0));
}

bool crossesItself(const std::vector<P>& p)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours across the closing edge
            if (crossing(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return true;
        }
    return false;
}

} // namespace

bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles)
{
    triangles.clear();
    // The distinct points in order, with the index each came from.
    std::vector<u32> index;
    std::vector<P> p;
    for (u32 i = 0; i < outline.size(); ++i) {
        const P q{double(outline[i].x), double(outline[i].y)};
        if (p.empty() || !(p.back() == q)) {
            p.push_back(q);
            index.push_back(i);
        }
    }
    while (p.size() > 1 && p.back() == p.front()) {
        p.pop_back();
        index.pop_back();
    }
    const size_t n = p.size();
    if (n < 3)
        return false;
    double area = 0.0;
    for (size_t i = 0; i < n; ++i)
        area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    if (area == 0.0 || crossesItself(p))
        return false;
    if (area < 0.0) {
        std::reverse(p.begin(), p.end());
        std::reverse(index.begin(), index.end());
    }

    std::vector<u32> prev(n), next(n);
    for (u32 i = 0; i < n; ++i) {
        prev[i] = i == 0 ? u32(n - 1) : i - 1;
        next[i] = i + 1 == n ? 0 : i + 1;
    }
    // `turn` is the corner's, cross(a, b, c).
    auto isEar = [&](u32 i, double turn) {
        const P& a = p[prev[i]];
        const P& b = p[i];
        const P& c = p[next[i]];
        if (turn <= 0.0)
            return turn == 0.0; // flat: clipped without a triangle; reflex: no ear
        for (u32 k = next[next[i]]; k != prev[i]; k = next[k]) {
            const P& q = p[k];
            if (q == a || q == b || q == c)
                continue;
            if (inOrOn(a, b, c, q))
                return false;
        }
        return true;
    };

    triangles.reserve(n - 2);
    size_t left = n;
    u32 i = 0;
    // Steps since the last clip: a whole round without an ear ends the cut.
    size_t idle = 0;
    while (left > 3) {
        const double turn = cross(p[prev[i]], p[i], p[next[i]]);
        if (!isEar(i, turn)) {
            if (++idle > left) {
                triangles.clear();
                return false;
            }
            i = next[i];
            continue;
        }
        const u32 a = prev[i], c = next[i];
        if (turn > 0.0)
            triangles.push_back({index[a], index[i], index[c]});
        next[a] = c;
        prev[c] = a;
        --left;
        idle = 0;
        i = a; // the corner before may have become an ear
    }
    if (cross(p[prev[i]], p[i], p[next[i]]) > 0.0)
        triangles.push_back({index[prev[i]], index[i], index[next[i]]});
    return !triangles.empty();
}

bool convexPieces(const std::vector<V2f>& outline, std::vector<Piece>& pieces)
{
    pieces.clear();
    std::vector<Triangle> triangles;
    if (!triangulate(outline, triangles))
        return false;
    // Each triangle by its edges, as they run in it: the neighbour across an
    // edge a b runs it as b a.
    auto key = [](u32 a, u32 b) { return (u64(a) << 32) | b; };
    std::unordered_map<u64, u32> byEdge;
    for (u32 t = 0; t < triangles.size(); ++t)
        for (int e = 0; e < 3; ++e)
            byEdge[key(triangles[t][e], triangles[t][(e + 1) % 3])] = t;
    auto turn = [&outline](u32 a, u32 b, u32 c) {
        const P pa{outline[a].x, outline[a].y}, pb{outline[b].x, outline[b].y}, pc{outline[c].x, outline[c].y};
        return cross(pa, pb, pc);
    };

    std::vector<bool> used(triangles.size(), false);
    for (u32 seed = 0; seed < triangles.size(); ++seed) {
        if (used[seed])
            continue;
        used[seed] = true;
        Piece piece(triangles[seed].begin(), triangles[seed].end());
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t j = 0; j < piece.size(); ++j) {
                const size_t m = piece.size();
                const u32 a = piece[j], b = piece[(j + 1) % m];
                const auto across = byEdge.find(key(b, a));
                if (across == byEdge.end() || used[across->second])
                    continue;
                const Triangle& t = triangles[across->second];
                const u32 w = t[0] != a && t[0] != b ? t[0] : t[1] != a && t[1] != b ? t[1] : t[2];
                // w goes between a and b: the piece stays convex at all three.
                if (turn(piece[(j + m - 1) % m], a, w) < 0.0 || turn(a, w, b) < 0.0 ||
                    turn(w, b, piece[(j + 2) % m]) < 0.0)
                    continue;
                used[across->second] = true;
                piece.insert(piece.begin() + std::ptrdiff_t(j + 1), w);
                grew = true;
            }
        }
        pieces.push_back(std::move(piece));
    }
    return true;
}

} // namespace KRN::Triangulation
