// Triangles and convex pieces of outlines, simple or touching themselves:
// together they cover what the outline winds round exactly, each lies inside
// it, none overlaps another. The pieces are those the filled path renderers
// draw (the cut, the flips that keep the outline's edges, the fans), and
// every case runs again off the integer grid.
#include "math/DelaunayFlips.h"
#include "math/Predicates.h"
#include "math/Triangulation.h"

#include "math/OutlineShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace KRN;

namespace {

using Outline = std::vector<V2f>;

Outline parse(const char* text)
{
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', ' ');
    std::istringstream in(s);
    Outline points;
    float x = 0.0f, y = 0.0f;
    while (in >> x >> y)
        points.emplace_back(x, y);
    return points;
}

// Points for the samples, in doubles so that they lie off any grid of
// floats the outlines are on.
struct Q {
    double x, y;
};

std::string show(const Outline& outline)
{
    std::ostringstream out;
    out.precision(9);
    for (size_t i = 0; i < outline.size(); ++i)
        out << (i ? ", " : "") << outline[i].x << " " << outline[i].y;
    return out.str();
}

int turn(V2f a, V2f b, V2f c) { return Predicates::orient(a, b, c); }
int turn(V2f a, V2f b, Q c) { return Predicates::orient(a.x, a.y, b.x, b.y, c.x, c.y); }

// Summed about the first point, whose differences to the others are exact
// in doubles wherever the outline lies. A measure only: the products are
// rounded, so whether a shape turns left is asked of `turnsLeft`.
double area(const Outline& p)
{
    double sum = 0.0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const double ax = double(p[i].x) - p[0].x, ay = double(p[i].y) - p[0].y;
        const double bx = double(p[i + 1].x) - p[0].x, by = double(p[i + 1].y) - p[0].y;
        sum += ax * by - bx * ay;
    }
    return 0.5 * sum;
}

// Counter-clockwise and not flat, by the exact turns: each triangle of the
// shape's fan from its first corner (its triangles, for the pieces) turns
// strictly left.
bool turnsLeft(const Outline& shape)
{
    if (shape.size() < 3)
        return false;
    for (size_t i = 2; i < shape.size(); ++i)
        if (turn(shape[0], shape[i - 1], shape[i]) <= 0)
            return false;
    return true;
}

// The outline winds round the point (a winding number other than zero; the
// point not on its border): the edges that pass the point's height, counted
// by the side they pass it on.
bool inside(const Outline& p, Q q)
{
    int wind = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if (p[j].y <= q.y && p[i].y > q.y && turn(p[j], p[i], q) > 0)
            ++wind;
        else if (p[i].y <= q.y && p[j].y > q.y && turn(p[i], p[j], q) > 0)
            --wind;
    }
    return wind != 0;
}

bool properlyCross(V2f a, V2f b, V2f c, V2f d)
{
    return turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0;
}

double dot(V2f a, V2f b, V2f c, V2f d);
int weightAlong(const Outline& outline, V2f p, V2f q);

// The stretch of the outline's edge u v about its crossing with the segment
// s t (which crosses it between both's ends): between the outline's points
// on u v nearest to the crossing on either side. False when a point of the
// outline lies at the crossing.
bool stretchAbout(const Outline& outline, V2f u, V2f v, V2f s, V2f t, V2f& before, V2f& after)
{
    before = u;
    after = v;
    const int uSide = turn(s, t, u);
    for (V2f q : outline) {
        if (turn(u, v, q) != 0 || dot(u, q, u, v) < 0.0 || dot(v, q, v, u) < 0.0)
            continue;
        const int side = turn(s, t, q);
        if (side == 0)
            return false;
        if (side == uSide ? dot(before, q, u, v) > 0.0 : dot(after, q, u, v) < 0.0)
            (side == uSide ? before : after) = q;
    }
    return true;
}

// Two edges of the outline cross between their ends and away from its
// points, where the outline runs along both with a weight (a slit walked
// out and back across an edge is no part of the outline).
bool crossesItself(const Outline& p)
{
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j) {
            const V2f a = p[i], b = p[(i + 1) % p.size()], c = p[j], d = p[(j + 1) % p.size()];
            V2f a0, a1, c0, c1;
            if (properlyCross(a, b, c, d) && stretchAbout(p, a, b, c, d, a0, a1) && stretchAbout(p, c, d, a, b, c0, c1) &&
                weightAlong(p, a0, a1) != 0 && weightAlong(p, c0, c1) != 0)
                return true;
        }
    return false;
}

// The area the outline winds round (any winding number but zero), for an
// outline whose edges meet only at their ends or at its points: summed over
// the strips between the x of its points, where no two edges cross, from
// the winding number of each gap between the edges across a strip.
double windingArea(const Outline& p)
{
    std::vector<double> xs;
    for (V2f q : p)
        xs.push_back(q.x);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    struct Across {
        double y0, y1; // at the strip's sides
        int up;        // +1 where the outline runs towards +x
    };
    double total = 0.0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const double x0 = xs[k], x1 = xs[k + 1];
        std::vector<Across> across;
        for (size_t i = 0; i < p.size(); ++i) {
            const V2f a = p[i], b = p[(i + 1) % p.size()];
            if (std::min(a.x, b.x) > x0 || std::max(a.x, b.x) < x1 || a.x == b.x)
                continue;
            auto y = [&](double x) { return a.y + (double(b.y) - a.y) * (x - a.x) / (double(b.x) - a.x); };
            across.push_back({y(x0), y(x1), b.x > a.x ? 1 : -1});
        }
        std::sort(across.begin(), across.end(),
                  [](const Across& a, const Across& b) { return a.y0 + a.y1 < b.y0 + b.y1; });
        int wind = 0;
        for (size_t i = 0; i + 1 < across.size(); ++i) {
            wind += across[i].up;
            if (wind != 0)
                total += (x1 - x0) * (across[i + 1].y0 + across[i + 1].y1 - across[i].y0 - across[i].y1) / 2.0;
        }
    }
    return total;
}

// The outline winds round some area (for an outline whose edges meet only
// at their ends or at its points), asked exactly: the winding number
// changes across some stretch of an edge between two neighbouring points of
// the outline on it.
bool windsRound(const Outline& p)
{
    for (size_t e = 0; e < p.size(); ++e) {
        const V2f u = p[e], v = p[(e + 1) % p.size()];
        if (u == v)
            continue;
        std::vector<V2f> on;
        for (V2f q : p)
            if (turn(u, v, q) == 0 && dot(u, q, u, v) >= 0.0 && dot(v, q, v, u) >= 0.0)
                on.push_back(q);
        // Along the edge: by x, or by y where it stands upright.
        std::sort(on.begin(), on.end(), [&](V2f a, V2f b) { return u.x != v.x ? a.x < b.x : a.y < b.y; });
        on.erase(std::unique(on.begin(), on.end()), on.end());
        for (size_t i = 0; i + 1 < on.size(); ++i)
            if (weightAlong(p, on[i], on[i + 1]) != 0)
                return true;
    }
    return false;
}

