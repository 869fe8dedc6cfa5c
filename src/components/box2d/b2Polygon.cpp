#include "components/box2d/b2Polygon.h"

#include "platform/os/Logger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

// Notes on the method.
//
// Triangulation works on a clockwise outline: a vertex whose edges turn left
// is reflex there. Of all ears, the one whose triangle is least thin (the
// smallest cross product of its unit edge directions) is clipped first, which
// keeps slivers out of the result as long as possible. An outline that touches
// itself is cut at the touching point first: ear clipping cannot pass through
// a pinch.
//
// Merging walks the triangles twice per piece so that a triangle rejected
// early can still join once a neighbour made its shared edge part of the
// piece.
//
// Both steps give, bit for bit, what the plain loops above describe, without
// their cubic and quadratic cost on outlines of thousands of points. Clipping
// ranks the corners by score and tests them for being ears only as the
// ranking reaches them; a clip changes only the two neighbours of the clipped
// corner and the corners whose triangle held it. The inside test looks only
// at vertices in grid cells under the triangle's bounding box (it is a float
// test that is not exact for thin triangles, so nothing finer can stand in
// for it). Merging visits, in the same order, only the triangles that share
// an edge with the piece: any other one cannot be added.

namespace KRN {

namespace {

constexpr float kEpsilon = FLT_EPSILON; // 2^-23

float cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }

b2Vec2 vertex(const b2Polygon& p, int i) { return b2Vec2(p.x[i], p.y[i]); }

// Unit length when long enough to normalise safely; unchanged otherwise.
b2Vec2 unitOrSelf(b2Vec2 v)
{
    const float length = v.Length();
    if (length >= kEpsilon)
        v *= 1.0f / length;
    return v;
}

bool finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// The denominator of the triangle's barycentric coordinates, the same for
// every point tested: where it is 0 or not a number nothing is inside.
float insideDenominator(const b2Triangle& t)
{
    const float ax = t.x[2] - t.x[0];
    const float ay = t.y[2] - t.y[0];
    const float bx = t.x[1] - t.x[0];
    const float by = t.y[1] - t.y[0];
    const float aa = ax * ax + ay * ay;
    const float ab = ax * bx + ay * by;
    const float bb = bx * bx + by * by;
    return aa * bb - ab * ab;
}

// Whether the corner at i turns the wrong way for an ear of a clockwise
// outline.
bool reflexCorner(const float* xs, const float* ys, int prev, int i, int next)
{
    const b2Vec2 e0(xs[i] - xs[prev], ys[i] - ys[prev]);
    const b2Vec2 e1(xs[next] - xs[i], ys[next] - ys[i]);
    return cross(e0, e1) > 0.0f;
}

b2Triangle earTriangle(const float* xs, const float* ys, int prev, int i, int next)
{
    return b2Triangle(xs[i], ys[i], xs[next], ys[next], xs[prev], ys[prev]);
}

// How far the ear is from a sliver: the smallest cross product of its unit
// edge directions.
float earScore(const float* xs, const float* ys, int prev, int i, int next)
{
    const b2Vec2 vPrev(xs[prev], ys[prev]);
    const b2Vec2 vEar(xs[i], ys[i]);
    const b2Vec2 vNext(xs[next], ys[next]);
    const b2Vec2 d1 = unitOrSelf(vNext - vEar);
    const b2Vec2 d2 = unitOrSelf(vEar - vPrev);
    const b2Vec2 d3 = unitOrSelf(vPrev - vNext);
    return std::min({std::fabs(cross(d1, d2)), std::fabs(cross(d2, d3)), std::fabs(cross(d3, d1))});
}

// The two vertices of an outline touch: within the pinch tolerance on both
// axes (a coordinate that is not a number touches everything).
bool pinched(const float* xs, const float* ys, int i, int k)
{
    return !(std::fabs(xs[i] - xs[k]) >= kPinchTolerance || std::fabs(ys[i] - ys[k]) >= kPinchTolerance);
}

// The outline's vertices sorted into about one grid cell per vertex over
// their bounding box, for finding the vertices inside a box. Vertices with a
// coordinate that is not finite are kept apart and offered to every search.
class OutlineGrid {
public:
    OutlineGrid(const float* xs, const float* ys, int n)
    {
        m_slot.assign(n, -1);
        m_cellOf.assign(n, -1);
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (int i = 0; i < n; ++i) {
            if (!finite(xs[i], ys[i])) {
                m_loose.push_back(i);
                continue;
            }
            minX = std::min(minX, double(xs[i]));
            maxX = std::max(maxX, double(xs[i]));
            minY = std::min(minY, double(ys[i]));
            maxY = std::max(maxY, double(ys[i]));
        }
        const int placed = n - static_cast<int>(m_loose.size());
        if (placed == 0)
            return;
        const double width = maxX - minX, height = maxY - minY;
        if (width > 0.0 && height > 0.0)
            m_columns = static_cast<int>(std::clamp(std::sqrt(placed * width / height), 1.0, double(placed)));
        else if (width > 0.0)
            m_columns = placed;
        m_rows = std::max(1, std::min(placed, (placed + m_columns - 1) / m_columns));
        if (height == 0.0)
            m_rows = 1;
        m_minX = minX;
        m_minY = minY;
        m_scaleX = width > 0.0 ? m_columns / width : 0.0;
        m_scaleY = height > 0.0 ? m_rows / height : 0.0;

        std::vector<int> cellOf(n, -1);
        m_start.assign(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
        for (int i = 0; i < n; ++i) {
            if (!finite(xs[i], ys[i]))
                continue;
            cellOf[i] = row(ys[i]) * m_columns + column(xs[i]);
            ++m_start[cellOf[i] + 1];
        }
        for (std::size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_items.resize(placed);
        m_end.assign(m_start.begin(), m_start.end() - 1);
        for (int i = 0; i < n; ++i) {
            if (cellOf[i] < 0)
                continue;
            m_slot[i] = m_end[cellOf[i]]++;
            m_items[m_slot[i]] = i;
        }
        m_cellOf = std::move(cellOf);
    }

    // Searches no longer offer vertex i.
    void remove(int i)
    {
        if (m_slot[i] < 0) {
            m_loose.erase(std::find(m_loose.begin(), m_loose.end(), i));
            return;
        }
        const int last = --m_end[m_cellOf[i]];
        const int moved = m_items[last];
        m_items[m_slot[i]] = moved;
        m_slot[moved] = m_slot[i];
        m_slot[i] = -1;
        m_cellOf[i] = -1;
    }

    // Calls visit(k) for every vertex k that may lie in the box (and those
    // kept apart) until it returns true; whether one did.
    template <class Visit>
    bool any(float minX, float maxX, float minY, float maxY, Visit&& visit) const
    {
        for (int k : m_loose)
            if (visit(k))
                return true;
        if (m_items.empty())
            return false;
        int c0 = 0, c1 = m_columns - 1, r0 = 0, r1 = m_rows - 1;
        // A box with an edge that is not finite (or not a number) is
        // searched whole.
        if (std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)) {
            c0 = column(minX);
            c1 = column(maxX);
            r0 = row(minY);
            r1 = row(maxY);
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = r * m_columns + c0; c <= r * m_columns + c1; ++c)
                for (int k = m_start[c]; k < m_end[c]; ++k)
                    if (visit(m_items[k]))
                        return true;
        return false;
    }

private:
    // Rounding is monotonic, so a coordinate within a box falls in a cell
    // within the box's cells.
    int column(double x) const { return cell((x - m_minX) * m_scaleX, m_columns); }
    int row(double y) const { return cell((y - m_minY) * m_scaleY, m_rows); }
    static int cell(double at, int count) { return static_cast<int>(std::clamp(std::floor(at), 0.0, double(count - 1))); }

    std::vector<int> m_loose;
    std::vector<int> m_start; // per cell (row major), its first item
    std::vector<int> m_end;   // per cell, one past its last item
    std::vector<int> m_items;
    std::vector<int> m_slot;   // per vertex, its place in m_items, or -1
    std::vector<int> m_cellOf; // per vertex, its cell, or -1
    int m_columns = 1, m_rows = 1;
    double m_minX = 0.0, m_minY = 0.0, m_scaleX = 0.0, m_scaleY = 0.0;
};

// The first pair (i, k), k >= i + 2, of vertices that touch, in the order
// i, then k; false when the outline touches itself nowhere.
bool findPinch(const float* xs, const float* ys, int n, int* first, int* second)
{
    if (n < 3)
        return false;
    const OutlineGrid grid(xs, ys, n);
    // Wider than the tolerance: the box's edges are rounded.
    const float reach = 2.0f * kPinchTolerance;
    for (int i = 0; i < n; ++i) {
        int partner = n;
        grid.any(xs[i] - reach, xs[i] + reach, ys[i] - reach, ys[i] + reach, [&](int k) {
            if (k >= i + 2 && k < partner && pinched(xs, ys, i, k))
                partner = k;
            return false;
        });
        if (partner < n) {
            *first = i;
            *second = partner;
            return true;
        }
    }
    return false;
}

// Ear clipping of an outline that touches itself nowhere, choosing as the
// plain loop does: the ear of the highest score, the first in outline order
// among equals. Corners are ranked by score before anyone knows whether they
// are ears; going down the ranking, the first corner found to be an ear is
// the one to clip, and only the corners passed on the way were tested. A
// corner's finding holds until its neighbours change or, for one that is no
// ear, until the vertex found inside its triangle is clipped.
class EarClipper {
public:
    EarClipper(const float* xs, const float* ys, int n)
        : m_xs(xs), m_ys(ys), m_n(n), m_prev(n), m_next(n), m_alive(n, 1), m_state(n, Unranked), m_score(n, 0.0f),
          m_witness(n, -1), m_hint(n, -1), m_witnessing(n), m_grid(xs, ys, n)
    {
        for (int i = 0; i < n; ++i) {
            m_prev[i] = i == 0 ? n - 1 : i - 1;
            m_next[i] = i == n - 1 ? 0 : i + 1;
        }
    }

