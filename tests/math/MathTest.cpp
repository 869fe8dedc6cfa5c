/*
 * Checks the static helpers of one template in float and double: constants, remainders, angle
 * wrapping, random picks and intersections. Results that must match bit for bit are compared
 * exactly, and the others within a tolerance. Random picks are predicted by seeding, reading
 * rand(), and seeding again before the call. The intersection helpers return whether they found a
 * point and deliver it through a reference, which some tests fill beforehand with a marker value.
 */
#include "math/Math.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace KRN;

using Mathf = Math<float>;
using Mathd = Math<double>;

TEST(Math, ConstantsForFloatAndDouble)
{
    EXPECT_EQ(Mathf::PI, 3.1415927f);
    EXPECT_EQ(Mathf::QUATER_PI, 0.7853982f);
    EXPECT_EQ(Mathf::INV_TWO_PI, 1.0f / Mathf::TWO_PI);
    EXPECT_EQ(Mathf::RAD_TO_DEG, 57.295776f);
    EXPECT_EQ(Mathd::PI, 3.141592653589793);
    EXPECT_EQ(Mathd::THREE_HALF_PI, 4.71238898038469);
    EXPECT_EQ(Mathd::DEG_TO_RAD, 0.017453292519943295);
    // Both factors are already rounded, so their product may miss 1 by a last bit; these two
    // checks allow a few units in the last place.
    EXPECT_DOUBLE_EQ(Mathd::INV_TWO_PI * Mathd::TWO_PI, 1.0);
    EXPECT_FLOAT_EQ(Mathf::SQRT_HALF * Mathf::SQRT_TWO, 1.0f);
}

TEST(Math, ModKeepsSignOfDividend)
{
    EXPECT_FLOAT_EQ(Mathf::Mod(7.5f, 2.0f), 1.5f);
    // The quotient is cut towards zero: -7.5 = -3 * 2 - 1.5. Rounding it down would give 0.5
    // instead.
    EXPECT_FLOAT_EQ(Mathf::Mod(-7.5f, 2.0f), -1.5f);
    EXPECT_DOUBLE_EQ(Mathd::Mod(-7.5, -2.0), -1.5);
}

TEST(Math, UnwrapRadianWrapsIntoPlusMinusPi)
{
    // Both ends of the range map to themselves, not to each other. -10 needs two turns: one gives
    // about -3.72, still below -pi, and the second about 2.57.
    struct Case {
        double in, out;
    } cases[] = {
        {4.0, 4.0 - Mathd::TWO_PI}, {-4.0, Mathd::TWO_PI - 4.0}, {Mathd::PI, Mathd::PI}, {-Mathd::PI, -Mathd::PI},
        {0.5, 0.5},                 {7.0, 7.0 - Mathd::TWO_PI},  {-10.0, -10.0 + 2 * Mathd::TWO_PI},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathd::UnwrapRadian(c.in), c.out, 1e-12) << c.in;
        EXPECT_NEAR(Mathf::UnwrapRadian(float(c.in)), float(c.out), 1e-5f) << c.in;
    }
    EXPECT_EQ(Mathf::UnwrapRadian(Mathf::PI), Mathf::PI);
}

// Each random helper takes exactly one rand() per call, in a fixed order.
TEST(Math, RandomScalesOneDrawOfRand)
{
    for (unsigned seed : {1u, 7u, 12345u}) {
        std::srand(seed);
        int first = std::rand();
        int second = std::rand();
        std::srand(seed);
        EXPECT_DOUBLE_EQ(Mathd::Random(10.0), first / 2147483647.0 * 10.0);
        EXPECT_DOUBLE_EQ(Mathd::Random(1.0), second / 2147483647.0);
    }
    std::srand(99);
    for (int i = 0; i < 1000; ++i) {
        float r = Mathf::Random(3.0f);
        ASSERT_GE(r, 0.0f);
        // The limit itself is allowed, since the largest draw scales to exactly 1 times the limit.
        ASSERT_LE(r, 3.0f);
    }
}

TEST(Math, WeightedRandomPicksFirstRunningSumAboveDraw)
{
    const double weights[] = {1.0, 0.0, 2.0, 1.0};
    for (unsigned seed = 1; seed < 200; ++seed) {
        std::srand(seed);
        double r = std::rand() / 2147483647.0 * 4.0;
        // The running sums are 1, 1, 3, 4. Index 1 has no weight, so its sum never passes r before
        // index 0's does, and it is never expected.
        unsigned expected = r < 1.0 ? 0 : r < 3.0 ? 2 : 3;
        std::srand(seed);
        ASSERT_EQ(Mathd::WeightedRandom(weights, 4), expected) << seed;
        // Seeds again because the call above used up the draw; the form given the total must pick
        // the same index from the same draw.
        std::srand(seed);
        ASSERT_EQ(Mathd::WeightedRandom(weights, 4, 4.0), expected) << seed;
    }
}