// The segment s t crosses an edge of the outline between its ends, where
// the outline runs along that edge with a weight, or passes through a point
// of the outline there.
bool leaves(const Outline& outline, V2f s, V2f t)
{
    for (size_t e = 0; e < outline.size(); ++e) {
        const V2f u = outline[e], v = outline[(e + 1) % outline.size()];
        V2f before, after;
        if (properlyCross(s, t, u, v) &&
            (!stretchAbout(outline, u, v, s, t, before, after) || weightAlong(outline, before, after) != 0))
            return true;
    }
    return false;
}

// Where a convex polygon (counter-clockwise) holds the point: 2 strictly
// inside, 1 on its border, 0 outside.
int holds(const Outline& poly, Q q)
{
    int result = 2;
    for (size_t i = 0; i < poly.size(); ++i) {
        const int c = turn(poly[i], poly[(i + 1) % poly.size()], q);
        if (c < 0)
            return 0;
        if (c == 0)
            result = 1;
    }
    return result;
}

// The checks every cut must pass: each shape convex, counter-clockwise,
// not flat and inside the outline; their areas add up to the outline's
// (`whole`, or the outline's own signed area as it is for an outline that
// does not cross itself); sample points inside the outline (steps x steps
// of them) lie in exactly one shape, points outside in none.
void expectFilledWhole(const Outline& outline, const std::vector<Outline>& shapes, double whole = 0.0,
                       int steps = 60)
{
    ASSERT_FALSE(shapes.empty());
    double sum = 0.0;
    for (const Outline& shape : shapes) {
        EXPECT_TRUE(turnsLeft(shape)) << "counter-clockwise, not flat: " << show(shape);
        sum += area(shape);
        Q centre{0.0, 0.0};
        for (size_t i = 0; i < shape.size(); ++i) {
            centre.x += double(shape[i].x) / double(shape.size());
            centre.y += double(shape[i].y) / double(shape.size());
            EXPECT_GE(turn(shape[i], shape[(i + 1) % shape.size()], shape[(i + 2) % shape.size()]), 0) << "convex";
            EXPECT_FALSE(leaves(outline, shape[i], shape[(i + 1) % shape.size()])) << "an edge leaves the outline";
        }
        EXPECT_TRUE(inside(outline, centre)) << "a shape outside the outline";
    }
    if (whole == 0.0)
        whole = std::fabs(area(outline));
    EXPECT_NEAR(sum, whole, 1e-6 * whole + 1e-9);

    // Samples off any grid the outlines are drawn on.
    V2f lo(outline[0]), hi(outline[0]);
    for (V2f p : outline) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Each shape's bounds, to ask only the shapes that may hold a sample.
    std::vector<std::array<V2f, 2>> bounds;
    for (const Outline& shape : shapes) {
        bounds.push_back({shape[0], shape[0]});
        for (V2f p : shape)
            bounds.back() = {glm::min(bounds.back()[0], p), glm::max(bounds.back()[1], p)};
    }
    int gaps = 0, spills = 0, overlaps = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            const Q q{lo.x + (double(hi.x) - lo.x) * (i + 0.3183) / steps,
                      lo.y + (double(hi.y) - lo.y) * (j + 0.5772) / steps};
            int in = 0, strictly = 0;
            for (size_t k = 0; k < shapes.size(); ++k) {
                if (q.x < bounds[k][0].x || q.y < bounds[k][0].y || q.x > bounds[k][1].x || q.y > bounds[k][1].y)
                    continue;
                const int h = holds(shapes[k], q);
                in += h > 0;
                strictly += h == 2;
            }
            if (inside(outline, q))
                gaps += in == 0;
            else
                spills += in > 0;
            overlaps += strictly > 1;
        }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(spills, 0);
    EXPECT_EQ(overlaps, 0);
}

struct Case {
    const char* name;
    Outline outline;
    // What the outline winds round, where that is not its signed area.
    double area = 0.0;
    // Its points that lie on another edge between that edge's ends: each
    // cuts the edge in two, one triangle more.
    size_t onEdges = 0;
    bool reversed = false;
};

