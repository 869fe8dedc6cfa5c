#include "math/Triangulation.h"

#include "math/DelaunayFlips.h"
#include "math/Predicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

// Notes on the method.
//
// The outline's points are merged where they coincide ("nodes", numbered in
// the order a sweep meets them: by y, then by x) and its edges become
// segments between nodes, each weighted by the way the outline runs along
// it. A line sweeps the nodes in that order and keeps the segments it
// crosses, left to right, in a balanced tree:
// - a segment that passes through a node is cut there, and segments that
//   run along the same line are cut where they overlap into one segment
//   whose weight is their sum (a slit walked out and back weighs nothing and
//   goes), so where the outline touches itself the two visits simply share
//   the node;
// - the winding number of each gap between neighbouring segments follows
//   from the weights, and a gap with a winding number other than zero is
//   inside;
// - inside, each gap cuts a polygon monotone in the sweep's direction into
//   triangles as the sweep goes (the stack of the textbook method, run
//   online); a node that splits or joins gaps links them by the diagonal
//   the textbook's monotone partition draws;
// - segments that become neighbours are tested for a crossing between
//   their ends, as in the classic sweep for one: the first crossing is
//   found before the sweep reaches it, so the tree's order stays true up to
//   there.
// Every step is a constant amount of work or a step in the tree, so the
// whole cut takes time in proportion to n log n (edges that run along each
// other add a segment for each point of the outline they pass).
//
// The segments left in the tree, weighing something, are what bounds the
// fill: the cut hands them on so that the flips keep them.
//
// Turns are exact (math/Predicates.h), so a point on an edge or a straight
// line (teeth whose tips line up) is never rounded to either side.

namespace KRN::Triangulation {

namespace {

struct P {
    double x, y;
};

int orient(const P& a, const P& b, const P& c) { return Predicates::orient(a.x, a.y, b.x, b.y, c.x, c.y); }

constexpr u32 None = ~u32(0);

// Enough for the outlines drawn in practice to end round; a cap for the few
// that would take many more.
constexpr size_t FlipsPerTriangle = 16;

// The outline as nodes and the edges between them, in the outline's order.
struct Graph {
    std::vector<P> at;     // by node, in sweep order
    std::vector<u32> index; // an outline index of each node
    std::vector<std::array<u32, 2>> edges;
};

bool build(const std::vector<V2f>& outline, Graph& g)
{
    const u32 n = u32(outline.size());
    for (const V2f& p : outline)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    // Sorted by a key that orders as the coordinates do: y in the high
    // half, x in the low, each float's bits turned so that they compare as
    // unsigned numbers (-0 made +0 first, so the two zeros meet).
    auto bits = [](float f) {
        u32 u;
        f += 0.0f;
        std::memcpy(&u, &f, sizeof u);
        return u & 0x80000000u ? ~u : u | 0x80000000u;
    };
    std::vector<std::pair<u64, u32>> order(n);
    for (u32 i = 0; i < n; ++i)
        order[i] = {(u64(bits(outline[i].y)) << 32) | bits(outline[i].x), i};
    std::sort(order.begin(), order.end());
    std::vector<u32> node(n);
    g.at.reserve(n);
    g.index.reserve(n);
    g.edges.reserve(n);
    for (u32 k = 0; k < n; ++k) {
        if (k == 0 || order[k].first != order[k - 1].first) {
            const V2f p = outline[order[k].second];
            g.at.push_back({double(p.x), double(p.y)});
            g.index.push_back(order[k].second);
        }
        node[order[k].second] = u32(g.at.size() - 1);
    }
    if (g.at.size() < 3)
        return false;
    for (u32 i = 0; i < n; ++i) {
        const u32 a = node[i], b = node[i + 1 == n ? 0 : i + 1];
        if (a != b)
            g.edges.push_back({a, b});
    }
    return true;
}

// The sweep of the notes above; triangles of node numbers, counter-clockwise.
class Sweep {
public:
    Sweep(const std::vector<P>& at, std::vector<Triangle>& out) : m_at(at), m_out(out) {}

