// The turn and in-circle tests against exact answers worked out here in
// integers: near-degenerate triples and quadruples (points a hair from a
// line or a circle, coordinates about 1e6, about 1e-4, and both at once),
// where a plain double evaluation gets some of them wrong.
#include "math/Predicates.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// A 512-bit two's-complement integer: enough for the in-circle determinant
// of points scaled to integers below 2^120.
struct Wide {
    std::array<u32, 16> limb{};

    static Wide of(i64 v)
    {
        Wide w;
        for (int i = 0; i < 16; ++i)
            w.limb[size_t(i)] = i < 2 ? u32(u64(v) >> (32 * i)) : (v < 0 ? ~0u : 0u);
        return w;
    }
    Wide operator+(const Wide& o) const
    {
        Wide r;
        u64 carry = 0;
        for (size_t i = 0; i < 16; ++i) {
            carry += u64(limb[i]) + o.limb[i];
            r.limb[i] = u32(carry);
            carry >>= 32;
        }
        return r;
    }
    Wide operator-() const
    {
        Wide r;
        for (size_t i = 0; i < 16; ++i)
            r.limb[i] = ~limb[i];
        return r + of(1);
    }
    Wide operator-(const Wide& o) const { return *this + -o; }
    // Modulo 2^512, which is the product for values that small.
    Wide operator*(const Wide& o) const
    {
        Wide r;
        for (size_t i = 0; i < 16; ++i) {
            u64 carry = 0;
            for (size_t j = 0; i + j < 16; ++j) {
                carry += u64(limb[i]) * o.limb[j] + r.limb[i + j];
                r.limb[i + j] = u32(carry);
                carry >>= 32;
            }
        }
        return r;
    }
    int sign() const
    {
        if (limb[15] >> 31)
            return -1;
        for (u32 l : limb)
            if (l)
                return 1;
        return 0;
    }
};

// The coordinates as integers, all scaled by one power of two that makes
// each of them whole.
std::vector<Wide> scaled(const std::vector<double>& values)
{
    int shift = 0;
    for (double v : values)
        while (std::ldexp(v, shift) != std::trunc(std::ldexp(v, shift)))
            ++shift;
    std::vector<Wide> out;
    for (double v : values) {
        // In two parts of 60 bits, each whole.
        const double s = std::ldexp(v, shift), high = std::trunc(std::ldexp(s, -60)), low = s - std::ldexp(high, 60);
        EXPECT_LT(std::fabs(high), 0x1p60) << "the table's points must fit the oracle";
        out.push_back(Wide::of(i64(high)) * Wide::of(i64(1) << 60) + Wide::of(i64(low)));
    }
    return out;
}

int exactOrient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const std::vector<Wide> v = scaled({ax, ay, bx, by, cx, cy});
    return ((v[0] - v[4]) * (v[3] - v[5]) - (v[1] - v[5]) * (v[2] - v[4])).sign();
}

int exactInCircle(const std::array<std::array<double, 2>, 4>& p)
{
    const std::vector<Wide> v = scaled({p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1]});
    const Wide adx = v[0] - v[6], ady = v[1] - v[7], bdx = v[2] - v[6], bdy = v[3] - v[7];
    const Wide cdx = v[4] - v[6], cdy = v[5] - v[7];
    const Wide al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    return (al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady)).sign();
}

// The same determinants in plain doubles, to show the table holds cases
// they get wrong.
int doubleOrient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double det = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
    return (det > 0) - (det < 0);
}

