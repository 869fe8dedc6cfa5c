// The toolkit yard's scrolling column on the editor's canvas: the wheel
// through the engine's input signals moves the column of rows by whole rows
// and carries on after a big turn, the thumb drags the column, and the thumb
// is gone 90 frames after the pointer has left its bar.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide and high enough for the section at the canvas's top right.
constexpr int ScrollWide = 880;
constexpr int ScrollHigh = 230;

const Pixel ScrollGround = pixelOf(ScrollSection::Background);

class ToolkitYardScroll : public ToolkitYardLevel {
protected:
    ToolkitYardScroll() : ToolkitYardLevel(ScrollWide, ScrollHigh) {}

    // The yard with the editor on and the section built and laid out.
    ScrollSection* start()
    {
        auto* section = new ScrollSection(openEditor());
        frame();
        return section;
    }
};

} // namespace

TEST_F(ToolkitYardScroll, TheWheelOverTheColumnMovesItsRowsUpByWholeRowsAndABigTurnCarriesOn)
{
    ScrollSection* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::ScrollControl* column = section->column();
    const Widgets::Point rowOne = section->row(1)->LocalPosToCanvas();
    move(rectCentre(canvasRect(section->row(2))));
    ASSERT_EQ(Widgets::HoveredControl, section->row(2));
    frame();
    const YardScreen before = screen();

    for (int turn = 0; turn < 3; ++turn)
        wheel(-1.0f);
    EXPECT_EQ(column->GetVScroll()->GetScrolledAmount(), 3.0f / 32.0f);
    EXPECT_EQ(section->row(4)->LocalPosToCanvas(), rowOne);
    frame();
    const YardScreen after = screen();

    // The rows' part of the view, left of the bar: what lay three rows down
    // now lies at the top, pixel for pixel.
    const int shift = 3 * ScrollSection::RowHeight;
    const Widgets::Rect view = canvasRect(column);
    const Widgets::Rect rows(view.x, view.y, view.w - column->GetVScroll()->Width(), view.h - shift);
    int moved = 0;
    for (int y = rows.y; y < rows.y + rows.h; ++y)
        for (int x = rows.x; x < rows.x + rows.w; ++x)
            moved += after.at(x, y) == before.at(x, y + shift);
    EXPECT_EQ(moved, rows.w * rows.h);
    const auto ink = [](const Pixel& p) { return p != ScrollGround; };
    EXPECT_GT(before.count(rows, ink), 200) << "the rows' text";
    EXPECT_NE(before.count(Widgets::Rect(rows.x, rows.y, rows.w, ScrollSection::RowHeight), ink),
              after.count(Widgets::Rect(rows.x, rows.y, rows.w, ScrollSection::RowHeight), ink))
        << "\"Row 1\" and \"Row 4\" differ";

    // Three steps at once carry on over the next frames, then stop.
    wheel(-3.0f);
    std::vector<float> amounts{column->GetVScroll()->GetScrolledAmount()};
    for (int f = 0; f < 7; ++f) {
        frame();
        amounts.push_back(column->GetVScroll()->GetScrolledAmount());
    }
    for (int at = 1; at <= 5; ++at)
        EXPECT_GT(amounts[at], amounts[at - 1]) << at;
    EXPECT_EQ(amounts[6], amounts[5]);
    EXPECT_EQ(amounts[7], amounts[5]);
}

TEST_F(ToolkitYardScroll, DraggingTheThumbScrollsAndTheThumbIsGoneNinetyFramesAfterThePointerLeaves)
{
    ScrollSection* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::VerticalScrollBar* bar = section->column()->GetVScroll();
    Widgets::Controls::Base* thumb = bar->GetBar();
    const Widgets::Rect track = canvasRect(bar);

    // Onto the bar, below the thumb: the thumb shows at full strength.
    move({track.x + track.w / 2, track.y + track.h - 4});
    ASSERT_EQ(Widgets::HoveredControl, bar);
    frame();
    ASSERT_FALSE(thumb->Hidden());
    const Widgets::Rect shown = canvasRect(thumb);
    const auto ink = [](const Pixel& p) { return p != ScrollGround; };
    EXPECT_GT(screen().count(shown, ink), shown.w * shown.h / 2) << "the thumb";

    // Grabbed and pulled down by 40: the rows go up.
    const int rowOneY = section->row(1)->LocalPosToCanvas().y;
    const Widgets::Point grab = rectCentre(shown);
    move(grab);
    down(grab);
    move({grab.x, grab.y + 40});
    up({grab.x, grab.y + 40});
    EXPECT_EQ(thumb->Y(), 40);
    const float amount = 40.0f / float(track.h - thumb->Height());
    EXPECT_FLOAT_EQ(bar->GetScrolledAmount(), amount);
    frame();
    const int hidden = ScrollSection::RowCount * ScrollSection::RowHeight - ScrollSection::Column.h;
    EXPECT_EQ(section->row(1)->LocalPosToCanvas().y, rowOneY - int(amount * float(hidden)));

    // Away into the scene: the thumb fades, and after 90 frames nothing of
    // it is left on the section's ground.
    move({300, 200});
    for (int f = 0; f < 91; ++f)
        frame();
    EXPECT_TRUE(thumb->Hidden());
    const Widgets::Rect faded = canvasRect(thumb);
    EXPECT_EQ(screen().count(faded, ink), 0) << "thumb pixels left";
}