// Counter-clockwise as written, unless the name says otherwise.
std::vector<Case> cases()
{
    std::vector<Case> list{
        {"square", parse("0 0, 4 0, 4 4, 0 4")},
        {"squareClockwise", parse("0 0, 0 4, 4 4, 4 0")},
        {"octagon", parse("0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35")},
        {"ell", parse("0 0, 6 0, 6 2, 2 2, 2 6, 0 6")},
        // The cliffs' rock face and the mountains behind it, as the level has them.
        {"cliffFace", parse("243 -16, 601 -16, 601 -12, 590 2, 575 -1, 556 9, 538 4, 520 12, 503 6, 486 14, "
                            "470 7, 452 11, 437 3, 418 10, 402 5, 384 13, 366 6, 350 10, 334 2, 316 8, 298 4, "
                            "282 11, 262 5, 243 12")},
        {"farCliffs",
         parse("180 -40, 670 -40, 670 0.36, 665 2.14, 660 -1.02, 655 -1.93, 650 8.19, 645 -0.27, 640 -2.00, "
               "635 -0.32, 630 8.30, 625 -1.93, 620 -1.08, 615 2.13, 610 0.46, 605 -1.99, 600 5.75, 595 0.67, "
               "590 -1.99, 585 -1.11, 580 9.76, 575 -1.69, 570 -1.78, 565 1.64, 560 2.70, 555 -2.00, 550 3.06, "
               "545 1.54, 540 -1.83, 535 -1.64, 530 9.86, 525 -1.20, 520 -1.98, 515 0.80, 510 5.38, 505 -2.00, "
               "500 0.73, 495 2.09, 490 -1.22, 485 -1.91, 480 8.58, 475 -0.44, 470 -2.00, 465 -0.14, 460 7.89, "
               "455 -1.95, 450 -0.87, 445 2.17, 440 0.11, 435 -1.99, 430 6.27, 425 0.49, 420 -1.99, 415 -0.97, "
               "410 9.58, 405 -1.76, 400 -1.69, 395 1.76, 390 2.22, 385 -2.00, 380 3.57, 375 1.39, 370 -1.88, "
               "365 -1.56, 360 9.96, 355 -1.32, 350 -1.96, 345 0.98, 340 4.85, 335 -2.00, 330 1.13, 325 2.01, "
               "320 -1.39, 315 -1.87, 310 8.92, 305 -0.61, 300 -2.00, 295 0.04, 290 7.45, 285 -1.97, 280 -0.62, "
               "275 2.20, 270 -0.22, 265 -1.98, 260 6.77, 255 0.30, 250 -2.00, 245 -0.83, 240 9.34, 235 -1.81, "
               "230 -1.58, 225 1.88, 220 1.75, 215 -2.00, 210 4.10, 205 1.22, 200 -1.92, 195 -1.47, 190 10.00, "
               "185 -1.43, 180 -1.94")},
        // Points on straight lines: along the sides, and teeth whose tips and
        // notch bottoms line up across the whole comb.
        {"rectangleWithMidPoints", parse("0 0, 2 0, 4 0, 4 1, 4 2, 2 2, 0 2, 0 1")},
        {"comb", parse("0 0, 5 0, 5 2, 4.5 2, 4.5 1, 4 1, 4 2, 3.5 2, 3.5 1, 3 1, 3 2, 2.5 2, 2.5 1, 2 1, 2 2, "
                       "1.5 2, 1.5 1, 1 1, 1 2, 0.5 2, 0.5 1, 0 1")},
        {"uWithFlatBottom", parse("0 0, 1 0, 2 0, 3 0, 3 3, 2 3, 2 1, 1 1, 1 3, 0 3")},
        // A closing point equal to the first, and a point given twice.
        {"closingPointRepeated", parse("0 0, 6 0, 6 2, 2 2, 2 2, 2 6, 0 6, 0 0")},
        {"spiral", parse("0 0, 10 0, 10 10, 2 10, 2 4, 6 4, 6 6, 4 6, 4 8, 8 8, 8 2, 0 2")},

        // Outlines that touch themselves without crossing. Two squares
        // meeting at one corner.
        {"twoLobes", parse("0 0, 2 0, 2 2, 4 2, 4 4, 2 4, 2 2, 0 2")},
        // Two lobes on a point, one of them in a notch of the other: once
        // the small lobe was clipped, the spike left at the touch point was
        // taken for an ear outside the outline.
        {"lobeInANotch", parse("0 3, 1 3, 4 0, 3 2, 4 4, 4 0"), 3.5},
        // A lobe that visits both its touch points twice.
        {"twoTouchPoints", parse("1 0, 3 1, 3 0, 1 0, 1 3, 0 0, 0 3, 1 3, 2 2, 3 2"), 5.0},
        // Three triangles about one point.
        {"threeLobes", parse("0 0, 2 0, 2 1, 0 0, -1 2, -2 1, 0 0, -1 -2, 1 -2")},
        // A triangle hanging into a V-shaped notch from its bottom point.
        {"lobeHangingInANotch", parse("0 0, 6 0, 6 4, 4 4, 3 1, 3.5 3, 2.5 3, 3 1, 2 4, 0 4")},
        // Two triangles meeting at their tips: an hourglass.
        {"pinched", parse("0 0, 4 0, 2 2, 4 4, 0 4, 2 2")},
        // A hole that touches the border at one point.
        {"holeTouchingTheSide", parse("0 0, 2 0, 1 2, 3 2, 2 0, 4 0, 4 4, 0 4")},
        // A spike whose tip touches another edge between its ends.
        {"tipOnAnEdge", parse("0 0, 4 0, 4 1, 1 1, 1 3, 2 3, 2.5 1, 3 3, 4 3, 4 4, 0 4"), 0.0, 1},
        // An edge walked out and back (a slit), and one walked out and only
        // partly back.
        {"slit", parse("0 0, 4 0, 4 2, 6 2, 4 2, 4 4, 0 4")},
        {"spur", parse("0 0, 4 0, 4 2, 7 2, 5 2, 4 3, 4 4, 0 4")},
        // Diamonds in a row, pinched where they meet.
        {"diamondChain", KRN::Test::diamondChainOutline<V2f>(6)},

        // Outlines that cross themselves at their own points fill where they
        // wind round (any winding number but zero). A figure of eight whose
        // lobes run opposite ways: signed area 0, filled 8.
        {"eightThroughAPoint", parse("0 0, 2 2, 4 4, 4 0, 2 2, 0 4"), 8.0},
        // A square walked round twice: filled once.
        {"walkedTwice", parse("0 0, 4 0, 4 4, 0 4, 0 0, 4 0, 4 4, 0 4"), 16.0},

        // Long ones: a comb (a bar with notches along its top), a band wound
        // one and a half times round, stars of uneven spikes.
        {"longComb", KRN::Test::notchedOutline<V2f>(60)},
        {"band", KRN::Test::spiralOutline<V2f>(120)},
        {"randomStar", KRN::Test::starOutline<V2f>(150, 11, 2.0f, 6.0f)},
        {"spikes", KRN::Test::spikyOutline<V2f>(100, 17)},
    };
    // A star of uneven spikes, the far mountains' kind of top at any angle.
    Outline star;
    for (int i = 0; i < 40; ++i) {
        const float a = 6.2831853f * float(i) / 40.0f;
        const float r = i % 2 ? 3.0f + float((i * 7) % 5) : 10.0f;
        star.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    list.push_back({"star", star});
    return list;
}

std::vector<Outline> shapesOf(const Outline& outline, const std::vector<std::vector<u32>>& indices)
{
    std::vector<Outline> shapes;
    for (const std::vector<u32>& shape : indices) {
        Outline points;
        for (u32 i : shape) {
            EXPECT_LT(i, outline.size());
            points.push_back(outline[std::min<size_t>(i, outline.size() - 1)]);
        }
        shapes.push_back(points);
    }
    return shapes;
}

std::vector<Outline> shapesOf(const Outline& outline, const std::vector<Triangulation::Triangle>& triangles)
{
    std::vector<std::vector<u32>> lists;
    for (const Triangulation::Triangle& t : triangles)
        lists.emplace_back(t.begin(), t.end());
    return shapesOf(outline, lists);
}

// The table's outlines as written and reversed.
std::vector<Case> bothWaysRound()
{
    std::vector<Case> list;
    for (const Case& c : cases()) {
        list.push_back(c);
        list.push_back(c);
        std::reverse(list.back().outline.begin(), list.back().outline.end());
        list.back().reversed = true;
    }
    return list;
}

// Fewer samples for the long ones, whose many shapes each take every sample.
int samplesFor(const Outline& outline) { return outline.size() > 100 ? 30 : 60; }

using Triangles = std::vector<Triangulation::Triangle>;
using Pieces = std::vector<Triangulation::Piece>;
using EdgeSet = std::set<std::pair<u32, u32>>;

// (b - a) . (d - c), in doubles, where the differences of floats are exact.
// Asked only of points on one line, where its sign is exact: the two
// products then have one sign, which rounding keeps.
double dot(V2f a, V2f b, V2f c, V2f d)
{
    return (double(b.x) - a.x) * (double(d.x) - c.x) + (double(b.y) - a.y) * (double(d.y) - c.y);
}

// How the outline runs along the segment p q: each of its edges that holds
// the segment counts 1 if it runs from p towards q, -1 if back. Not zero
// where the winding number changes across the segment; zero along a slit.
int weightAlong(const Outline& outline, V2f p, V2f q)
{
    int weight = 0;
    for (size_t e = 0; e < outline.size(); ++e) {
        const V2f u = outline[e], v = outline[(e + 1) % outline.size()];
        if (u == v || turn(u, v, p) != 0 || turn(u, v, q) != 0)
            continue;
        if (dot(u, p, u, v) < 0.0 || dot(v, p, v, u) < 0.0 || dot(u, q, u, v) < 0.0 || dot(v, q, v, u) < 0.0)
            continue;
        weight += dot(p, q, u, v) > 0.0 ? 1 : -1;
    }
    return weight;
}

EdgeSet edgesOf(const Triangles& triangles)
{
    EdgeSet edges;
    for (const Triangulation::Triangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            edges.insert(std::minmax(t[k], t[(k + 1) % 3]));
    return edges;
}

// The triangles' edges the outline runs along with a weight.
EdgeSet edgesOnOutline(const Outline& outline, const Triangles& triangles)
{
    EdgeSet on;
    for (const auto& e : edgesOf(triangles))
        if (weightAlong(outline, outline[e.first], outline[e.second]) != 0)
            on.insert(e);
    return on;
}

// The pieces' triangle fans from their first corners.
Triangles fanned(const Pieces& pieces)
{
    Triangles triangles;
    for (const Triangulation::Piece& piece : pieces)
        for (size_t i = 2; i < piece.size(); ++i)
            triangles.push_back({piece[0], piece[i - 1], piece[i]});
    return triangles;
}

// The renderers' path over an outline it fills: the pieces fill it whole
// (`whole` as for expectFilledWhole), and so do the cut's triangles unless
// `cutToo` is off (a copy of an outline whose cut was checked); the edges
// the cut hands the flips are exactly those of its triangles that the
// outline runs along, and each is still an edge of the pieces' fans, so no
// flip crossed the outline. Counts what the path met.
struct PathCounts {
    u64 exact = 0;       // the path's exact evaluations
    size_t between = 0;  // outline edges with triangles on both sides
};

void expectPathFillsWhole(const Outline& outline, double whole, int samples, PathCounts& counts, bool cutToo = true)
{
    Triangles triangles;
    std::vector<Triangulation::Edge> edges;
    ASSERT_TRUE(Triangulation::triangulate(outline, triangles, edges));
    if (cutToo)
        expectFilledWhole(outline, shapesOf(outline, triangles), whole, samples);
    const EdgeSet onOutline = edgesOnOutline(outline, triangles);
    EdgeSet handed;
    for (const auto& e : edges)
        handed.insert(std::minmax(e[0], e[1]));
    EXPECT_EQ(handed, onOutline) << "the edges the flips must keep";

    Pieces pieces;
    const u64 before = Predicates::exactEvaluations();
    ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
    counts.exact += Predicates::exactEvaluations() - before;
    EXPECT_LE(pieces.size(), triangles.size());
    expectFilledWhole(outline, shapesOf(outline, pieces), whole, samples);
    const Triangles flipped = fanned(pieces);
    EXPECT_EQ(flipped.size(), triangles.size());
    const EdgeSet kept = edgesOf(flipped);
    for (const auto& e : onOutline)
        EXPECT_TRUE(kept.count(e)) << "flipped across the outline's edge " << e.first << " " << e.second;
    std::map<std::pair<u32, u32>, int> sides;
    for (const Triangulation::Triangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++sides[std::minmax(t[k], t[(k + 1) % 3])];
    for (const auto& e : onOutline)
        counts.between += sides[e] == 2;
}

void expectPathFillsWhole(const Outline& outline, double whole, int samples)
{
    PathCounts counts;
    expectPathFillsWhole(outline, whole, samples, counts);
}

// Copies of an outline off the integer grid: moved far from the origin
// (about 2^17, where a float's step is 1/64 or 1/128) and, in the second,
// also sheared and turned over. Each is exact in floats, so points on an
// edge or on one line, or at one place, stay so; the area grows by the
// factor given.
struct OffGrid {
    const char* name;
    double m[4], shift[2];
    double areaFactor() const { return std::fabs(m[0] * m[3] - m[1] * m[2]); }
};
constexpr OffGrid offGrid[] = {
    {"shifted", {1.0, 0.0, 0.0, 1.0}, {196608.4375, -98304.8125}},
    {"sheared", {1.0, 0.375, 0.75, -1.25}, {-131072.5625, 98304.3125}},
};

// The copy, or nothing when a point would not be exact in floats (points
// already off any coarse grid).
Outline moved(const Outline& outline, const OffGrid& to)
{
    Outline out;
    for (V2f p : outline) {
        const double x = to.m[0] * p.x + to.m[1] * p.y + to.shift[0], y = to.m[2] * p.x + to.m[3] * p.y + to.shift[1];
        if (double(float(x)) != x || double(float(y)) != y)
            return {};
        out.emplace_back(float(x), float(y));
    }
    return out;
}

} // namespace

// Every outline of the table, both ways round, and its copies off the grid
// (those of its outlines on a grid coarse enough for exact copies): the
// triangles, and the renderers' pieces made of them. The copies' straight
// runs and touching points reach the exact sums.
TEST(Triangulation, OutlinesAreFilledWholeByTrianglesAndByConvexPieces)
{
    PathCounts counts;
    size_t copied = 0, onGrid = 0;
    for (const Case& c : bothWaysRound()) {
        SCOPED_TRACE(std::string(c.name) + (c.reversed ? " reversed" : ""));
        const Outline& outline = c.outline;
        Triangles triangles;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles));
        EXPECT_LE(triangles.size(), outline.size() - 2 + c.onEdges);
        const double whole = c.area != 0.0 ? c.area : std::fabs(area(outline));
        expectPathFillsWhole(outline, whole, samplesFor(outline));
        onGrid += std::all_of(outline.begin(), outline.end(), [](V2f p) { return p * 4.0f == glm::floor(p * 4.0f); });
        for (const OffGrid& to : offGrid) {
            const Outline copy = moved(outline, to);
            if (copy.empty())
                continue;
            SCOPED_TRACE(to.name);
            ++copied;
            Triangles copyTriangles;
            ASSERT_TRUE(Triangulation::triangulate(copy, copyTriangles));
            EXPECT_EQ(copyTriangles.size(), triangles.size());
            expectPathFillsWhole(copy, whole * to.areaFactor(), samplesFor(copy), counts);
        }
        if (HasFailure())
            return;
    }
    // Every outline on the quarter grid has both copies.
    EXPECT_EQ(copied, 2 * onGrid);
    EXPECT_GT(onGrid, bothWaysRound().size() / 2);
    EXPECT_GT(counts.exact, 0u);
}