    // False when two edges cross between their ends.
    bool run(const std::vector<std::array<u32, 2>>& edges)
    {
        m_firstStart.assign(m_at.size(), None);
        const size_t expected = edges.size() + edges.size() / 4;
        for (auto* list : {&m_lo, &m_hi, &m_nextStart})
            list->reserve(expected);
        m_weight.reserve(expected);
        m_gap.reserve(expected);
        for (const auto& e : edges)
            addSegment(std::min(e[0], e[1]), std::max(e[0], e[1]), e[0] < e[1] ? 1 : -1);
        std::set<u32, Before> status(Before{this});
        std::vector<u32> ending, starting;
        for (m_v = 0; m_v < u32(m_at.size()); ++m_v) {
            // The segments that end at the node or pass through it.
            auto first = status.lower_bound(Probe);
            auto after = first;
            ending.clear();
            while (after != status.end() && orient(m_at[m_lo[*after]], m_at[m_hi[*after]], m_at[m_v]) == 0)
                ending.push_back(*after++);
            const u32 left = first == status.begin() ? None : *std::prev(first);
            const u32 right = after == status.end() ? None : *after;
            status.erase(first, after);
            for (u32 s : ending)
                if (m_hi[s] != m_v) {
                    addSegment(m_v, m_hi[s], m_weight[s]);
                    m_hi[s] = m_v;
                }
            startingAt(starting);
            regions(left, ending, starting);
            for (u32 s : starting) {
                status.insert(after, s);
                m_onOutline[s] = true;
            }
            if (starting.empty() ? crosses(left, right)
                                 : crosses(left, starting.front()) || crosses(starting.back(), right))
                return false;
        }
        return status.empty() && m_openPolygons == 0;
    }

    // The segments that bound what is filled, as pairs of nodes: the
    // outline's edges, cut at the nodes on them, those that run along each
    // other summed, those that weigh nothing left out.
    void outlineEdges(std::vector<Edge>& out) const
    {
        for (u32 s = 0; s < u32(m_lo.size()); ++s)
            if (m_onOutline[s])
                out.push_back({m_lo[s], m_hi[s]});
    }

private:
    static constexpr u32 Probe = None; // stands for the swept node in the tree's searches
    enum Side : u8 { Left, Right };

    // The gap right of a segment: its winding number and the polygons cut
    // in it, two while a join waits for its diagonal (the left one first).
    struct Gap {
        int wind = 0;
        u32 p = None, q = None;
    };
    // A monotone polygon open at the sweep: the stack of corners still to
    // cut, the side of the chain its top lies on.
    struct Polygon {
        std::vector<u32> stack;
        Side side = Left;
    };

    // The tree's order at the swept node: a segment starting there (or the
    // node itself) against one crossing the sweep by which side of it the
    // node lies; two starting there by their directions.
    struct Before {
        const Sweep* sweep;
        bool operator()(u32 a, u32 b) const { return sweep->before(a, b); }
    };
    bool before(u32 a, u32 b) const
    {
        const bool aHere = a == Probe || m_lo[a] == m_v, bHere = b == Probe || m_lo[b] == m_v;
        if (aHere && bHere)
            return a != Probe && b != Probe && orient(m_at[m_v], m_at[m_hi[b]], m_at[m_hi[a]]) > 0;
        if (aHere)
            return orient(m_at[m_lo[b]], m_at[m_hi[b]], m_at[m_v]) > 0;
        if (bHere)
            return orient(m_at[m_lo[a]], m_at[m_hi[a]], m_at[m_v]) < 0;
        return a < b; // not asked: every search is for the swept node or a segment starting there
    }

    void addSegment(u32 lo, u32 hi, int weight)
    {
        m_lo.push_back(lo);
        m_hi.push_back(hi);
        m_weight.push_back(weight);
        m_gap.emplace_back();
        m_nextStart.push_back(m_firstStart[lo]);
        m_onOutline.push_back(false);
        m_firstStart[lo] = u32(m_lo.size() - 1);
    }