    // The triangles as the plain loop makes them; -1 when it found no ear
    // at all.
    int run(std::vector<b2Triangle>& triangles)
    {
        for (int i = 0; i < m_n; ++i)
            rank(i);
        int m = m_n;
        int head = 0; // the alive vertex of the lowest index
        while (m > 3) {
            const int ear = bestEar();
            if (ear < 0)
                return triangles.empty() ? -1 : static_cast<int>(triangles.size());
            const int prev = m_prev[ear], next = m_next[ear];
            triangles.emplace_back(m_xs[ear], m_ys[ear], m_xs[next], m_ys[next], m_xs[prev], m_ys[prev]);
            unrank(ear);
            m_alive[ear] = 0;
            m_grid.remove(ear);
            m_next[prev] = next;
            m_prev[next] = prev;
            if (ear == head)
                head = next;
            if (--m == 3)
                break;
            rank(prev);
            rank(next);
            std::vector<int> blocked;
            blocked.swap(m_witnessing[ear]);
            for (int j : blocked) {
                if (!m_alive[j] || m_state[j] != Blocked || m_witness[j] != ear)
                    continue;
                m_hint[j] = ear;
                list(j, Unknown);
            }
        }
        // The last three in outline order a < b < c give the triangle (b, c, a).
        const int a = head, b = m_next[a], c = m_next[b];
        triangles.emplace_back(m_xs[b], m_ys[b], m_xs[c], m_ys[c], m_xs[a], m_ys[a]);
        return static_cast<int>(triangles.size());
    }

private:
    enum State : char {
        Unranked, // reflex, or a score that is not a number: never chosen
        Unknown,  // ranked, not yet tested
        Ear,      // ranked, tested
        Blocked,  // tested: m_witness lies inside its triangle
    };