// A convex outline of three or four corners is one piece of its corners, a
// repeated closing point left out: its two triangles (after any flip) meet
// along a diagonal and fan from either end of it. Longer convex outlines
// are as many fans as their flipped triangles need (the table above).
TEST(Triangulation, AConvexOutlineOfFourCornersIsOnePiece)
{
    for (const char* text : {"0 0, 4 0, 4 4, 0 4", "0 0, 0 4, 4 4, 4 0", "0 0, 4 0, 4 4, 0 4, 0 0", "0 0, 4 0, 2 3",
                             "0 0, 5 -1, 7 0, 5 1", "0 0, 8 0, 9 0.5, 1 0.5", "0 0, 6 0, 4 2, 2 2"}) {
        SCOPED_TRACE(text);
        const Outline outline = parse(text);
        std::vector<Triangulation::Piece> pieces;
        ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
        ASSERT_EQ(pieces.size(), 1u);
        std::set<std::pair<float, float>> corners, distinct;
        for (u32 i : pieces[0])
            corners.insert({outline[i].x, outline[i].y});
        for (V2f p : outline)
            distinct.insert({p.x, p.y});
        EXPECT_EQ(pieces[0].size(), distinct.size());
        EXPECT_EQ(corners, distinct);
    }
}

// Nothing to fill: too few distinct points, no area (a slit walked out and
// back included), edges that cross between their ends, or a point that is
// not a number.
TEST(Triangulation, OutlinesWithoutAnInsideGiveNothing)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Outline> outlines{Outline{{0, 0}, {4, 0}, {inf, 4}}, Outline{{0, 0}, {4, 0}, {4, nan}, {0, 4}}};
    for (const char* outline : {"", "0 0, 1 0", "0 0, 1 0, 1 0, 0 0", "0 0, 1 1, 2 2", "0 0, 4 0, 2 0",
                                "0 0, 4 0, 4 4, 4 0", "0 0, 4 4, 4 0, 0 4", "0 0, 6 0, 6 4, 3 -2, 0 4",
                                "0 0, 4 0, 4 4, 0 4, 2 -1"})
        outlines.push_back(parse(outline));
    for (const Outline& outline : outlines) {
        SCOPED_TRACE(show(outline));
        std::vector<Triangulation::Triangle> triangles{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::triangulate(outline, triangles));
        EXPECT_TRUE(triangles.empty());
        std::vector<Triangulation::Edge> edges{{0, 1}};
        triangles = {{0, 1, 2}};
        EXPECT_FALSE(Triangulation::triangulate(outline, triangles, edges));
        EXPECT_TRUE(triangles.empty());
        EXPECT_TRUE(edges.empty());
        std::vector<Triangulation::Piece> pieces{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::convexPieces(outline, pieces));
        EXPECT_TRUE(pieces.empty());
        // The drags' exact judgement of an inside, where it applies, agrees.
        const bool finite = std::all_of(outline.begin(), outline.end(),
                                        [](V2f p) { return std::isfinite(p.x) && std::isfinite(p.y); });
        if (finite && !crossesItself(outline)) {
            EXPECT_FALSE(windsRound(outline));
        }
    }
}