int doubleInCircle(const std::array<std::array<double, 2>, 4>& p)
{
    const double adx = p[0][0] - p[3][0], ady = p[0][1] - p[3][1], bdx = p[1][0] - p[3][0], bdy = p[1][1] - p[3][1];
    const double cdx = p[2][0] - p[3][0], cdy = p[2][1] - p[3][1];
    const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                       (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                       (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return (det > 0) - (det < 0);
}

using Point = std::array<double, 2>;

float up(float v, int ulps)
{
    for (; ulps > 0; --ulps)
        v = std::nextafter(v, INFINITY);
    for (; ulps < 0; ++ulps)
        v = std::nextafter(v, -INFINITY);
    return v;
}

// Triples of floats: by hand; three points of a line through the origin,
// each at its own scale (from 2^-20 to 2^20), exactly on it and nudged a
// step of the float's grid off it; and a point rounded onto the line
// through two others, nudged up to two steps each way.
std::vector<std::array<Point, 3>> triples()
{
    const float tiny = 1e-4f, big = 1e6f;
    std::vector<std::array<Point, 3>> list{
        // On y = x, and a step off it, at each scale and at both at once.
        {{{0, 0}, {big, big}, {tiny, tiny}}},
        {{{0, 0}, {big, big}, {tiny, up(tiny, 1)}}},
        {{{-big, -big}, {big, big}, {tiny, up(tiny, -1)}}},
        {{{tiny, tiny}, {2 * tiny, 2 * tiny}, {big, big}}},
        // A point 1e-7 from the line through two points near 1e-4, and one
        // 1e-7 (a float step there) from a line near 1.
        {{{1e-4f, 2e-4f}, {3e-4f, 6e-4f}, {2e-4f, 4e-4f + 1e-7f}}},
        {{{1e-4f, 2e-4f}, {3e-4f, 6e-4f}, {2e-4f, 4e-4f}}},
        {{{1.0f, 1.0f}, {3.0f, 2.0f}, {2.0f, up(1.5f, 1)}}},
        // Long thin triangles near 1e6: the third point a float step from
        // the line through the other two.
        {{{big, big}, {big + 1024.0f, big + 3072.0f}, {big + 512.0f, up(big + 1536.0f, 1)}}},
        {{{big, -big}, {-big, big}, {tiny, up(-tiny, 1)}}},
        {{{big, 3 * big}, {-big, -3 * big}, {tiny, 3 * tiny}}},
    };
    std::mt19937 random(4242u);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const int scales[][3] = {{-20, -14, -8}, {-14, 0, 20}, {20, -20, 0}, {18, 19, 20}, {-14, -14, 20}};
    for (const auto& scale : scales)
        for (int i = 0; i < 40; ++i) {
            // The direction (p, q) and each point's factor short enough that
            // the points are exact in floats.
            const int p = 1 + pick(7), q = pick(15) - 7;
            std::array<Point, 3> t;
            for (size_t k = 0; k < 3; ++k) {
                const double factor = std::ldexp(double((1 << 10) + pick(1 << 10)) * (pick(2) ? 1 : -1), scale[k] - 10);
                t[k] = {factor * p, factor * q};
                EXPECT_EQ(double(float(t[k][0])), t[k][0]);
                EXPECT_EQ(double(float(t[k][1])), t[k][1]);
            }
            list.push_back(t);
            const size_t k = size_t(pick(3));
            const size_t axis = t[k][1] != 0.0 && pick(2) ? 1 : 0;
            for (int nudge : {-1, 1}) {
                std::array<Point, 3> off = t;
                off[k][axis] = up(float(t[k][axis]), nudge);
                list.push_back(off);
            }
        }
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double near[][2] = {{1e-4, 1e-4}, {1.0, 1.0}, {1e6, 1e6}, {1e6, 1e-4}};
    for (const auto& s : near)
        for (int i = 0; i < 20; ++i) {
            // a far, b on the other side, so the line passes near the
            // small point when the scales differ.
            const Point a{float(s[0] * unit(random)), float(s[0] * unit(random))};
            const Point b{float(-a[0] * (1.0 + 0.5 * unit(random))), float(-a[1] * (1.0 + 0.5 * unit(random)))};
            // Near the line's crossing of x = 0 when the scales differ, but
            // no nearer than the small scale.
            const double u = unit(random), away = s[1] / s[0] * (u < 0 ? u - 1.0 : u + 1.0);
            const double t = s[0] == s[1] ? 0.5 + 0.5 * u : -a[0] / (b[0] - a[0]) + away;
            const float cx = float(a[0] + t * (b[0] - a[0])), cy = float(a[1] + t * (b[1] - a[1]));
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    list.push_back({a, b, Point{up(cx, dx), up(cy, dy)}});
        }
    return list;
}

// Quadruples: four points on one circle, exactly (whole points of the
// circle of radius 65, at scales and centres that keep them exact in
// floats) and nudged a step of the float's grid off it; and four points
// rounded from a circle.
std::vector<std::array<Point, 4>> quadruples()
{
    std::vector<std::array<int, 2>> circle;
    for (int x = -65; x <= 65; ++x)
        for (int y = 0; y <= 65; ++y)
            if (x * x + y * y == 65 * 65) {
                circle.push_back({x, y});
                if (y != 0)
                    circle.push_back({x, -y});
            }
    // Centre and scale: near 0 at 2^-15 (about 1e-4), near 1e6 at 2^4, near
    // 1e-4 at 2^-22, and a circle of radius 8.5e6 about 0, whose differences
    // are too long for a double's products.
    const double placements[][3] = {
        {0.0, 0.0, 0x1p-15}, {1e6, -1e6, 16.0}, {double(1e-4f), double(2e-4f), 0x1p-22}, {0.0, 0.0, 131073.0}};
    std::vector<std::array<Point, 4>> list;
    for (const auto& place : placements)
        for (size_t i = 0; i < circle.size(); ++i)
            for (int nudge = -1; nudge <= 1; ++nudge) {
                std::array<Point, 4> q;
                for (size_t k = 0; k < 4; ++k) {
                    const auto& p = circle[(i + 5 * k) % circle.size()];
                    const double x = place[0] + place[2] * p[0], y = place[1] + place[2] * p[1];
                    EXPECT_EQ(double(float(x)), x);
                    EXPECT_EQ(double(float(y)), y);
                    q[k] = {x, y};
                }
                // The fourth point nudged along its longer coordinate.
                double& v = std::fabs(q[3][0]) > std::fabs(q[3][1]) ? q[3][0] : q[3][1];
                v = up(float(v), nudge);
                list.push_back(q);
            }
    std::mt19937 random(777u);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    const double rounded[][2] = {{1e-4, 1e-4}, {1e6, 1000.0}, {0.0, 1.0}, {1e6, 1e6}};
    for (const auto& r : rounded)
        for (int i = 0; i < 200; ++i) {
            std::array<Point, 4> q;
            for (Point& p : q) {
                const double a = angle(random);
                p = {float(r[0] + r[1] * std::cos(a)), float(r[0] + r[1] * std::sin(a))};
            }
            list.push_back(q);
        }
    return list;
}

std::string show(const std::vector<Point>& points)
{
    std::string s;
    char buffer[64];
    for (const Point& p : points) {
        std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g) ", p[0], p[1]);
        s += buffer;
    }
    return s;
}

} // namespace