    struct Order {
        bool operator()(const std::pair<float, int>& a, const std::pair<float, int>& b) const
        {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        }
    };

    void list(int i, State state)
    {
        if (m_state[i] != Unknown && m_state[i] != Ear)
            m_ranking.insert({m_score[i], i});
        m_state[i] = state;
    }

    void unrank(int i)
    {
        if (m_state[i] == Unknown || m_state[i] == Ear)
            m_ranking.erase({m_score[i], i});
        m_state[i] = Unranked;
    }

    // The corner's neighbours are new: rank it afresh.
    void rank(int i)
    {
        unrank(i);
        const int prev = m_prev[i], next = m_next[i];
        if (reflexCorner(m_xs, m_ys, prev, i, next))
            return;
        const float score = earScore(m_xs, m_ys, prev, i, next);
        // A score that is not a number never beats the plain loop's best.
        if (std::isnan(score))
            return;
        m_score[i] = score;
        list(i, Unknown);
    }

    int bestEar()
    {
        while (!m_ranking.empty()) {
            const int i = m_ranking.begin()->second;
            if (m_state[i] == Ear || test(i))
                return i;
        }
        return -1;
    }

    // Whether no other vertex lies inside the corner's triangle, as IsEar
    // tells; a corner that is no ear leaves the ranking.
    bool test(int i)
    {
        const int prev = m_prev[i], next = m_next[i];
        const b2Triangle ear = earTriangle(m_xs, m_ys, prev, i, next);
        auto holds = [&](int k) {
            return k >= 0 && m_alive[k] && k != i && k != prev && k != next && ear.IsInside(m_xs[k], m_ys[k]);
        };
        const float denominator = insideDenominator(ear);
        if (denominator == 0.0f || std::isnan(denominator)) {
            m_state[i] = Ear; // a flat triangle holds nothing
            return true;
        }
        // A triangle that changed a little mostly still holds the vertex
        // found in it before, or one next to the one that went.
        const int hint = m_hint[i];
        int inside = -1;
        for (int k : {m_witness[i], hint, hint >= 0 ? m_prev[hint] : -1, hint >= 0 ? m_next[hint] : -1})
            if (inside < 0 && holds(k))
                inside = k;
        if (inside < 0) {
            const float minX = std::min({ear.x[0], ear.x[1], ear.x[2]});
            const float maxX = std::max({ear.x[0], ear.x[1], ear.x[2]});
            const float minY = std::min({ear.y[0], ear.y[1], ear.y[2]});
            const float maxY = std::max({ear.y[0], ear.y[1], ear.y[2]});
            m_grid.any(minX, maxX, minY, maxY, [&](int k) {
                if (!holds(k))
                    return false;
                inside = k;
                return true;
            });
        }
        if (inside < 0) {
            m_state[i] = Ear;
            return true;
        }
        unrank(i);
        m_state[i] = Blocked;
        m_witness[i] = inside;
        m_witnessing[inside].push_back(i);
        return false;
    }

