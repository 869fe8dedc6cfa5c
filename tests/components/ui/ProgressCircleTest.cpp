// The progress circle's notch geometry, without a texture.
#include "components/ui/ProgressCircle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRN;

namespace {

TEST(ProgressCircleGeometry, FourNotchesOfRadiusOneStandOutsideTheRingFromTheTopClockwise)
{
    struct Case {
        u32 notch;
        V2f a, b, c, d;
    };
    // The ring's points at 45 degrees lie at h = 0.7071 on both axes. A notch is a square of side
    // 2h standing on the chord between two of them, so its outer edge is at h + 2h = 3h = 2.1213.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0, {-h, h}, {h, h}, {-h, 3.0f * h}, {h, 3.0f * h}},    // top: up to y 2.1213
        {1, {h, h}, {h, -h}, {3.0f * h, h}, {3.0f * h, -h}},    // right
        {2, {h, -h}, {-h, -h}, {h, -3.0f * h}, {-h, -3.0f * h}} // bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notch);
        const auto corners = ProgressCircle::notchCorners(c.notch, 4, 1.0f);
        // Corners 0 and 1 are the inner edge, 2 and 3 the outer one, both in clockwise order.
        const V2f expected[4] = {c.a, c.b, c.c, c.d};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(corners[k].x, expected[k].x, 1e-5f) << k;
            EXPECT_NEAR(corners[k].y, expected[k].y, 1e-5f) << k;
        }
    }
    EXPECT_NEAR(ProgressCircle::notchCorners(0, 4, 1.0f)[2].y, 2.1213f, 1e-4f);
}

} // namespace