// A point dragged down through the bottom edge and back, as an editor drag
// moves it a step at a time: filled while the outline only dents or touches
// that edge (two lobes when the point lies on it), nothing while it
// crosses, filled again the moment it is back.
TEST(Triangulation, AnOutlineIsFilledAgainTheMomentItStopsCrossing)
{
    const struct {
        float y;
        bool filled;
    } steps[] = {{3.0f, true},  {1.0f, true},  {0.5f, true},   {0.0f, true}, {-0.5f, false},
                 {-3.0f, false}, {-0.5f, false}, {0.0f, true}, {1.0f, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.y);
        const Outline outline{{0, 0}, {6, 0}, {6, 4}, {3, step.y}, {0, 4}};
        std::vector<Triangulation::Piece> pieces;
        EXPECT_EQ(Triangulation::convexPieces(outline, pieces), step.filled);
        if (step.filled)
            expectPathFillsWhole(outline, std::fabs(area(outline)), 60);
        else
            EXPECT_TRUE(pieces.empty());
    }
}

// A slit walked out and back is no part of the outline, also where it runs
// out across another edge: the fill is the outline without it, and the cut
// hands no edge along it to the flips. Each outline comes with the same
// outline without its slit.
TEST(Triangulation, ASlitWalkedOutAcrossAnEdgeAndBackIsLeftOut)
{
    const struct {
        const char* withSlit;
        const char* without;
        size_t triangles;
    } slits[] = {
        // Out through the right side, back to the left side's middle.
        {"0 0, 10 0, 10 10, 0 10, 0 5, 15 5, 0 5", "0 0, 10 0, 10 10, 0 10, 0 5", 3},
        {"0 5, 15 5, 0 5, 0 10, 10 10, 10 0, 0 0", "0 5, 0 10, 10 10, 10 0, 0 0", 3},
        // From a corner out through the opposite side and the space beyond.
        {"0 0, 10 0, 10 10, 0 10, 0 0, 12 3, 0 0", "0 0, 10 0, 10 10, 0 10", 2},
        // Out across three sides of a U, and a slit wholly inside.
        {"0 0, 6 0, 6 4, 4 4, 4 1, 2 1, 2 4, 0 4, 0 2, 8 2, 0 2", "0 0, 6 0, 6 4, 4 4, 4 1, 2 1, 2 4, 0 4, 0 2", 7},
        {"0 0, 4 0, 4 4, 1 2, 3 2, 1 2, 4 4, 0 4", "0 0, 4 0, 4 4, 0 4", 2},
    };
    for (const auto& slit : slits) {
        SCOPED_TRACE(slit.withSlit);
        const Outline outline = parse(slit.withSlit), without = parse(slit.without);
        Triangles triangles;
        std::vector<Triangulation::Edge> edges;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles, edges));
        EXPECT_EQ(triangles.size(), slit.triangles);
        // Every corner and every edge handed on is a point of the outline
        // without the slit, and the fill is that outline's.
        for (const auto& e : edges)
            EXPECT_NE(weightAlong(without, outline[e[0]], outline[e[1]]), 0);
        EXPECT_EQ(edges.size(), without.size());
        expectFilledWhole(without, shapesOf(outline, triangles), std::fabs(area(without)));
        Pieces pieces;
        ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
        expectFilledWhole(without, shapesOf(outline, pieces), std::fabs(area(without)));
    }
}

