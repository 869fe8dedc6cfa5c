// The stand-in picture of a node: its path when it has one.
#include "components/rendering/RenderingTest.h"

#include "Tarnvale/debug/DebugOutline.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using DebugOutlineGL = RenderingGL;

TEST_F(DebugOutlineGL, AFilledPathShowsItsConvexPiecesAndLeavesTheNotchEmpty)
{
    // An L of 40 x 40 world units about the origin: its notch is the upper
    // right quarter, part of which a fan from the first point would cover.
    ASSERT_NE(load(R"(<node name="l"><Path points="20 -20, 20 0, 0 0, 0 20, -20 20, -20 -20"/>
        <DebugOutline color="1 0 0 1"/></node>)"),
              nullptr);
    frame();
    for (V2f inside : {V2f(-10, -10), V2f(10, -10), V2f(-10, 10)}) {
        const auto p = at(32 + int(inside.x), 32 + int(inside.y));
        EXPECT_EQ(p[0], 255) << inside.x << " " << inside.y;
        EXPECT_EQ(p[1], 0);
    }
    EXPECT_EQ(at(42, 42)[0], 0) << "the notch";
    EXPECT_EQ(at(35, 40)[0], 0) << "the notch";
    // The outline in a darker shade just below the bottom edge (y = -20).
    EXPECT_GT(at(32, 11)[0], 30);
    EXPECT_LT(at(32, 11)[0], 200);
}

TEST_F(DebugOutlineGL, WithoutAPathTheBoxOfItsSize)
{
    ASSERT_NE(load(R"(<node name="b"><DebugOutline size="10 4" color="0 1 0 1"/></node>)"), nullptr);
    frame();
    EXPECT_EQ(at(32 + 4, 32 + 1)[1], 255);
    EXPECT_EQ(at(32 + 6, 32)[1], 0);
    EXPECT_EQ(at(32, 32 + 3)[1], 0);
}

} // namespace
