// A camera move drawn: the sprite's pixels travel the other way by the
// distance the camera has covered.
#include "ActionsGL.h"

#include "actions/CameraActions.h"

namespace KRN::Test {

namespace {

// The first and last column of row 32 that are lit (any channel above 0).
std::pair<int, int> litColumnsOfRow32(const std::function<Pixel(int, int)>& at)
{
    int first = -1, last = -1;
    for (int x = 0; x < 64; ++x)
        if (at(x, 32)[0] > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
    return {first, last};
}

} // namespace

TEST_F(CameraActionsGL, AMoveOverOneSecondHasShiftedASpriteByHalfTheDistanceHalfWay)
{
    load(R"(<node name="post" layer="main"><SpriteRenderer texture="white" size="8 8"/></node>)");
    const auto read = [this](int x, int y) { return at(x, y); };
    camera->setTargetPosition(V2f(0.0f, 0.0f), true);
    frame();
    const auto [first, last] = litColumnsOfRow32(read);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(0.5f * float(first + last), 31.5f, 1.0f) << "around the centre";
    EXPECT_EQ(at(32, 32), (Pixel{255, 255, 255, 255}));

    actions->runAction(new Actions::MoveCameraTo(camera, 1.0f, V2f(16.0f, 0.0f), true));
    actions->advance(0.5f, 0.5f);
    frame();
    // The camera is at x = 8: the sprite is drawn 8 pixels further left.
    const auto [movedFirst, movedLast] = litColumnsOfRow32(read);
    EXPECT_EQ(movedFirst, first - 8);
    EXPECT_EQ(movedLast, last - 8);
    EXPECT_EQ(at(24, 32), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(32, 32), (Pixel{0, 0, 0, 255}));
}

} // namespace KRN::Test