namespace {

// A random outline on a grid that touches itself: the border of a random
// patch of cells grown from one cell through sides and corners, with every
// enclosed hole that does not reach the outside at a corner filled in.
// Where two cells meet only at a corner the border turns right, so the walk
// goes on into the other part and touches itself there without crossing
// (lobes on a point, holes touching the border, lobes in notches). Doubled,
// the walk goes on round a smaller patch inside the first, grown from one
// of its cells on the border, so the outline winds twice round the smaller
// patch and its edges inside the first have filled ground on both sides.
// Then some points on straight lines dropped, the whole sheared by a random
// integer matrix (a negative determinant runs it the other way round), the
// start moved, and a point repeated now and then. Empty when a border is
// not one walk, or the smaller patch is the whole.
// Samples a side for the random outlines, many and small: their areas
// catch most faults, the samples the rest.
constexpr int randomSamples = 20;

using Cell = std::pair<int, int>;
constexpr int GridSide = 7;

// A patch of cells grown to `cells` from the seed (inside `within` if given),
// its enclosed holes filled in.
std::vector<bool> grownPatch(const std::function<int(int)>& pick, Cell seed, int cells, const std::vector<bool>* within)
{
    constexpr int N = GridSide;
    std::vector<bool> cell(N * N, false);
    auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && cell[size_t(y * N + x)]; };
    cell[size_t(seed.second * N + seed.first)] = true;
    for (int grown = 1; grown < cells;) {
        const int x = pick(N), y = pick(N), dx = pick(3) - 1, dy = pick(3) - 1;
        if (!on(x, y) && on(x + dx, y + dy) && (!within || (*within)[size_t(y * N + x)])) {
            cell[size_t(y * N + x)] = true;
            ++grown;
        }
    }
    // Empty cells the outside reaches through sides or corners stay empty.
    std::vector<bool> outside(N * N, false);
    std::vector<Cell> open;
    for (int i = 0; i < N; ++i)
        for (auto [x, y] : {Cell{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}})
            if (!on(x, y) && !outside[size_t(y * N + x)]) {
                outside[size_t(y * N + x)] = true;
                open.emplace_back(x, y);
            }
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < N && v < N && !on(u, v) && !outside[size_t(v * N + u)]) {
                    outside[size_t(v * N + u)] = true;
                    open.emplace_back(u, v);
                }
            }
    }
    for (int i = 0; i < N * N; ++i)
        if (!outside[size_t(i)])
            cell[size_t(i)] = true;
    return cell;
}

// The patch's border as one walk, counter-clockwise about each cell, from
// `from` along the edge to `to` if given; empty when it is not one walk.
std::vector<Cell> borderWalk(const std::vector<bool>& cell, Cell from = {-1, -1}, Cell to = {-1, -1})
{
    constexpr int N = GridSide;
    auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && cell[size_t(y * N + x)]; };
    // The border's edges by their start.
    std::multimap<Cell, Cell> edges;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            if (on(x, y)) {
                if (!on(x, y - 1))
                    edges.insert({{x, y}, {x + 1, y}});
                if (!on(x + 1, y))
                    edges.insert({{x + 1, y}, {x + 1, y + 1}});
                if (!on(x, y + 1))
                    edges.insert({{x + 1, y + 1}, {x, y + 1}});
                if (!on(x - 1, y))
                    edges.insert({{x, y + 1}, {x, y}});
            }
    const size_t total = edges.size();
    std::vector<Cell> walk;
    Cell at = edges.begin()->first, heading{0, 0};
    while (!edges.empty()) {
        auto [first, last] = edges.equal_range(at);
        if (first == last)
            break;
        auto chosen = first;
        // Of two ways on, the right turn.
        for (auto e = first; e != last; ++e) {
            const int dx = e->second.first - at.first, dy = e->second.second - at.second;
            if (heading.first * dy - heading.second * dx < 0)
                chosen = e;
        }
        walk.push_back(at);
        heading = {chosen->second.first - at.first, chosen->second.second - at.second};
        at = chosen->second;
        edges.erase(chosen);
    }
    if (walk.size() != total || at != walk.front())
        return {};
    for (size_t i = 0; i < walk.size(); ++i)
        if (walk[i] == from && walk[(i + 1) % walk.size()] == to) {
            std::rotate(walk.begin(), walk.begin() + std::ptrdiff_t(i), walk.end());
            break;
        }
    return walk;
}

Outline touchingOutline(std::mt19937& random, bool doubled = false)
{
    constexpr int N = GridSide;
    const std::function<int(int)> pick = [&random](int n) { return int(random() % unsigned(n)); };
    const int cells = 4 + pick(18);
    const std::vector<bool> cell = grownPatch(pick, {N / 2, N / 2}, cells, nullptr);
    std::vector<Cell> walk;
    if (!doubled) {
        walk = borderWalk(cell);
    } else {
        // The smaller patch from a cell whose lower side is on the border.
        std::vector<Cell> seeds;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                if (cell[size_t(y * N + x)] && (y == 0 || !cell[size_t((y - 1) * N + x)]))
                    seeds.emplace_back(x, y);
        const Cell seed = seeds[size_t(pick(int(seeds.size())))];
        const int whole = int(std::count(cell.begin(), cell.end(), true));
        const std::vector<bool> inner = grownPatch(pick, seed, 1 + pick(whole - 1), &cell);
        if (inner == cell)
            return {};
        const Cell from = seed, to{seed.first + 1, seed.second};
        walk = borderWalk(cell, from, to);
        const std::vector<Cell> second = borderWalk(inner, from, to);
        if (walk.empty() || second.empty() || walk.front() != from || second.front() != from)
            return {};
        walk.insert(walk.end(), second.begin(), second.end());
    }
    if (walk.empty())
        return {};

    std::vector<Cell> kept;
    for (size_t i = 0; i < walk.size(); ++i) {
        const auto a = walk[(i + walk.size() - 1) % walk.size()], b = walk[i], c = walk[(i + 1) % walk.size()];
        const bool straight = (b.first - a.first) * (c.second - b.second) == (b.second - a.second) * (c.first - b.first);
        if (!straight || pick(2) == 0)
            kept.push_back(b);
    }
    int m[4];
    do {
        for (int& e : m)
            e = pick(5) - 2;
    } while (m[0] * m[3] - m[1] * m[2] == 0);
    const size_t start = size_t(pick(int(kept.size())));
    Outline outline;
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto [x, y] = kept[(start + i) % kept.size()];
        outline.emplace_back(float(m[0] * x + m[1] * y), float(m[2] * x + m[3] * y));
        if (pick(8) == 0)
            outline.push_back(outline.back());
    }
    return outline;
}

} // namespace