    const float* m_xs;
    const float* m_ys;
    int m_n;
    std::vector<int> m_prev, m_next;
    std::vector<char> m_alive;
    std::vector<State> m_state;
    std::vector<float> m_score;
    std::vector<int> m_witness;                 // a vertex inside a blocked corner's triangle (kept as a hint)
    std::vector<int> m_hint;                    // the last witness clipped, near which another may lie
    std::vector<std::vector<int>> m_witnessing; // per vertex: the corners it was found blocking
    std::set<std::pair<float, int>, Order> m_ranking;
    OutlineGrid m_grid;
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A corner's identity for exact matching: equal coordinates give equal keys
// (0 and -0 alike).
std::uint64_t cornerKey(float x, float y)
{
    const float cx = x + 0.0f, cy = y + 0.0f;
    std::uint32_t bx, by;
    std::memcpy(&bx, &cx, sizeof bx);
    std::memcpy(&by, &cy, sizeof by);
    return (std::uint64_t(bx) << 32) | by;
}

// Which triangles have a corner at a point, or an edge between two points.
class TriangleIndex {
public:
    TriangleIndex(const b2Triangle* triangles, int count)
    {
        for (int t = 0; t < count; ++t) {
            std::uint64_t keys[3];
            bool matchable[3];
            for (int v = 0; v < 3; ++v) {
                matchable[v] = !std::isnan(triangles[t].x[v]) && !std::isnan(triangles[t].y[v]);
                keys[v] = cornerKey(triangles[t].x[v], triangles[t].y[v]);
                if (matchable[v])
                    m_corners.emplace_back(keys[v], t);
            }
            for (int v = 0; v < 3; ++v) {
                const int w = (v + 1) % 3;
                if (matchable[v] && matchable[w])
                    m_edges.push_back({edgeKey(keys[v], keys[w]), t});
            }
        }
        std::sort(m_corners.begin(), m_corners.end());
        std::sort(m_edges.begin(), m_edges.end());
    }

    template <class Visit>
    void forCorner(std::uint64_t key, Visit&& visit) const
    {
        auto it = std::lower_bound(m_corners.begin(), m_corners.end(), std::make_pair(key, -1));
        for (; it != m_corners.end() && it->first == key; ++it)
            visit(it->second);
    }