    // The segments starting at the swept node, left to right, those along
    // one ray cut where they overlap and summed, those that weigh nothing
    // dropped. The parts beyond the nearest end start at the nodes they
    // start from, later in the sweep.
    void startingAt(std::vector<u32>& out)
    {
        out.clear();
        for (u32 s = m_firstStart[m_v]; s != None; s = m_nextStart[s])
            out.push_back(s);
        const P& v = m_at[m_v];
        std::sort(out.begin(), out.end(), [&](u32 a, u32 b) {
            const int o = orient(v, m_at[m_hi[b]], m_at[m_hi[a]]);
            return o != 0 ? o > 0 : m_hi[a] < m_hi[b];
        });
        size_t kept = 0;
        for (size_t i = 0; i < out.size();) {
            size_t end = i + 1;
            while (end < out.size() && orient(v, m_at[m_hi[out[i]]], m_at[m_hi[out[end]]]) == 0)
                ++end;
            // out[i, end) run along one ray, nearest end first: each stretch
            // between two ends carries the weights of the segments that
            // reach beyond it.
            int rest = 0;
            for (size_t k = i; k < end; ++k)
                rest += m_weight[out[k]];
            u32 from = m_v;
            for (size_t k = i; k < end;) {
                const u32 to = m_hi[out[k]], first = out[k];
                const int carried = rest;
                while (k < end && m_hi[out[k]] == to)
                    rest -= m_weight[out[k++]];
                if (from == m_v) {
                    m_weight[first] = carried;
                    if (carried != 0)
                        out[kept++] = first;
                } else if (carried != 0) {
                    addSegment(from, to, carried);
                }
                from = to;
            }
            i = end;
        }
        out.resize(kept);
    }

    bool crosses(u32 s, u32 t) const
    {
        if (s == None || t == None)
            return false;
        const P &a = m_at[m_lo[s]], &b = m_at[m_hi[s]], &c = m_at[m_lo[t]], &d = m_at[m_hi[t]];
        return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
    }

    void regions(u32 left, const std::vector<u32>& ending, const std::vector<u32>& starting);

    u32 open(u32 bottom);
    void add(u32 polygon, Side side);
    void finish(u32 polygon);
    void emit(u32 a, u32 b, u32 c);

