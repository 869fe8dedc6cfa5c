// Triangles and convex pieces of outlines, simple or touching themselves:
// together they cover what the outline winds round exactly, each lies inside
// it, none overlaps another.
#include "math/DelaunayFlips.h"
#include "math/Triangulation.h"

#include "components/box2d/ConvexOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

double cross(V2f a, V2f b, V2f c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

double area(const Outline& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const V2f a = p[i], b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return 0.5 * sum;
}

// The outline winds round the point (a winding number other than zero; the
// point not on its border).
bool inside(const Outline& p, double x, double y)
{
    int wind = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            wind += yi > yj ? 1 : -1;
    }
    return wind != 0;
}

bool properlyCross(V2f a, V2f b, V2f c, V2f d)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return d1 * d2 < 0.0 && d3 * d4 < 0.0;
}

// Two edges of the outline cross between their ends.
bool crossesItself(const Outline& p)
{
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (properlyCross(p[i], p[(i + 1) % p.size()], p[j], p[(j + 1) % p.size()]))
                return true;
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

// Where a convex polygon (counter-clockwise) holds the point: 2 strictly
// inside, 1 on its border, 0 outside.
int holds(const Outline& poly, V2f q)
{
    int result = 2;
    for (size_t i = 0; i < poly.size(); ++i) {
        const double c = cross(poly[i], poly[(i + 1) % poly.size()], q);
        if (c < 0.0)
            return 0;
        if (c == 0.0)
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
        const double a = area(shape);
        EXPECT_GT(a, 0.0) << "counter-clockwise, not flat";
        sum += a;
        V2f centre(0.0f);
        for (size_t i = 0; i < shape.size(); ++i) {
            centre += shape[i] / float(shape.size());
            EXPECT_GE(cross(shape[i], shape[(i + 1) % shape.size()], shape[(i + 2) % shape.size()]), 0.0)
                << "convex";
            for (size_t e = 0; e < outline.size(); ++e)
                EXPECT_FALSE(properlyCross(shape[i], shape[(i + 1) % shape.size()], outline[e],
                                           outline[(e + 1) % outline.size()]))
                    << "an edge leaves the outline";
        }
        EXPECT_TRUE(inside(outline, centre.x, centre.y)) << "a shape outside the outline";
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
    int gaps = 0, spills = 0, overlaps = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            const V2f q(lo.x + (hi.x - lo.x) * (float(i) + 0.3183f) / float(steps),
                        lo.y + (hi.y - lo.y) * (float(j) + 0.5772f) / float(steps));
            int in = 0, strictly = 0;
            for (const Outline& shape : shapes) {
                const int h = holds(shape, q);
                in += h > 0;
                strictly += h == 2;
            }
            if (inside(outline, q.x, q.y))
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

Outline fromBox2d(const std::vector<b2Vec2>& points)
{
    Outline out;
    for (const b2Vec2& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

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
        {"diamondChain", fromBox2d(KRN::Test::diamondChainOutline(6))},

        // Outlines that cross themselves at their own points fill where they
        // wind round (any winding number but zero). A figure of eight whose
        // lobes run opposite ways: signed area 0, filled 8.
        {"eightThroughAPoint", parse("0 0, 2 2, 4 4, 4 0, 2 2, 0 4"), 8.0},
        // A square walked round twice: filled once.
        {"walkedTwice", parse("0 0, 4 0, 4 4, 0 4, 0 0, 4 0, 4 4, 0 4"), 16.0},

        // Long ones: a comb (a bar with notches along its top), a band wound
        // one and a half times round, stars of uneven spikes.
        {"longComb", fromBox2d(KRN::Test::notchedOutline(60))},
        {"band", fromBox2d(KRN::Test::spiralOutline(120))},
        {"randomStar", fromBox2d(KRN::Test::starOutline(150, 11, 2.0f, 6.0f))},
        {"spikes", fromBox2d(KRN::Test::spikyOutline(100, 17))},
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

} // namespace

// Every outline of the table, both ways round: triangles, then pieces.
TEST(Triangulation, OutlinesAreFilledWholeByTrianglesAndByConvexPieces)
{
    for (const Case& c : bothWaysRound()) {
        SCOPED_TRACE(std::string(c.name) + (c.reversed ? " reversed" : ""));
        const Outline& outline = c.outline;
        std::vector<Triangulation::Triangle> triangles;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles));
        EXPECT_LE(triangles.size(), outline.size() - 2 + c.onEdges);
        expectFilledWhole(outline, shapesOf(outline, triangles), c.area, samplesFor(outline));

        std::vector<Triangulation::Piece> pieces;
        ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
        EXPECT_LE(pieces.size(), triangles.size());
        expectFilledWhole(outline, shapesOf(outline, pieces), c.area, samplesFor(outline));
    }
}

// A convex outline is one piece of its corners, a repeated closing point
// left out; a point on a straight side may stay a corner or not.
TEST(Triangulation, AConvexOutlineIsOnePiece)
{
    const struct {
        const char* outline;
        size_t fewest, most;
    } convex[] = {
        {"0 0, 4 0, 4 4, 0 4", 4, 4},
        {"0 0, 0 4, 4 4, 4 0", 4, 4},
        {"0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35", 8, 8},
        {"0 0, 2 0, 4 0, 4 1, 4 2, 2 2, 0 2, 0 1", 4, 8},
        {"0 0, 4 0, 4 4, 0 4, 0 0", 4, 4},
    };
    for (const auto& c : convex) {
        SCOPED_TRACE(c.outline);
        std::vector<Triangulation::Piece> pieces;
        ASSERT_TRUE(Triangulation::convexPieces(parse(c.outline), pieces));
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_GE(pieces[0].size(), c.fewest);
        EXPECT_LE(pieces[0].size(), c.most);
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
        SCOPED_TRACE(::testing::PrintToString(outline));
        std::vector<Triangulation::Triangle> triangles{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::triangulate(outline, triangles));
        EXPECT_TRUE(triangles.empty());
        std::vector<Triangulation::Piece> pieces{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::convexPieces(outline, pieces));
        EXPECT_TRUE(pieces.empty());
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
            expectFilledWhole(outline, shapesOf(outline, pieces));
        else
            EXPECT_TRUE(pieces.empty());
    }
}

namespace {

// A random outline on a grid that touches itself: the border of a random
// patch of cells grown from one cell through sides and corners, with every
// enclosed hole that does not reach the outside at a corner filled in.
// Where two cells meet only at a corner the border turns right, so the walk
// goes on into the other part and touches itself there without crossing
// (lobes on a point, holes touching the border, lobes in notches). Then
// some points on straight lines dropped, the whole sheared by a random
// integer matrix (a negative determinant runs it the other way round), the
// start moved, and a point repeated now and then. Empty when the border is
// not one walk.
// Samples a side for the random outlines, many and small: their areas
// catch most faults, the samples the rest.
constexpr int randomSamples = 20;

Outline touchingOutline(std::mt19937& random)
{
    constexpr int N = 7;
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<bool> cell(N * N, false);
    auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && cell[size_t(y * N + x)]; };
    cell[size_t((N / 2) * N + N / 2)] = true;
    const int cells = 4 + pick(18);
    for (int grown = 1; grown < cells;) {
        const int x = pick(N), y = pick(N), dx = pick(3) - 1, dy = pick(3) - 1;
        if (!on(x, y) && on(x + dx, y + dy)) {
            cell[size_t(y * N + x)] = true;
            ++grown;
        }
    }
    // Empty cells the outside reaches through sides or corners stay empty.
    std::vector<bool> outside(N * N, false);
    std::vector<std::pair<int, int>> open;
    for (int i = 0; i < N; ++i)
        for (auto [x, y] : {std::pair{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}})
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

    // The border's edges, counter-clockwise about each cell, by their start.
    std::multimap<std::pair<int, int>, std::pair<int, int>> edges;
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
    std::vector<std::pair<int, int>> walk;
    std::pair<int, int> at = edges.begin()->first, heading{0, 0};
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

    std::vector<std::pair<int, int>> kept;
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

// Random outlines that touch themselves, from a fixed seed: each is filled
// whole by its triangles and by its pieces. Many touch themselves; the
// check that they do keeps the test from thinning out to simple ones.
TEST(Triangulation, RandomOutlinesThatTouchThemselvesAreFilledWhole)
{
    std::mt19937 random(20240611u);
    int outlines = 0, touching = 0;
    while (outlines < 400) {
        const Outline outline = touchingOutline(random);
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
        SCOPED_TRACE(::testing::PrintToString(outline));
        std::vector<Triangulation::Triangle> triangles;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles));
        std::vector<std::vector<u32>> asLists;
        for (const Triangulation::Triangle& t : triangles)
            asLists.emplace_back(t.begin(), t.end());
        expectFilledWhole(outline, shapesOf(outline, asLists), 0.0, randomSamples);
        std::vector<Triangulation::Piece> pieces;
        ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
        expectFilledWhole(outline, shapesOf(outline, pieces), 0.0, randomSamples);
        if (HasFailure())
            return;
    }
    EXPECT_GT(touching, outlines / 3);
}

// A point of a random outline dragged a quarter step at a time along a
// random line and back, through edges and points of the outline: filled
// whole (by the winding numbers, worked out strip by strip above) in every
// frame where no two edges cross, nothing in a frame where some do. The
// counts make sure the drags meet both, and points landing on edges.
TEST(Triangulation, RandomDragsFillEveryFrameWithoutACrossing)
{
    std::mt19937 random(77031u);
    int frames = 0, crossing = 0, onAnEdge = 0;
    for (int drag = 0; drag < 100; ++drag) {
        Outline base;
        while (base.empty())
            base = touchingOutline(random);
        const size_t k = random() % base.size();
        const V2f step(float(int(random() % 7) - 3) / 4.0f, float(int(random() % 7) - 3) / 4.0f);
        for (int i = 0; i <= 32; ++i) {
            Outline outline = base;
            outline[k] += step * float(i <= 16 ? i : 32 - i);
            ++frames;
            SCOPED_TRACE(::testing::PrintToString(outline));
            for (size_t e = 0; e < outline.size(); ++e) {
                const V2f a = outline[e], b = outline[(e + 1) % outline.size()];
                onAnEdge += e != k && (e + 1) % outline.size() != k && a != b && cross(a, b, outline[k]) == 0.0 &&
                            glm::dot(outline[k] - a, outline[k] - b) < 0.0f;
            }
            std::vector<Triangulation::Piece> pieces;
            const bool cut = Triangulation::convexPieces(outline, pieces);
            if (crossesItself(outline)) {
                ++crossing;
                EXPECT_FALSE(cut);
                EXPECT_TRUE(pieces.empty());
            } else {
                const double whole = windingArea(outline);
                EXPECT_EQ(cut, whole > 0.0);
                if (cut)
                    expectFilledWhole(outline, shapesOf(outline, pieces), whole, randomSamples);
            }
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(crossing, frames / 10);
    EXPECT_GT(onAnEdge, 30);
}

namespace {

// The angle at c of the triangle a b c.
double angleAt(V2f a, V2f b, V2f c)
{
    const double ux = double(a.x) - c.x, uy = double(a.y) - c.y, vx = double(b.x) - c.x, vy = double(b.y) - c.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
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

// After the flips every shared edge passes the empty circle test (the two
// angles facing it add up to half a turn at most), and the triangles and
// their fans still fill the outline whole; each fan from its first corner
// is made of exactly the flipped triangles.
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
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles));
        const size_t cut = triangles.size();
        DelaunayFlips::flip(outline, triangles, 1000000);
        ASSERT_EQ(triangles.size(), cut);
        expectFilledWhole(outline, shapesOf(outline, triangles), c.area, samplesFor(outline));
        for (const auto& [edge, facing] : sharedEdges(triangles)) {
            const V2f a = outline[edge.first], b = outline[edge.second];
            EXPECT_LE(angleAt(a, b, outline[facing[0]]) + angleAt(a, b, outline[facing[1]]), M_PI + 1e-6)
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
    ASSERT_TRUE(Triangulation::triangulate(hills, triangles));
    auto innerLength = [&] {
        double sum = 0.0;
        for (const auto& [edge, facing] : sharedEdges(triangles))
            sum += glm::length(hills[edge.first] - hills[edge.second]);
        return sum;
    };
    const std::vector<Triangulation::Triangle> cut = triangles;
    const double before = innerLength();
    EXPECT_EQ(DelaunayFlips::flip(hills, triangles, 0), 0u);
    EXPECT_EQ(triangles, cut);
    EXPECT_GT(DelaunayFlips::flip(hills, triangles, 1000000), 0u);
    // 4,803 as cut, 1,344 flipped.
    EXPECT_LT(innerLength(), 1400.0) << "as cut: " << before;
}