    template <class Visit>
    void forEdge(std::uint64_t a, std::uint64_t b, Visit&& visit) const
    {
        const Edge key{edgeKey(a, b), -1};
        auto it = std::lower_bound(m_edges.begin(), m_edges.end(), key);
        for (; it != m_edges.end() && it->ends == key.ends; ++it)
            visit(it->triangle);
    }

private:
    using Ends = std::pair<std::uint64_t, std::uint64_t>;
    struct Edge {
        Ends ends;
        int triangle;
        bool operator<(const Edge& o) const { return ends < o.ends || (ends == o.ends && triangle < o.triangle); }
    };
    static Ends edgeKey(std::uint64_t a, std::uint64_t b) { return a < b ? Ends(a, b) : Ends(b, a); }

    std::vector<std::pair<std::uint64_t, int>> m_corners;
    std::vector<Edge> m_edges;
};

} // namespace

// ---- b2Triangle ----

b2Triangle::b2Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float turn = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    x[0] = x1;
    y[0] = y1;
    if (turn > 0.0f) {
        x[1] = x2;
        y[1] = y2;
        x[2] = x3;
        y[2] = y3;
    } else {
        x[1] = x3;
        y[1] = y3;
        x[2] = x2;
        y[2] = y2;
    }
}

bool b2Triangle::IsInside(float px, float py) const
{
    if (px < x[0] && px < x[1] && px < x[2])
        return false;
    if (px > x[0] && px > x[1] && px > x[2])
        return false;
    if (py < y[0] && py < y[1] && py < y[2])
        return false;
    if (py > y[0] && py > y[1] && py > y[2])
        return false;

    // Barycentric coordinates over the edges from the first vertex.
    const float ax = x[2] - x[0];
    const float ay = y[2] - y[0];
    const float bx = x[1] - x[0];
    const float by = y[1] - y[0];
    const float cx = px - x[0];
    const float cy = py - y[0];
    const float aa = ax * ax + ay * ay;
    const float ab = ax * bx + ay * by;
    const float ac = ax * cx + ay * cy;
    const float bb = bx * bx + by * by;
    const float bc = bx * cx + by * cy;
    const float denominator = insideDenominator(*this);
    // A degenerate triangle has no inside (the division would give inf or NaN).
    if (denominator == 0.0f)
        return false;
    const float u = (bb * ac - ab * bc) / denominator;
    const float w = (aa * bc - ab * ac) / denominator;
    return u >= 0.0f && w >= 0.0f && u + w <= 1.0f;
}

// ---- b2Polygon ----

b2Polygon::b2Polygon(const float* xs, const float* ys, int count)
    : x(xs, xs + std::max(count, 0)), y(ys, ys + std::max(count, 0)), vertexCount(std::max(count, 0))
{
}

b2Polygon::b2Polygon(const b2Vec2* points, int count) : vertexCount(std::max(count, 0))
{
    x.resize(vertexCount);
    y.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
    }
}

b2Polygon::b2Polygon(const b2Triangle& triangle)
    : x(triangle.x.begin(), triangle.x.end()), y(triangle.y.begin(), triangle.y.end()), vertexCount(3)
{
}

float b2Polygon::GetArea()
{
    float sum = 0.0f;
    for (int i = 0; i < vertexCount; ++i) {
        const int next = (i + 1) % vertexCount;
        sum += x[i] * y[next] - x[next] * y[i];
    }
    area = 0.5f * sum;
    areaValid = true;
    return area;
}

bool b2Polygon::IsConvex() const
{
    if (vertexCount == 0)
        return true;
    bool firstTurn = false;
    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const int next = (i + 1) % vertexCount;
        const b2Vec2 e0 = vertex(*this, i) - vertex(*this, prev);
        const b2Vec2 e1 = vertex(*this, next) - vertex(*this, i);
        const bool turn = cross(e0, e1) >= 0.0f;
        if (i == 0)
            firstTurn = turn;
        else if (turn != firstTurn)
            return false;
    }
    return true;
}

bool b2Polygon::IsSimple() const
{
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 a0 = vertex(*this, i);
        const b2Vec2 a1 = vertex(*this, (i + 1) % vertexCount);
        for (int j = i + 1; j < vertexCount; ++j) {
            const b2Vec2 b0 = vertex(*this, j);
            const b2Vec2 b1 = vertex(*this, (j + 1) % vertexCount);
            if (intersect(a0, a1, b0, b1))
                return false;
        }
    }
    return true;
}