    const std::vector<P>& m_at;
    std::vector<Triangle>& m_out;
    std::vector<u32> m_lo, m_hi, m_nextStart, m_firstStart;
    std::vector<int> m_weight;
    std::vector<bool> m_onOutline;
    std::vector<Gap> m_gap;
    std::vector<Polygon> m_polygons;
    std::vector<u32> m_freePolygons;
    u32 m_openPolygons = 0;
    u32 m_v = 0;
};

// The gaps about the swept node v: `left` bounds the gap left of it (None:
// the outside far left), `ending` the gaps closing at v, `starting` those
// opening there. The gap left of v goes on (v on its right chain), and so
// does the gap right of v (v on its left chain): two gaps that met at v
// join (v waits for the next node between them to draw its diagonal), a
// gap that v splits draws its diagonal from v to its last corner.
void Sweep::regions(u32 left, const std::vector<u32>& ending, const std::vector<u32>& starting)
{
    Gap a = left == None ? Gap{} : m_gap[left];
    Gap b = a;
    if (!ending.empty()) {
        if (a.p != None) {
            if (a.q != None) {
                finish(a.q);
                a.q = None;
            }
            add(a.p, Right);
        }
        for (size_t i = 0; i + 1 < ending.size(); ++i) {
            const Gap& closing = m_gap[ending[i]];
            if (closing.p != None)
                finish(closing.p);
            if (closing.q != None)
                finish(closing.q);
        }
        b = m_gap[ending.back()];
        if (b.p != None) {
            if (b.q != None) {
                finish(b.p);
                b.p = b.q;
                b.q = None;
            }
            add(b.p, Left);
        }
        if (starting.empty()) {
            if (a.p == None)
                a.p = b.p;
            else
                a.q = b.p;
        }
    } else if (!starting.empty() && a.p != None) {
        if (a.q != None) {
            add(a.p, Right);
            add(a.q, Left);
            b.p = a.q;
        } else {
            // The diagonal from v to the gap's last corner: the polygon goes
            // on on the side away from that corner's chain, a new one starts
            // from the corner on the other.
            Polygon& polygon = m_polygons[a.p];
            const u32 last = polygon.stack.back();
            if (polygon.stack.size() == 1 || polygon.side == Left) {
                b.p = a.p;
                add(b.p, Left);
                a.p = open(last);
                add(a.p, Right);
            } else {
                add(a.p, Right);
                b.p = open(last);
                add(b.p, Left);
            }
        }
        a.q = b.q = None;
    }
    if (left != None)
        m_gap[left] = a;
    int wind = a.wind;
    for (size_t j = 0; j < starting.size(); ++j) {
        Gap& gap = m_gap[starting[j]];
        wind -= m_weight[starting[j]];
        gap.wind = wind;
        if (j + 1 == starting.size()) {
            gap.p = b.p;
            gap.q = b.q;
        } else {
            gap.p = wind != 0 ? open(m_v) : None;
            gap.q = None;
        }
    }
}

u32 Sweep::open(u32 bottom)
{
    u32 id;
    if (m_freePolygons.empty()) {
        id = u32(m_polygons.size());
        m_polygons.emplace_back();
    } else {
        id = m_freePolygons.back();
        m_freePolygons.pop_back();
    }
    m_polygons[id].stack.assign(1, bottom);
    m_polygons[id].side = Left;
    ++m_openPolygons;
    return id;
}

// The swept node joins a chain of the polygon: the triangles it sees below
// it are cut off.
void Sweep::add(u32 polygon, Side side)
{
    Polygon& p = m_polygons[polygon];
    std::vector<u32>& stack = p.stack;
    if (stack.size() > 1 && side != p.side) {
        for (size_t i = 0; i + 1 < stack.size(); ++i)
            emit(stack[i], stack[i + 1], m_v);
        stack.erase(stack.begin(), stack.end() - 1);
    } else if (stack.size() > 1) {
        u32 last = stack.back();
        stack.pop_back();
        while (!stack.empty()) {
            const int turn = orient(m_at[stack.back()], m_at[last], m_at[m_v]);
            if (side == Left ? turn >= 0 : turn <= 0)
                break;
            emit(stack.back(), last, m_v);
            last = stack.back();
            stack.pop_back();
        }
        stack.push_back(last);
    }
    stack.push_back(m_v);
    p.side = side;
}

// The swept node closes the polygon: a fan from it over the stack.
void Sweep::finish(u32 polygon)
{
    std::vector<u32>& stack = m_polygons[polygon].stack;
    for (size_t i = 0; i + 1 < stack.size(); ++i)
        emit(stack[i], stack[i + 1], m_v);
    stack.clear();
    m_freePolygons.push_back(polygon);
    --m_openPolygons;
}

void Sweep::emit(u32 a, u32 b, u32 c)
{
    const int turn = orient(m_at[a], m_at[b], m_at[c]);
    if (turn > 0)
        m_out.push_back({a, b, c});
    else if (turn < 0)
        m_out.push_back({a, c, b});
}

// The triangles of node numbers, and the edges that bound them if asked;
// false, with none, where the outline cannot be cut.
bool cut(const std::vector<V2f>& outline, Graph& g, std::vector<Triangle>& triangles, std::vector<Edge>* edges)
{
    triangles.clear();
    if (edges)
        edges->clear();
    if (!build(outline, g))
        return false;
    triangles.reserve(g.edges.size());
    Sweep sweep(g.at, triangles);
    if (!sweep.run(g.edges) || triangles.empty()) {
        triangles.clear();
        return false;
    }
    if (edges)
        sweep.outlineEdges(*edges);
    return true;
}

bool indexed(const std::vector<V2f>& outline, std::vector<Triangle>& triangles, std::vector<Edge>* edges)
{
    Graph g;
    if (!cut(outline, g, triangles, edges))
        return false;
    for (Triangle& t : triangles)
        for (u32& corner : t)
            corner = g.index[corner];
    if (edges)
        for (Edge& e : *edges)
            for (u32& end : e)
                end = g.index[end];
    return true;
}

} // namespace

bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles)
{
    return indexed(outline, triangles, nullptr);
}

bool triangulate(const std::vector<V2f>& outline, std::vector<Triangle>& triangles, std::vector<Edge>& outlineEdges)
{
    return indexed(outline, triangles, &outlineEdges);
}

bool convexPieces(const std::vector<V2f>& outline, std::vector<Piece>& pieces)
{
    pieces.clear();
    std::vector<Triangle> triangles;
    std::vector<Edge> edges;
    if (!triangulate(outline, triangles, edges))
        return false;
    DelaunayFlips::flip(outline, triangles, edges, FlipsPerTriangle * triangles.size());
    DelaunayFlips::fans(outline, triangles, pieces);
    return true;
}

} // namespace KRN::Triangulation
