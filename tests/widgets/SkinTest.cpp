// The skins: vector arrows, nine-slice and single regions, and what each
// drawing operation puts on the renderer.
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Widgets;
using WidgetsTest::RecordingRenderer;

// Calls each drawing function through a member pointer, first with no renderer on the skin and
// then with a recording one, and compares the rectangles in their drawing order. A grid cell is a
// fifth of the given size, 2 pixels for 10 and 1.4 for 7, and positions and sizes are cut to whole
// pixels separately: columns at 0, 1.4, 2.8, 4.2 and 5.6 land on 0, 1, 2, 4 and 5.
TEST(WidgetsSkin, ArrowsAndCheckAreFiveTruncatedRectanglesOnAFiveByFiveGrid)
{
    using Draw = void (Skin::Base::*)(Rect);
    struct Case {
        const char* what;
        Draw draw;
        Rect in;
        std::vector<Rect> rects;
    };
    const Case cases[] = {
        {"down", &Skin::Base::DrawArrowDown, {0, 0, 10, 10},
         {{0, 2, 2, 2}, {2, 2, 2, 4}, {4, 2, 2, 6}, {6, 2, 2, 4}, {8, 2, 2, 2}}},
        {"up", &Skin::Base::DrawArrowUp, {0, 0, 10, 10},
         {{0, 6, 2, 2}, {2, 4, 2, 4}, {4, 2, 2, 6}, {6, 4, 2, 4}, {8, 6, 2, 2}}},
        {"left", &Skin::Base::DrawArrowLeft, {0, 0, 10, 10},
         {{6, 0, 2, 2}, {4, 2, 4, 2}, {2, 4, 6, 2}, {4, 6, 4, 2}, {6, 8, 2, 2}}},
        {"right", &Skin::Base::DrawArrowRight, {0, 0, 10, 10},
         {{2, 0, 2, 2}, {2, 2, 4, 2}, {2, 4, 6, 2}, {2, 6, 4, 2}, {2, 8, 2, 2}}},
        {"down, cells of 1.4", &Skin::Base::DrawArrowDown, {0, 0, 7, 7},
         {{0, 1, 1, 1}, {1, 1, 1, 2}, {2, 1, 1, 4}, {4, 1, 1, 2}, {5, 1, 1, 1}}},
        {"check, cells of 1.4", &Skin::Base::DrawCheck, {3, 4, 7, 7},
         {{3, 8, 2, 2}, {4, 9, 2, 2}, {5, 8, 2, 2}, {7, 5, 2, 2}, {8, 4, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRenderer renderer;
        Skin::Base skin;
        (skin.*c.draw)(c.in);
        // The skin has not been given the renderer yet, so the call has to return without one.
        EXPECT_TRUE(renderer.rects.empty());
        skin.SetRender(&renderer);
        (skin.*c.draw)(c.in);
        EXPECT_EQ(renderer.rects, c.rects);
        EXPECT_TRUE(renderer.colors.empty()) << "drawn in the current colour";
    }
}