bool b2Polygon::IsUsable(bool printErrors)
{
    auto reject = [printErrors](const char* why) {
        if (printErrors)
            KRN_LOG("Polygon not usable: %s", why);
        return false;
    };
    if (GetArea() < kEpsilon)
        return reject("area too small or clockwise");
    if (!IsSimple())
        return reject("not simple");
    if (vertexCount < 3 || vertexCount > kMaxPolygonVertices)
        return reject("vertex count out of range");
    if (!IsConvex())
        return reject("not convex");

    std::vector<b2Vec2> normals(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 edge = vertex(*this, (i + 1) % vertexCount) - vertex(*this, i);
        normals[i] = unitOrSelf(b2Vec2(edge.y, -edge.x));
    }

    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const float turn = std::clamp(cross(normals[prev], normals[i]), -1.0f, 1.0f);
        if (std::asin(turn) <= kParallelTolerance)
            return reject("corner too flat");
    }

    for (int i = 0; i < vertexCount; ++i) {
        const int next = (i + 1) % vertexCount;
        const b2Vec2 start = vertex(*this, i);
        for (int k = 0; k < vertexCount; ++k) {
            if (k == i || k == next)
                continue;
            if (b2Dot(vertex(*this, k) - start, normals[i]) >= -kThinnessMargin)
                return reject("too thin");
        }
    }

    // Centroid as the area-weighted mean of the fan from the origin.
    b2Vec2 centroid(0.0f, 0.0f);
    float fanArea = 0.0f;
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 p1 = vertex(*this, i);
        const b2Vec2 p2 = vertex(*this, (i + 1) % vertexCount);
        const float triangleArea = 0.5f * cross(p1, p2);
        fanArea += triangleArea;
        centroid += (triangleArea / 3.0f) * (p1 + p2);
    }
    centroid *= 1.0f / fanArea;
    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const b2Vec2 fromCentroid = vertex(*this, i) - centroid;
        if (b2Dot(fromCentroid, normals[i]) < 0.0f || b2Dot(fromCentroid, normals[prev]) < 0.0f)
            return reject("centroid outside an edge");
    }
    return true;
}

void b2Polygon::MergeParallelEdges(float tolerance)
{
    if (vertexCount < 4)
        return;
    std::vector<bool> merged(vertexCount, false);
    int remaining = vertexCount;
    for (int i = 0; i < vertexCount && remaining > 3; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const int next = (i + 1) % vertexCount;
        b2Vec2 e0 = vertex(*this, i) - vertex(*this, prev);
        b2Vec2 e1 = vertex(*this, next) - vertex(*this, i);
        const float length0 = e0.Length();
        const float length1 = e1.Length();
        if (length0 == 0.0f || length1 == 0.0f) {
            merged[i] = true;
            --remaining;
            continue;
        }
        e0 *= 1.0f / length0;
        e1 *= 1.0f / length1;
        if (std::fabs(cross(e0, e1)) < tolerance && b2Dot(e0, e1) > 0.0f) {
            merged[i] = true;
            --remaining;
        }
    }
    if (remaining == vertexCount)
        return;
    std::vector<float> keptX;
    std::vector<float> keptY;
    keptX.reserve(remaining);
    keptY.reserve(remaining);
    for (int i = 0; i < vertexCount; ++i) {
        if (merged[i])
            continue;
        keptX.push_back(x[i]);
        keptY.push_back(y[i]);
    }
    x = std::move(keptX);
    y = std::move(keptY);
    vertexCount = remaining;
    areaValid = false;
}

