// The shapes wind streams are drawn from.
#include "components/particlesystems/WindStreamTemplates.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

// Checks the vertex lists for a ribbon, built as pairs at y -0.5 and 0.5 closed by a tip, and for
// a single triangle, both flat at the given z.
TEST(WindStreamTemplates, TheRibbonHasTwoVerticesPerControlPointAndATip)
{
    const float z = 0.25f;
    const std::vector<V3f> r = WindStreamTemplates::ribbon(20, z);
    ASSERT_EQ(r.size(), 41u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r[size_t(2 * i)].x, 0.05f * float(i), 1e-5f);
        EXPECT_EQ(r[size_t(2 * i)].x, r[size_t(2 * i + 1)].x);
        EXPECT_EQ(r[size_t(2 * i)].y, -0.5f);
        EXPECT_EQ(r[size_t(2 * i + 1)].y, 0.5f);
        EXPECT_EQ(r[size_t(2 * i)].z, z);
    }
    // The last pair sits at 19 x 0.05 = 0.95, and the tip closes the ribbon at 1.
    EXPECT_NEAR(r[40].x, 1.0f, 1e-5f);
    EXPECT_EQ(r[40].y, 0.0f);

    // Counts of zero or less leave only the tip, moved to x 0.
    for (i32 n : {0, -3}) {
        const std::vector<V3f> single = WindStreamTemplates::ribbon(n, z);
        ASSERT_EQ(single.size(), 1u) << n;
        EXPECT_EQ(single[0], V3f(0.0f, 0.0f, z));
    }
    EXPECT_EQ(WindStreamTemplates::ribbon(1, z), (std::vector<V3f>{{0, -0.5f, z}, {0, 0.5f, z}, {1, 0, z}}));
}

TEST(WindStreamTemplates, TheParticleIsATrianglePointingAlongX)
{
    const std::vector<V3f> t = WindStreamTemplates::triangle(0.5f);
    // The corners lie on the unit circle at 0, 120 and 240 degrees.
    EXPECT_EQ(t, (std::vector<V3f>{{1.0f, 0.0f, 0.5f}, {-0.5f, 0.8660254f, 0.5f}, {-0.5f, -0.8660254f, 0.5f}}));
}

} // namespace