// Every triple and each of its orders: the turn is the exact one.
TEST(Predicates, TurnsOfNearlyStraightTriplesAreExact)
{
    const u64 before = Predicates::exactEvaluations();
    int doubleWrong = 0, straight = 0;
    for (const auto& t : triples()) {
        SCOPED_TRACE(show({t[0], t[1], t[2]}));
        const int expected = exactOrient(t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1]);
        straight += expected == 0;
        doubleWrong += doubleOrient(t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1]) != expected;
        const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
        for (int o = 0; o < 6; ++o) {
            const Point &a = t[size_t(orders[o][0])], &b = t[size_t(orders[o][1])], &c = t[size_t(orders[o][2])];
            EXPECT_EQ(Predicates::orient(a[0], a[1], b[0], b[1], c[0], c[1]), o < 3 ? expected : -expected);
        }
        auto f = [](const Point& p) { return V2f(float(p[0]), float(p[1])); };
        EXPECT_EQ(Predicates::orient(f(t[0]), f(t[1]), f(t[2])), expected);
    }
    // The table holds straight triples and triples that a double alone
    // turns the wrong way (or calls straight), and it reached the exact sums.
    EXPECT_GE(straight, 200);
    EXPECT_GE(doubleWrong, 80);
    EXPECT_GT(Predicates::exactEvaluations(), before);
}

// Every quadruple, with its first three turned either way round: inside,
// outside or on the circle, exactly.
TEST(Predicates, InCircleOfNearlyCocircularQuadruplesIsExact)
{
    const u64 before = Predicates::exactEvaluations();
    int doubleWrong = 0, onCircle = 0;
    for (const auto& q : quadruples()) {
        SCOPED_TRACE(show({q[0], q[1], q[2], q[3]}));
        const int expected = exactInCircle(q);
        onCircle += expected == 0;
        doubleWrong += doubleInCircle(q) != expected;
        auto inCircle = [](const Point& a, const Point& b, const Point& c, const Point& d) {
            return Predicates::inCircle(a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]);
        };
        EXPECT_EQ(inCircle(q[0], q[1], q[2], q[3]), expected);
        EXPECT_EQ(inCircle(q[1], q[2], q[0], q[3]), expected);
        EXPECT_EQ(inCircle(q[1], q[0], q[2], q[3]), -expected);
        auto f = [](const Point& p) { return V2f(float(p[0]), float(p[1])); };
        EXPECT_EQ(Predicates::inCircle(f(q[0]), f(q[1]), f(q[2]), f(q[3])), expected);
    }
    EXPECT_GE(onCircle, 4 * 36);
    EXPECT_GE(doubleWrong, 8);
    EXPECT_GT(Predicates::exactEvaluations(), before);
}