// Random outlines that touch themselves, from a fixed seed, single and
// doubled, and their copies off the grid: each is filled whole by its
// triangles and by the renderers' pieces, whose flips keep the outline's
// edges. Many touch themselves, and the doubled ones hold outline edges
// with triangles on both sides; the checks that they do keep the test from
// thinning out to simple ones. The copies reach the exact sums.
TEST(Triangulation, RandomOutlinesThatTouchThemselvesAreFilledWhole)
{
    std::mt19937 random(20240611u);
    int outlines = 0, touching = 0;
    PathCounts original, copies;
    while (outlines < 600) {
        const bool doubled = outlines >= 400;
        const Outline outline = touchingOutline(random, doubled);
        if (outline.empty())
            continue;
        ++outlines;
        std::set<std::pair<float, float>> seen;
        size_t distinct = 0;
        for (size_t i = 0; i < outline.size(); ++i)
            if (outline[i] != outline[(i + 1) % outline.size()]) {
                ++distinct;
                seen.insert({outline[i].x, outline[i].y});
            }
        touching += seen.size() < distinct;
        SCOPED_TRACE(show(outline));
        const double whole = doubled ? windingArea(outline) : std::fabs(area(outline));
        expectPathFillsWhole(outline, whole, randomSamples, original);
        for (const OffGrid& to : offGrid) {
            SCOPED_TRACE(to.name);
            const Outline copy = moved(outline, to);
            ASSERT_FALSE(copy.empty());
            expectPathFillsWhole(copy, whole * to.areaFactor(), randomSamples, copies, false);
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(touching, outlines / 3);
    EXPECT_GE(original.between, 500u);
    EXPECT_GT(copies.exact, 0u);
}

// A point of a random outline dragged a quarter step at a time along a
// random line and back, through edges and points of the outline: filled
// whole by the renderers' pieces (by the winding numbers, worked out strip
// by strip above), their flips keeping the outline's edges, in every frame
// where no two edges cross and the outline winds round something (asked
// exactly), nothing in a frame where some do; the same for a copy of each
// frame off the grid, shifted or sheared in turn. The last drags move
// points of doubled outlines. The counts make sure the drags
// meet both, points landing on edges, and outline edges with triangles on
// both sides.
TEST(Triangulation, RandomDragsFillEveryFrameWithoutACrossing)
{
    std::mt19937 random(77031u);
    int frames = 0, crossing = 0, onAnEdge = 0;
    PathCounts original, copies;
    for (int drag = 0; drag < 150; ++drag) {
        Outline base;
        while (base.empty())
            base = touchingOutline(random, drag >= 100);
        const size_t k = random() % base.size();
        const V2f step(float(int(random() % 7) - 3) / 4.0f, float(int(random() % 7) - 3) / 4.0f);
        for (int i = 0; i <= 32; ++i) {
            Outline outline = base;
            outline[k] += step * float(i <= 16 ? i : 32 - i);
            ++frames;
            SCOPED_TRACE(show(outline));
            for (size_t e = 0; e < outline.size(); ++e) {
                const V2f a = outline[e], b = outline[(e + 1) % outline.size()];
                onAnEdge += e != k && (e + 1) % outline.size() != k && a != b && turn(a, b, outline[k]) == 0 &&
                            dot(outline[k], a, outline[k], b) < 0.0;
            }
            const bool crosses = crossesItself(outline);
            crossing += crosses;
            const bool filled = !crosses && windsRound(outline);
            const double whole = filled ? windingArea(outline) : 0.0;
            auto expectFrame = [&](const Outline& frame, double areaFactor, PathCounts& counted) {
                EXPECT_EQ(crossesItself(frame), crosses);
                Pieces pieces;
                const bool cut = Triangulation::convexPieces(frame, pieces);
                if (crosses) {
                    EXPECT_FALSE(cut);
                    EXPECT_TRUE(pieces.empty());
                } else {
                    EXPECT_EQ(cut, filled);
                    if (cut)
                        expectPathFillsWhole(frame, whole * areaFactor, randomSamples, counted, false);
                }
            };
            expectFrame(outline, 1.0, original);
            // Each frame's copy, shifted or sheared in turn.
            const OffGrid& to = offGrid[size_t(i) % 2];
            SCOPED_TRACE(to.name);
            const Outline copy = moved(outline, to);
            ASSERT_FALSE(copy.empty());
            expectFrame(copy, to.areaFactor(), copies);
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(crossing, frames / 10);
    EXPECT_GT(onAnEdge, 30);
    EXPECT_GE(original.between, 3000u);
    EXPECT_GT(copies.exact, 0u);
}

namespace {

// The edge a b, faced by c on one side and d on the other, passes the empty
// circle test: d not strictly inside the circle through a b c.
bool emptyCircle(V2f a, V2f b, V2f c, V2f d)
{
    return (turn(a, b, c) > 0 ? Predicates::inCircle(a, b, c, d) : Predicates::inCircle(b, a, c, d)) <= 0;
}

// Shared edges, each with the corners facing it from its two triangles.
std::map<std::pair<u32, u32>, std::vector<u32>> sharedEdges(const std::vector<Triangulation::Triangle>& triangles)
{
    std::map<std::pair<u32, u32>, std::vector<u32>> facing;
    for (const Triangulation::Triangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            facing[std::minmax(t[k], t[(k + 1) % 3])].push_back(t[(k + 2) % 3]);
    for (auto e = facing.begin(); e != facing.end();)
        e = e->second.size() == 2 ? std::next(e) : facing.erase(e);
    return facing;
}

} // namespace

// After the flips every shared edge but those on the outline passes the
// empty circle test (asked exactly, as the flips ask it), and the triangles
// and their fans still fill the outline whole; each fan from its first
// corner is made of exactly the flipped triangles.
TEST(DelaunayFlips, FlippedTrianglesAreRoundAndTheirFansFillTheOutlineWhole)
{
    auto sorted = [](std::array<u32, 3> t) {
        std::sort(t.begin(), t.end());
        return t;
    };
    for (const Case& c : bothWaysRound()) {
        SCOPED_TRACE(std::string(c.name) + (c.reversed ? " reversed" : ""));
        const Outline& outline = c.outline;
        std::vector<Triangulation::Triangle> triangles;
        std::vector<Triangulation::Edge> edges;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles, edges));
        const size_t cut = triangles.size();
        DelaunayFlips::flip(outline, triangles, edges, 1000000);
        ASSERT_EQ(triangles.size(), cut);
        expectFilledWhole(outline, shapesOf(outline, triangles), c.area, samplesFor(outline));
        const EdgeSet onOutline = edgesOnOutline(outline, triangles);
        for (const auto& [edge, facing] : sharedEdges(triangles)) {
            if (onOutline.count(edge))
                continue;
            EXPECT_TRUE(emptyCircle(outline[edge.first], outline[edge.second], outline[facing[0]],
                                    outline[facing[1]]))
                << "edge " << edge.first << " " << edge.second;
        }

        std::vector<Triangulation::Piece> pieces;
        DelaunayFlips::fans(outline, triangles, pieces);
        EXPECT_LE(pieces.size(), triangles.size());
        expectFilledWhole(outline, shapesOf(outline, pieces), c.area, samplesFor(outline));
        std::multiset<std::array<u32, 3>> fanned, flipped;
        for (const Triangulation::Piece& piece : pieces)
            for (size_t i = 2; i < piece.size(); ++i)
                fanned.insert(sorted({piece[0], piece[i - 1], piece[i]}));
        for (const Triangulation::Triangle& t : triangles)
            flipped.insert(sorted(t));
        EXPECT_EQ(fanned, flipped);
    }
}

// A pass that reaches its cap stops there: exactly that many flips, the
// triangles still fill the band whole and keep the outline's edges, but
// some inner edges still fail the circle test. A pass without a cap then
// finishes from where it stopped.
TEST(DelaunayFlips, APassStoppedAtItsCapLeavesSomeEdgesThatFailTheCircleTest)
{
    const Outline band = KRN::Test::spiralOutline<V2f>(120);
    Triangles triangles;
    std::vector<Triangulation::Edge> edges;
    ASSERT_TRUE(Triangulation::triangulate(band, triangles, edges));
    const EdgeSet onOutline = edgesOnOutline(band, triangles);
    auto failing = [&] {
        size_t count = 0;
        for (const auto& [edge, facing] : sharedEdges(triangles))
            count += !onOutline.count(edge) &&
                     !emptyCircle(band[edge.first], band[edge.second], band[facing[0]], band[facing[1]]);
        return count;
    };
    Triangles uncapped = triangles;
    const size_t needed = DelaunayFlips::flip(band, uncapped, edges, 1000000);
    ASSERT_GE(needed, 20u);

    const size_t cap = needed / 2;
    EXPECT_EQ(DelaunayFlips::flip(band, triangles, edges, cap), cap);
    expectFilledWhole(band, shapesOf(band, triangles), 0.0, samplesFor(band));
    const EdgeSet kept = edgesOf(triangles);
    for (const auto& e : onOutline)
        EXPECT_TRUE(kept.count(e)) << "flipped across the outline's edge " << e.first << " " << e.second;
    EXPECT_GT(failing(), 0u);

    EXPECT_GT(DelaunayFlips::flip(band, triangles, edges, 1000000), 0u);
    EXPECT_EQ(failing(), 0u);
    expectFilledWhole(band, shapesOf(band, triangles), 0.0, samplesFor(band));
}

// Over a flat base far below a wavy top the ear cut fans out from the base's
// corners in slivers as long as the fill; flipped, the long edges are only
// those the outline forces, from the base to the valleys, and the crests
// are cut among themselves. No flips allowed: nothing changes.
TEST(DelaunayFlips, HillsOverAFlatBaseLoseTheirSlivers)
{
    // Counter-clockwise: the base, then the top from east to west.
    Outline hills{{-60, -60}, {60, -60}};
    for (int i = 80; i >= 0; --i) {
        const float x = -60.0f + 1.5f * float(i);
        hills.emplace_back(x, -10.0f + 2.5f * std::sin(x * 0.3f) + 0.8f * std::sin(x * 1.1f));
    }
    std::vector<Triangulation::Triangle> triangles;
    std::vector<Triangulation::Edge> edges;
    ASSERT_TRUE(Triangulation::triangulate(hills, triangles, edges));
    auto innerLength = [&] {
        double sum = 0.0;
        for (const auto& [edge, facing] : sharedEdges(triangles))
            sum += glm::length(hills[edge.first] - hills[edge.second]);
        return sum;
    };
    const std::vector<Triangulation::Triangle> cut = triangles;
    const double before = innerLength();
    EXPECT_EQ(DelaunayFlips::flip(hills, triangles, edges, 0), 0u);
    EXPECT_EQ(triangles, cut);
    EXPECT_GT(DelaunayFlips::flip(hills, triangles, edges, 1000000), 0u);
    // 4,803 as cut, 1,344 flipped.
    EXPECT_LT(innerLength(), 1400.0) << "as cut: " << before;
}

// Where the outline runs between two filled areas (slivers walked round a
// second time inside a square; turned the other way round, areas of
// winding -2 in one of -1), its edges have triangles on both sides, and the
// flips keep them though the slivers' triangles are as thin as can be.
// Flipped without the outline's edges, each of these loses some: the cases
// test the constraint.
TEST(DelaunayFlips, AnOutlineEdgeWithFilledGroundOnBothSidesIsNeverFlipped)
{
    std::vector<Outline> outlines;
    for (const char* text : {"0 0, 10 0, 10 10, 0 10, 0 0, 5 4, 6 5", "0 0, 10 0, 10 10, 0 10, 0 0, 9 1, 8 1",
                             "0 0, 10 0, 10 10, 0 10, 0 0, 9 8, 8 8"}) {
        outlines.push_back(parse(text));
        outlines.push_back(Outline(outlines.back().rbegin(), outlines.back().rend()));
    }
    for (const Outline& outline : outlines) {
        SCOPED_TRACE(show(outline));
        Triangles triangles;
        std::vector<Triangulation::Edge> edges;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles, edges));
        const EdgeSet onOutline = edgesOnOutline(outline, triangles);
        size_t between = 0;
        for (const auto& [edge, facing] : sharedEdges(triangles))
            between += onOutline.count(edge);
        EXPECT_GE(between, 3u) << "outline edges with triangles on both sides";

        Triangles flipped = triangles;
        DelaunayFlips::flip(outline, flipped, edges, 1000000);
        const EdgeSet kept = edgesOf(flipped);
        for (const auto& e : onOutline)
            EXPECT_TRUE(kept.count(e)) << "flipped across the outline's edge " << e.first << " " << e.second;
        expectFilledWhole(outline, shapesOf(outline, flipped), windingArea(outline));

        Triangles free = triangles;
        DelaunayFlips::flip(outline, free, {}, 1000000);
        const EdgeSet left = edgesOf(free);
        EXPECT_TRUE(std::any_of(onOutline.begin(), onOutline.end(), [&](const auto& e) { return !left.count(e); }))
            << "a case the constraint does not change";
    }
}

