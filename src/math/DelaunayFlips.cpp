#include "math/DelaunayFlips.h"

#include "math/Predicates.h"

#include <algorithm>
#include <deque>

// Notes on the method.
//
// Each triangle keeps its neighbour across each of its edges, so a flip
// rewrites two triangles and two back links. The neighbours are found by
// sorting the triangles' edges by their two ends (two passes of a counting
// sort over the point indices, so linear): the two sides of a shared edge
// then lie next to each other. The outline's edges go into the same sort,
// and an edge that meets one of them gets no neighbour: the flips see it as
// a border.
//
// The edges to test wait on a stack: all shared edges at first, then the
// four outer edges of each flipped quad. An entry whose triangle no longer
// runs that edge was flipped away and is skipped; whatever replaced it was
// pushed by that flip. The circle test is exact (math/Predicates.h), and a
// flip needs the fourth point strictly inside, so four points on one circle
// (a rectangle's corners) stay as cut. The flips end in any case (each one
// makes the triangulation strictly closer to the Delaunay one); the cap
// bounds the work on outlines that would need many.
//
// A fan grows from one triangle around each of its corners in turn, both
// ways, while the piece stays convex (at most half a turn about the apex),
// and takes the apex that gathers the most triangles. Each try walks no
// further than the piece finally taken, so grouping is linear in the
// triangles.

namespace KRN::DelaunayFlips {

namespace {

using Triangle = Triangulation::Triangle;
using Edge = Triangulation::Edge;
using Across = std::array<u32, 3>;

constexpr u32 None = ~u32(0);

// For each triangle the neighbour across each slot's edge (from corner k to
// k + 1), None where no other triangle runs that edge the other way, or
// where the edge is one of `fixed`.
void neighbours(size_t points, const std::vector<Triangle>& triangles, const std::vector<Edge>& fixed,
                std::vector<Across>& across)
{
    const u32 halves = u32(triangles.size() * 3), count = halves + u32(fixed.size());
    across.assign(triangles.size(), {None, None, None});
    // Item i < halves: edge i % 3 of triangle i / 3; then the fixed edges.
    std::vector<u32> lo(count), hi(count);
    for (u32 i = 0; i < count; ++i) {
        const u32 a = i < halves ? triangles[i / 3][i % 3] : fixed[i - halves][0];
        const u32 b = i < halves ? triangles[i / 3][(i % 3 + 1) % 3] : fixed[i - halves][1];
        lo[i] = std::min(a, b);
        hi[i] = std::max(a, b);
    }
    // By the higher end, then (stably) by the lower.
    std::vector<u32> byHigh(count), order(count), start(points + 1);
    auto sortBy = [&](const std::vector<u32>& key, const u32* from, std::vector<u32>& to) {
        std::fill(start.begin(), start.end(), 0u);
        for (u32 i = 0; i < count; ++i)
            ++start[key[from ? from[i] : i] + 1];
        for (size_t v = 1; v <= points; ++v)
            start[v] += start[v - 1];
        for (u32 i = 0; i < count; ++i) {
            const u32 item = from ? from[i] : i;
            to[start[key[item]]++] = item;
        }
    };
    sortBy(hi, nullptr, byHigh);
    sortBy(lo, byHigh.data(), order);
    for (u32 first = 0; first < count;) {
        u32 last = first + 1;
        while (last < count && lo[order[last]] == lo[order[first]] && hi[order[last]] == hi[order[first]])
            ++last;
        // Two triangles' edges, running opposite ways, and nothing else.
        if (last - first == 2 && order[first] < halves && order[first + 1] < halves) {
            const u32 h = order[first], g = order[first + 1];
            if (triangles[h / 3][h % 3] != triangles[g / 3][g % 3]) {
                across[h / 3][h % 3] = g / 3;
                across[g / 3][g % 3] = h / 3;
            }
        }
        first = last;
    }
}

// The slot of the edge a b in the triangle (the edge from corner k to k + 1), or 3.
int slotOf(const Triangle& t, u32 a, u32 b)
{
    for (int k = 0; k < 3; ++k)
        if (t[k] == a && t[(k + 1) % 3] == b)
            return k;
    return 3;
}

// The slot of the corner a in the triangle.
int cornerOf(const Triangle& t, u32 a) { return t[0] == a ? 0 : t[1] == a ? 1 : 2; }

} // namespace

size_t flip(const std::vector<V2f>& points, std::vector<Triangle>& triangles, const std::vector<Edge>& outlineEdges,
            size_t maxFlips)
{
    const u32 n = u32(triangles.size());
    std::vector<Across> across;
    neighbours(points.size(), triangles, outlineEdges, across);
    struct Pending {
        u32 triangle, a, b;
    };
    std::vector<Pending> pending;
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
        const Pending e = pending.back();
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
        const V2f pa = points[a], pb = points[b], pc = points[c], pd = points[d];
        // The quad a d b c, counter-clockwise: its other diagonal c d.
        if (Predicates::orient(pa, pd, pc) <= 0 || Predicates::orient(pd, pb, pc) <= 0 ||
            Predicates::inCircle(pa, pb, pc, pd) <= 0)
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
    std::vector<Across> across;
    neighbours(points.size(), triangles, {}, across);
    std::vector<bool> used(triangles.size(), false);
    auto turn = [&points](u32 a, u32 b, u32 c) { return Predicates::orient(points[a], points[b], points[c]); };
    // The unused neighbour of t across its edge from corner k, or None.
    auto unusedAcross = [&](u32 t, int k) {
        const u32 u = across[t][k];
        return u == None || used[u] ? None : u;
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
            // Counter-clockwise about the apex: the next triangle lies across
            // the last one's edge from its rim's end to the apex.
            for (u32 last = seed, t; (t = unusedAcross(last, (cornerOf(triangles[last], apex) + 2) % 3)) != None;) {
                const u32 r = triangles[t][(cornerOf(triangles[t], apex) + 2) % 3];
                if (turn(rim[rim.size() - 2], rim.back(), r) < 0 || turn(apex, rim.front(), r) <= 0)
                    break;
                rim.push_back(r);
                members.push_back(t);
                last = t;
            }
            // Clockwise: the triangle before lies across the first one's edge
            // from the apex to its rim's start.
            for (u32 first = seed, t; (t = unusedAcross(first, cornerOf(triangles[first], apex))) != None;) {
                const u32 s = triangles[t][(cornerOf(triangles[t], apex) + 1) % 3];
                if (turn(s, rim.front(), rim[1]) < 0 || turn(apex, s, rim.back()) <= 0)
                    break;
                rim.push_front(s);
                members.push_back(t);
                first = t;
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