std::unique_ptr<b2Polygon> b2Polygon::Add(const b2Triangle& triangle) const
{
    if (vertexCount == 0)
        return nullptr;
    int firstP = -1;
    int firstT = -1;
    int secondP = -1;
    int secondT = -1;
    for (int i = 0; i < vertexCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (x[i] != triangle.x[k] || y[i] != triangle.y[k])
                continue;
            if (firstP == -1) {
                firstP = i;
                firstT = k;
            } else {
                secondP = i;
                secondT = k;
            }
            break;
        }
    }
    if (secondP == -1)
        return nullptr;
    // The shared edge is the closing one: the tip goes after the last vertex.
    if (firstP == 0 && secondP == vertexCount - 1)
        firstP = vertexCount - 1;
    int tip = 0;
    while (tip == firstT || tip == secondT)
        ++tip;

    auto result = std::make_unique<b2Polygon>();
    result->vertexCount = vertexCount + 1;
    result->x.reserve(result->vertexCount);
    result->y.reserve(result->vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        result->x.push_back(x[i]);
        result->y.push_back(y[i]);
        if (i == firstP) {
            result->x.push_back(triangle.x[tip]);
            result->y.push_back(triangle.y[tip]);
        }
    }
    return result;
}

std::vector<b2Vec2> b2Polygon::GetVertexVecs() const
{
    std::vector<b2Vec2> points(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        points[i].Set(x[i], y[i]);
    return points;
}

// ---- free functions ----

bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1, b2Vec2& out)
{
    if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1)
        return false;
    if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x))
        return false;
    if (std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y))
        return false;
    const float d = (a1.x - a0.x) * (b1.y - b0.y) - (a1.y - a0.y) * (b1.x - b0.x);
    if (std::fabs(d) < kEpsilon)
        return false;
    const float ua = ((b1.x - b0.x) * (a0.y - b0.y) - (b1.y - b0.y) * (a0.x - b0.x)) / d;
    const float ub = ((a1.x - a0.x) * (a0.y - b0.y) - (a1.y - a0.y) * (a0.x - b0.x)) / d;
    if (!(ua > 0.0f && ua < 1.0f && ub > 0.0f && ub < 1.0f))
        return false;
    out = a0 + ua * (a1 - a0);
    return true;
}

bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1)
{
    b2Vec2 ignored;
    return intersect(a0, a1, b0, b1, ignored);
}

void ReversePolygon(float* xs, float* ys, int n)
{
    std::reverse(xs, xs + n);
    std::reverse(ys, ys + n);
}

void ReversePolygon(b2Polygon& p)
{
    ReversePolygon(p.x.data(), p.y.data(), p.vertexCount);
    p.areaValid = false;
}

bool IsEar(int i, const float* xs, const float* ys, int n)
{
    if (i < 0 || i >= n || n < 3)
        return false;
    const int prev = i == 0 ? n - 1 : i - 1;
    const int next = i == n - 1 ? 0 : i + 1;
    if (reflexCorner(xs, ys, prev, i, next))
        return false;
    const b2Triangle ear = earTriangle(xs, ys, prev, i, next);
    for (int k = 0; k < n; ++k) {
        if (k == i || k == prev || k == next)
            continue;
        if (ear.IsInside(xs[k], ys[k]))
            return false;
    }
    return true;
}

bool ResolvePinchPoint(const b2Polygon& in, b2Polygon& outA, b2Polygon& outB)
{
    const int n = in.vertexCount;
    int i = 0, k = 0;
    if (!findPinch(in.x.data(), in.y.data(), n, &i, &k))
        return false;
    std::vector<float> ax, ay, bx, by;
    for (int v = i; v < k; ++v) {
        ax.push_back(in.x[v]);
        ay.push_back(in.y[v]);
    }
    for (int v = k; v < n + i; ++v) {
        bx.push_back(in.x[v % n]);
        by.push_back(in.y[v % n]);
    }
    outA = b2Polygon(ax.data(), ay.data(), static_cast<int>(ax.size()));
    outB = b2Polygon(bx.data(), by.data(), static_cast<int>(bx.size()));
    return true;
}

int TriangulatePolygon(const float* xs, const float* ys, int n, b2Triangle* results)
{
    if (n < 3)
        return 0;

    const b2Polygon outline(xs, ys, n);
    b2Polygon pinchA;
    b2Polygon pinchB;
    if (ResolvePinchPoint(outline, pinchA, pinchB)) {
        std::vector<b2Triangle> trianglesA(std::max(pinchA.vertexCount - 2, 0));
        std::vector<b2Triangle> trianglesB(std::max(pinchB.vertexCount - 2, 0));
        const int countA = TriangulatePolygon(pinchA.x.data(), pinchA.y.data(), pinchA.vertexCount, trianglesA.data());
        const int countB = TriangulatePolygon(pinchB.x.data(), pinchB.y.data(), pinchB.vertexCount, trianglesB.data());
        if (countA == -1 || countB == -1)
            return -1;
        std::copy_n(trianglesA.begin(), countA, results);
        std::copy_n(trianglesB.begin(), countB, results + countA);
        return countA + countB;
    }

    std::vector<b2Triangle> triangles;
    triangles.reserve(n - 2);
    const int count = EarClipper(xs, ys, n).run(triangles);
    std::copy(triangles.begin(), triangles.end(), results);
    return count;
}

