#include "math/DelaunayFlips.h"

#include <cmath>
#include <deque>
#include <unordered_map>

// Notes on the method.
//
// Each triangle keeps its neighbour across each of its edges, so a flip
// rewrites two triangles and two back links. The edges to test wait on a
// stack: all shared edges at first, then the four outer edges of each
// flipped quad. An entry whose triangle no longer runs that edge was flipped
// away and is skipped; whatever replaced it was pushed by that flip.
//
// The circle test is the usual determinant, taken in double from the
// points' floats, and a flip needs it above a small share of the sum of its
// terms' sizes: four corners of a rectangle, on one circle, stay as cut
// rather than flip back and forth on rounding. The flips end in any case
// (each one makes the triangulation strictly closer to the Delaunay one);
// the cap bounds the work on outlines that would need many.
//
// A fan grows from one triangle around each of its corners in turn, both
// ways, while the piece stays convex (at most half a turn about the apex),
// and takes the apex that gathers the most triangles. Each try walks no
// further than the piece finally taken, so grouping is linear in the
// triangles.

namespace KRN::DelaunayFlips {

namespace {

using Triangle = Triangulation::Triangle;

constexpr u32 None = ~u32(0);
// Share of the circle test's terms below which four points count as on one circle.
constexpr double CircleTolerance = 1e-9;

struct Q {
    double x, y;
};

Q at(const std::vector<V2f>& points, u32 i) { return {double(points[i].x), double(points[i].y)}; }

// Twice the signed area of a b c: positive when it turns left.
double cross(const Q& a, const Q& b, const Q& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// d lies inside the circle through the counter-clockwise a b c.
bool insideCircle(const Q& a, const Q& b, const Q& c, const Q& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy, ab = adx * bdy - bdx * ady;
    const double det = al * bc + bl * ca + cl * ab;
    const double size = al * std::fabs(bc) + bl * std::fabs(ca) + cl * std::fabs(ab);
    return det > CircleTolerance * size;
}

u64 key(u32 a, u32 b) { return (u64(a) << 32) | b; }

// Each triangle by the edges it runs: a neighbour across a b runs it as b a.
std::unordered_map<u64, u32> edgesOf(const std::vector<Triangle>& triangles)
{
    std::unordered_map<u64, u32> byEdge;
    byEdge.reserve(triangles.size() * 3);
    for (u32 t = 0; t < triangles.size(); ++t)
        for (int e = 0; e < 3; ++e)
            byEdge[key(triangles[t][e], triangles[t][(e + 1) % 3])] = t;
    return byEdge;
}

// The slot of the edge a b in the triangle (the edge from corner k to k + 1), or 3.
int slotOf(const Triangle& t, u32 a, u32 b)
{
    for (int k = 0; k < 3; ++k)
        if (t[k] == a && t[(k + 1) % 3] == b)
            return k;
    return 3;
}

// The corner of t that is neither a nor b.
u32 third(const Triangle& t, u32 a, u32 b) { return t[0] != a && t[0] != b ? t[0] : t[1] != a && t[1] != b ? t[1] : t[2]; }

} // namespace

size_t flip(const std::vector<V2f>& points, std::vector<Triangle>& triangles, size_t maxFlips)
{
    const u32 n = u32(triangles.size());
    // Neighbour across each slot's edge.
    std::vector<std::array<u32, 3>> across(n, {None, None, None});
    {
        const std::unordered_map<u64, u32> byEdge = edgesOf(triangles);
        for (u32 t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k) {
                const auto found = byEdge.find(key(triangles[t][(k + 1) % 3], triangles[t][k]));
                if (found != byEdge.end())
                    across[t][k] = found->second;
            }
    }
    struct Edge {
        u32 triangle, a, b;
    };
    std::vector<Edge> pending;
    for (u32 t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            if (across[t][k] != None && across[t][k] > t)
                pending.push_back({t, triangles[t][k], triangles[t][(k + 1) % 3]});

    // Points the neighbour across a b of `from` back at `to`.
    auto relink = [&](u32 neighbour, u32 a, u32 b, u32 to) {
        if (neighbour == None)
            return;
        const int k = slotOf(triangles[neighbour], b, a);
        if (k < 3)
            across[neighbour][k] = to;
    };

    size_t flips = 0;
    while (!pending.empty() && flips < maxFlips) {
        const Edge e = pending.back();
        pending.pop_back();
        const u32 i = e.triangle;
        const int k = slotOf(triangles[i], e.a, e.b);
        if (k == 3 || across[i][k] == None)
            continue;
        const u32 j = across[i][k];
        const int m = slotOf(triangles[j], e.b, e.a);
        if (m == 3)
            continue;
        const u32 a = e.a, b = e.b, c = triangles[i][(k + 2) % 3], d = triangles[j][(m + 2) % 3];
        const Q qa = at(points, a), qb = at(points, b), qc = at(points, c), qd = at(points, d);
        // The quad a d b c, counter-clockwise: its other diagonal c d.
        if (cross(qa, qd, qc) <= 0.0 || cross(qd, qb, qc) <= 0.0 || !insideCircle(qa, qb, qc, qd))
            continue;
        const u32 bc = across[i][(k + 1) % 3], ca = across[i][(k + 2) % 3];
        const u32 ad = across[j][(m + 1) % 3], db = across[j][(m + 2) % 3];
        triangles[i] = {a, d, c};
        across[i] = {ad, j, ca};
        triangles[j] = {d, b, c};
        across[j] = {db, bc, i};
        relink(ad, a, d, i);
        relink(bc, b, c, j);
        pending.push_back({i, a, d});
        pending.push_back({i, c, a});
        pending.push_back({j, d, b});
        pending.push_back({j, b, c});
        ++flips;
    }
    return flips;
}

void fans(const std::vector<V2f>& points, const std::vector<Triangle>& triangles,
          std::vector<Triangulation::Piece>& pieces)
{
    pieces.clear();
    const std::unordered_map<u64, u32> byEdge = edgesOf(triangles);
    std::vector<bool> used(triangles.size(), false);
    auto turn = [&points](u32 a, u32 b, u32 c) { return cross(at(points, a), at(points, b), at(points, c)); };
    // The unused triangle running the edge a b, or None.
    auto running = [&](u32 a, u32 b) {
        const auto found = byEdge.find(key(a, b));
        return found == byEdge.end() || used[found->second] ? None : found->second;
    };

    std::deque<u32> rim, bestRim;
    std::vector<u32> members, bestMembers;
    for (u32 seed = 0; seed < triangles.size(); ++seed) {
        if (used[seed])
            continue;
        u32 bestApex = None;
        for (int k = 0; k < 3; ++k) {
            const u32 apex = triangles[seed][k];
            rim.assign({triangles[seed][(k + 1) % 3], triangles[seed][(k + 2) % 3]});
            members.assign({seed});
            // Counter-clockwise about the apex: the next triangle runs apex -> last.
            for (u32 t; (t = running(apex, rim.back())) != None;) {
                const u32 r = third(triangles[t], apex, rim.back());
                if (turn(rim[rim.size() - 2], rim.back(), r) < 0.0 || turn(apex, rim.front(), r) <= 0.0)
                    break;
                rim.push_back(r);
                members.push_back(t);
            }
            // Clockwise: the triangle before runs first -> apex.
            for (u32 t; (t = running(rim.front(), apex)) != None;) {
                const u32 s = third(triangles[t], rim.front(), apex);
                if (turn(s, rim.front(), rim[1]) < 0.0 || turn(apex, s, rim.back()) <= 0.0)
                    break;
                rim.push_front(s);
                members.push_back(t);
            }
            if (bestApex == None || members.size() > bestMembers.size()) {
                bestApex = apex;
                bestRim.swap(rim);
                bestMembers.swap(members);
            }
        }
        for (u32 t : bestMembers)
            used[t] = true;
        Triangulation::Piece piece;
        piece.reserve(bestRim.size() + 1);
        piece.push_back(bestApex);
        piece.insert(piece.end(), bestRim.begin(), bestRim.end());
        pieces.push_back(std::move(piece));
    }
}

} // namespace KRN::DelaunayFlips