TEST(Math, WeightedRandomEdgeWeights)
{
    std::srand(5);
    const float zeros[] = {0.0f, 0.0f, 0.0f};
    const float middle[] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 500; ++i) {
        // With a total of 0 the scaled draw is 0 and no sum is above it, so the pick falls through
        // to the last index.
        ASSERT_EQ(Mathf::WeightedRandom(zeros, 3), 2u);
        ASSERT_EQ(Mathf::WeightedRandom(middle, 3, 1.0f), 1u);
    }
    // The draw can never exceed a total of 0, so the last index comes back.
    EXPECT_EQ(Mathf::WeightedRandom(middle, 3, 0.0f), 1u);
    // An empty list gives 0, not a count minus one wrapped round to a huge index.
    EXPECT_EQ(Mathf::WeightedRandom(zeros, 0), 0u);
}

TEST(Math, LineIntersectionParameters)
{
    using V = Mathf::Vec2;
    float t = -1, u = -1;
    // Each line is a point and a direction, not two points. They meet at (1, 0): half of (2, 0)
    // from the first point, a quarter of (0, 4) from the second.
    ASSERT_TRUE(Mathf::FindLineLineIntersectionParameters(V(0, 0), V(2, 0), V(1, -1), V(0, 4), t, u));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.25f);

    V out;
    ASSERT_TRUE(Mathf::FindLineLineIntersection(V(0, 0), V(1, 1), V(4, 0), V(-1, 1), out));
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    // Lines cross even where the segments would not.
    ASSERT_TRUE(Mathf::FindLineLineIntersection(V(0, 0), V(1, 0), V(5, 3), V(0, 1), out));
    // The meeting point lies at parameters 5 and -3, both outside 0 to 1.
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
}

TEST(Math, ParallelLinesDoNotIntersect)
{
    using V = Mathf::Vec2;
    V out(9, 9);
    float t = 9, u = 9;
    // The second direction is -2 times the first, so their cross product is exactly 0: 1 * -4 - 2
    // * -2.
    EXPECT_FALSE(Mathf::FindLineLineIntersectionParameters(V(0, 0), V(1, 2), V(1, 0), V(-2, -4), t, u));
    EXPECT_FALSE(Mathf::FindLineLineIntersection(V(0, 0), V(1, 2), V(1, 0), V(3, 6), out));
    // These edges share the whole stretch from x = 1 to x = 2, yet that counts as no intersection
    // because there is no single point to report.
    EXPECT_FALSE(Mathf::FindEdgeEdgeIntersection(V(0, 0), V(2, 0), V(1, 0), V(3, 0), out)); // collinear
    // The marker is still there, so the failed calls wrote nothing to the point.
    EXPECT_EQ(out, V(9, 9));
}

TEST(Math, EdgeIntersectionIncludesEnds)
{
    using V = Mathd::Vec2;
    // Edges are given by their two ends here. In the last case b starts at 2.0001 / 2 = 1.00005
    // along a, so even that small overshoot must be refused.
    struct Case {
        V a0, a1, b0, b1;
        bool crosses;
        V at;
    } cases[] = {
        {V(0, 0), V(2, 2), V(0, 2), V(2, 0), true, V(1, 1)},     // an X
        {V(0, 0), V(2, 0), V(2, 0), V(2, 5), true, V(2, 0)},     // touch at both ends
        {V(0, 0), V(2, 0), V(1, 0), V(1, 3), true, V(1, 0)},     // T: one end on the other edge
        {V(0, 0), V(2, 0), V(3, -1), V(3, 1), false, V()},       // past the end of a
        {V(0, 0), V(2, 0), V(1, 0.5), V(1, 3), false, V()},      // b stops short
        {V(0, 0), V(2, 0), V(2.0001, 0), V(3, 1), false, V()},   // just misses the end
    };
    for (const Case& c : cases) {
        V out(-7, -7);
        bool crosses = Mathd::FindEdgeEdgeIntersection(c.a0, c.a1, c.b0, c.b1, out);
        EXPECT_EQ(crosses, c.crosses) << c.b0.x << "," << c.b0.y;
        // Compares the point only when one was found, so a wrong answer is reported once and not
        // again through the marker's coordinates.
        if (c.crosses && crosses) {
            EXPECT_NEAR(out.x, c.at.x, 1e-12);
            EXPECT_NEAR(out.y, c.at.y, 1e-12);
        }
        // The order of the edges does not matter.
        EXPECT_EQ(Mathd::FindEdgeEdgeIntersection(c.b0, c.b1, c.a0, c.a1, out), c.crosses);
    }
}
