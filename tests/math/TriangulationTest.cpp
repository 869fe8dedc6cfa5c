// Triangles and convex pieces of simple outlines: together they cover the
// outline exactly, each lies inside it, none overlaps another.
#include "math/DelaunayFlips.h"
#include "math/Triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Crossing number: the point is inside the outline (not on its border).
bool inside(const Outline& p, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

bool properlyCross(V2f a, V2f b, V2f c, V2f d)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return d1 * d2 < 0.0 && d3 * d4 < 0.0;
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
// not flat and inside the outline; their areas add up to the outline's;
// sample points inside the outline lie in exactly one shape, points
// outside in none.
void expectFilledWhole(const Outline& outline, const std::vector<Outline>& shapes)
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
    const double whole = std::fabs(area(outline));
    EXPECT_NEAR(sum, whole, 1e-6 * whole + 1e-9);

    // Samples off any grid the outlines are drawn on.
    V2f lo(outline[0]), hi(outline[0]);
    for (V2f p : outline) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const int steps = 60;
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
        // Two squares meeting at one corner: the outline touches itself there.
        {"touching", parse("0 0, 2 0, 2 2, 4 2, 4 4, 2 4, 2 2, 0 2")},
        {"spiral", parse("0 0, 10 0, 10 10, 2 10, 2 4, 6 4, 6 6, 4 6, 4 8, 8 8, 8 2, 0 2")},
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
        list.push_back({c.name, Outline(c.outline.rbegin(), c.outline.rend())});
        list.back().reversed = true;
    }
    return list;
}

} // namespace

// Every outline of the table, both ways round: triangles, then pieces.
TEST(Triangulation, SimpleOutlinesAreFilledWholeByTrianglesAndByConvexPieces)
{
    for (const Case& c : bothWaysRound()) {
        SCOPED_TRACE(std::string(c.name) + (c.reversed ? " reversed" : ""));
        const Outline& outline = c.outline;
        std::vector<Triangulation::Triangle> triangles;
        ASSERT_TRUE(Triangulation::triangulate(outline, triangles));
        EXPECT_LE(triangles.size(), outline.size() - 2);
        expectFilledWhole(outline, shapesOf(outline, triangles));

        std::vector<Triangulation::Piece> pieces;
        ASSERT_TRUE(Triangulation::convexPieces(outline, pieces));
        EXPECT_LE(pieces.size(), triangles.size());
        expectFilledWhole(outline, shapesOf(outline, pieces));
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

// Nothing to fill: too few distinct points, no area, or edges that cross.
TEST(Triangulation, OutlinesWithoutAnInsideGiveNothing)
{
    for (const char* outline : {"", "0 0, 1 0", "0 0, 1 0, 1 0, 0 0", "0 0, 1 1, 2 2", "0 0, 4 0, 2 0",
                                "0 0, 4 4, 4 0, 0 4", "0 0, 6 0, 6 4, 3 -2, 0 4"}) {
        SCOPED_TRACE(outline);
        std::vector<Triangulation::Triangle> triangles{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::triangulate(parse(outline), triangles));
        EXPECT_TRUE(triangles.empty());
        std::vector<Triangulation::Piece> pieces{{0, 1, 2}};
        EXPECT_FALSE(Triangulation::convexPieces(parse(outline), pieces));
        EXPECT_TRUE(pieces.empty());
    }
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
        expectFilledWhole(outline, shapesOf(outline, triangles));
        for (const auto& [edge, facing] : sharedEdges(triangles)) {
            const V2f a = outline[edge.first], b = outline[edge.second];
            EXPECT_LE(angleAt(a, b, outline[facing[0]]) + angleAt(a, b, outline[facing[1]]), M_PI + 1e-6)
                << "edge " << edge.first << " " << edge.second;
        }

        std::vector<Triangulation::Piece> pieces;
        DelaunayFlips::fans(outline, triangles, pieces);
        EXPECT_LE(pieces.size(), triangles.size());
        expectFilledWhole(outline, shapesOf(outline, pieces));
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