int PolygonizeTriangles(const b2Triangle* triangles, int count, b2Polygon* results, int maxPolys)
{
    if (count <= 0)
        return 0;

    // Triangles with two equal vertices have no edge to share.
    std::vector<bool> used(count, false);
    for (int t = 0; t < count; ++t) {
        const b2Triangle& tri = triangles[t];
        auto same = [&tri](int a, int b) { return tri.x[a] == tri.x[b] && tri.y[a] == tri.y[b]; };
        if (same(0, 1) || same(1, 2) || same(0, 2))
            used[t] = true;
    }

    const TriangleIndex index(triangles, count);
    int pieces = 0;
    int start = 0;
    for (;;) {
        while (start < count && used[start])
            ++start;
        if (start == count)
            return pieces;
        b2Polygon piece(triangles[start]);
        used[start] = true;
        // The free triangles that Add may join to the piece (those sharing
        // two of its corners, or one the piece holds twice), visited in the
        // order of the two sweeps over all triangles.
        std::set<int> candidates;
        std::vector<std::uint64_t> pieceCorners;
        auto offer = [&](int t) {
            if (!used[t])
                candidates.insert(t);
        };
        auto addCorner = [&](float x, float y) {
            if (std::isnan(x) || std::isnan(y))
                return; // matches nothing
            const std::uint64_t key = cornerKey(x, y);
            for (std::uint64_t other : pieceCorners) {
                if (other == key)
                    index.forCorner(key, offer);
                else
                    index.forEdge(key, other, offer);
            }
            pieceCorners.push_back(key);
        };
        for (int v = 0; v < 3; ++v)
            addCorner(piece.x[v], piece.y[v]);
        for (long visit = 0;;) {
            long next;
            if (visit < count) {
                const auto it = candidates.lower_bound(static_cast<int>(visit));
                if (it != candidates.end())
                    next = *it;
                else if (!candidates.empty())
                    next = count + *candidates.begin();
                else
                    break;
            } else {
                const auto it = candidates.lower_bound(static_cast<int>(visit - count));
                if (it == candidates.end())
                    break;
                next = count + *it;
            }
            const int t = static_cast<int>(next % count);
            visit = next + 1;
            if (used[t]) {
                candidates.erase(t);
                continue;
            }
            std::unique_ptr<b2Polygon> grown = piece.Add(triangles[t]);
            if (grown && grown->vertexCount <= kMaxPolygonVertices && grown->IsConvex()) {
                // The one corner the piece gains: where the copy first
                // differs, bit for bit (a corner equal to the one it comes
                // before is the same point).
                int tip = 0;
                while (tip < piece.vertexCount && sameBits(grown->x[tip], piece.x[tip]) &&
                       sameBits(grown->y[tip], piece.y[tip]))
                    ++tip;
                piece = std::move(*grown);
                used[t] = true;
                candidates.erase(t);
                addCorner(piece.x[tip], piece.y[tip]);
            }
        }
        if (pieces < maxPolys) {
            piece.MergeParallelEdges(kParallelTolerance);
            if (piece.vertexCount >= 3)
                results[pieces].Set(piece);
        }
        if (piece.vertexCount >= 3)
            ++pieces;
    }
}

int DecomposeConvex(const b2Polygon* p, b2Polygon* results, int maxPolys)
{
    if (!p || p->vertexCount < 3)
        return 0;
    b2Polygon outline(*p);
    // Ear clipping expects a clockwise outline.
    if (outline.GetArea() > 0.0f)
        ReversePolygon(outline);
    std::vector<b2Triangle> triangles(outline.vertexCount - 2);
    const int count = TriangulatePolygon(outline.x.data(), outline.y.data(), outline.vertexCount, triangles.data());
    if (count < 1)
        return -1;
    return PolygonizeTriangles(triangles.data(), count, results, maxPolys);
}

} // namespace KRN
