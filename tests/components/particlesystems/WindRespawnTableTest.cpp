// Where wind streams respawn: sources from the wind grid and the share of
// streams each gets.
#include "components/particlesystems/WindRespawnTable.h"
#include "math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

using namespace KRN;

namespace {

WindRespawnTable::Grid grid(u32 width, u32 height, float cellSize)
{
    WindRespawnTable::Grid g;
    g.width = width;
    g.height = height;
    g.cellSize = cellSize;
    g.extent = V2f(float(width), float(height)) * cellSize;
    g.forces.assign(size_t(width) * height, V2f(0.0f, 0.0f));
    return g;
}

TEST(WindRespawnTable, ASpeedEqualToTheThresholdIsASource)
{
    WindRespawnTable::Grid g = grid(3, 1, 1.0f);
    g.forces[1] = V2f(3.0f, 4.0f);
    WindRespawnTable::Settings s;
    s.previewDistance = 0.0f;
    for (float threshold : {5.0f, 4.0f}) {
        s.threshold = threshold;
        const auto found = WindRespawnTable::sources(g, s);
        ASSERT_EQ(found.size(), 1u) << threshold;
        EXPECT_FLOAT_EQ(found[0].speed, 5.0f);
        EXPECT_EQ(found[0].position, V2f(1.0f - 1.5f, 0.0f - 0.5f));
    }
    s.threshold = 5.001f;
    EXPECT_TRUE(WindRespawnTable::sources(g, s).empty());
    // Without sources every stream respawns at the grid's middle.
    for (const V2f& p : WindRespawnTable::positions(g, s, 5))
        EXPECT_EQ(p, V2f(0.0f, 0.0f));
}

TEST(WindRespawnTable, SourcesStepUpwindUnlessThatLeavesTheGrid)
{
    // 4 x 1 cells of 2 units, centred: cell x sits at 2x - 4.
    WindRespawnTable::Grid g = grid(4, 1, 2.0f);
    g.forces[0] = V2f(1.0f, 0.0f); // upwind is off the grid: keeps its cell
    g.forces[3] = V2f(2.0f, 0.0f); // 5 units upwind: 2.5 cells back, at x 0.5
    WindRespawnTable::Settings s;
    s.threshold = 0.5f;
    const auto found = WindRespawnTable::sources(g, s);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].position, V2f(-4.0f, -1.0f));
    EXPECT_EQ(found[1].position, V2f(0.5f * 2.0f - 4.0f, -1.0f));
}

TEST(WindRespawnTable, EqualSourcesShareTheStreamsInWalkOrder)
{
    // Ten equally fast sources in row 0 at x - 5; 64 streams: 1.5 * 6.4 =
    // 9.6, ten copies each, the fastest (here the last found) first.
    WindRespawnTable::Grid g = grid(10, 1, 1.0f);
    for (V2f& f : g.forces)
        f = V2f(0.0f, 2.0f);
    WindRespawnTable::Settings s;
    s.threshold = 1.0f;
    s.previewDistance = 0.0f;
    std::srand(7);
    const auto positions = WindRespawnTable::positions(g, s, 64);
    ASSERT_EQ(positions.size(), 64u);
    std::map<int, int> perCell;
    for (const V2f& p : positions) {
        const int cell = int(std::lround(p.x + 5.0f));
        ASSERT_NEAR(p.x, float(cell) - 5.0f, 0.45f + 1e-5f);
        ASSERT_NEAR(p.y, -0.5f, 0.45f + 1e-5f);
        ++perCell[cell];
    }
    EXPECT_EQ(perCell, (std::map<int, int>{{9, 10}, {8, 10}, {7, 10}, {6, 10}, {5, 10}, {4, 10}, {3, 4}}));
    // x is drawn before y, a jitter of the cell size less 0.1.
    std::srand(7);
    const float x = Math<float>::Random(0.9f) + 4.0f - 0.45f;
    const float y = Math<float>::Random(0.9f) - 0.5f - 0.45f;
    EXPECT_FLOAT_EQ(positions[0].x, x);
    EXPECT_FLOAT_EQ(positions[0].y, y);
}

TEST(WindRespawnTable, FasterSourcesGetMoreAndAFillWhoseSharesRoundToZeroEnds)
{
    WindRespawnTable::Settings s;
    s.threshold = 1.0f;
    s.previewDistance = 0.0f;
    {
        // Two sources, speeds 1 and 3, 8 streams: the fast one 1.5 * 4 = 6, the slow one 0.5 * 4 = 2.
        WindRespawnTable::Grid g = grid(2, 1, 1.0f);
        g.forces[0] = V2f(1.0f, 0.0f);
        g.forces[1] = V2f(3.0f, 0.0f);
        const auto positions = WindRespawnTable::positions(g, s, 8);
        int fast = 0;
        for (const V2f& p : positions)
            fast += p.x > 0.0f - 0.45f - 1e-5f && p.x < 0.45f + 1e-5f;
        EXPECT_EQ(fast, 6);
    }
    {
        // 200 sources for 8 streams: every share rounds to 0; one copy each
        // in walk order until all are placed.
        WindRespawnTable::Grid g = grid(200, 1, 1.0f);
        for (u32 x = 0; x < 200; ++x)
            g.forces[x] = V2f(1.0f + float(x) * 0.01f, 0.0f);
        const auto positions = WindRespawnTable::positions(g, s, 8);
        ASSERT_EQ(positions.size(), 8u);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(positions[size_t(i)].x, float(199 - i) - 100.0f, 0.45f + 1e-4f) << i;
    }
}

} // namespace
