// The toolkit yard's handles on the editor's canvas: a slider's
// thumb dragged through the engine's input signals, and a resizable panel
// dragged by its corner below its minimum size.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide enough for the section at the canvas's top right.
constexpr int HandlesWide = 1150;
constexpr int HandlesHigh = 230;

class ToolkitYardHandles : public ToolkitYardLevel {
protected:
    // Any size other than the default 64 by 64 makes SetUp grow the test window and TearDown
    // shrink it back.
    ToolkitYardHandles() : ToolkitYardLevel(HandlesWide, HandlesHigh) {}

    // The yard with the editor on and the section built and laid out.
    HandlesSection* start()
    {
        auto* section = new HandlesSection(openEditor());
        // openEditor() drew its frame before the section existed, so this second one lays the
        // section out; positions and pixels are read only after it.
        frame();
        return section;
    }
};

} // namespace

TEST_F(ToolkitYardHandles, TheSlidersThumbDraggedToTheMiddleOfItsTrackShowsFive)
{
    HandlesSection* section = start();
    ASSERT_NE(section, nullptr);
    // The pointer and the pixel reads work in window pixels, so a section reaching past the right
    // edge could be neither dragged nor read back.
    ASSERT_LE(section->LocalPosToCanvas().x + section->Width(), HandlesWide);
    Widgets::Controls::HorizontalSlider* slider = section->slider();
    Widgets::ControlsInternal::SliderBar* thumb = slider->GetBar();
    EXPECT_EQ(section->value()->GetText(), "0.0");

    const Widgets::Point grab = middleOf(thumb);
    // The thumb's left edge can travel the slider's width less its own. With a slider 160 wide and
    // a thumb of 10, the track is 150 and the drag goes 75 to the right. The 3 pixels down are
    // sideways drift that must not move the thumb off its line.
    const int track = slider->Width() - thumb->Width();
    drag(grab, Widgets::Point(grab.x + track / 2, grab.y + 3));
    EXPECT_FLOAT_EQ(slider->GetValue(), 5.0f);
    EXPECT_EQ(section->value()->GetText(), "5.0");
    // Not where the drag let go: in the same example the pointer leaves the thumb at 75, yet it is
    // expected at 80.
    EXPECT_EQ(thumb->X(), slider->Width() / 2) << "placed at half the slider's width";
    EXPECT_EQ(thumb->Y(), 0);
    EXPECT_FALSE(thumb->IsDepressed());
    EXPECT_EQ(Widgets::MouseFocus, nullptr) << "released";

    // Focused by the drag, the slider steps one unit on an arrow key.
    tap(Key::RIGHT);
    EXPECT_EQ(section->value()->GetText(), "6.0");
}

TEST_F(ToolkitYardHandles, ThePanelsCornerDraggedBelowItsMinimumStopsThere)
{
    HandlesSection* section = start();
    ASSERT_NE(section, nullptr);
    SplitPanel* panel = section->panel();
    const Widgets::Point topLeft = panel->LocalPosToCanvas();
    const Widgets::Rect before = panel->GetBounds();
    // Dropping the handle's middle on the panel's own top left corner asks for next to no size, so
    // the minimum decides both width and height, while the position stays as it was.
    drag(middleOf(panel->GetCornerHandle()), topLeft);
    EXPECT_EQ(panel->GetBounds(), Widgets::Rect(before.x, before.y, SplitPanel::MinimumSize.x,
                                                SplitPanel::MinimumSize.y));
    frame();
    const YardScreen small = screen();
    const Widgets::Controls::SplitterBar* splitter = panel->splitter();
    EXPECT_LE(splitter->X() + splitter->Width(), panel->Width()) << "the bar stays in the smaller panel";
    // Probes two pixels inside the panel's corner, then two pixels past its right and bottom
    // edges, where the section's background must show again.
    EXPECT_EQ(small.at(topLeft + Widgets::Point(2, 2)), pixelOf(SplitPanel::Left));
    EXPECT_EQ(small.at(topLeft + Widgets::Point(panel->Width() + 2, 2)), pixelOf(HandlesSection::Background))
        << "cut to the minimum";
    EXPECT_EQ(small.at(topLeft + Widgets::Point(2, panel->Height() + 2)), pixelOf(HandlesSection::Background));

    // The bar drags sideways and the panes follow it.
    const Widgets::Point bar = middleOf(panel->splitter());
    drag(bar, bar + Widgets::Point(-30, 10));
    EXPECT_EQ(splitter->Y(), 0);
    frame();
    const YardScreen split = screen();
    // The probe is taken from the bar's position after the drag, one pixel past its right edge, so
    // it finds the right pane's colour only if that pane starts where the bar now ends.
    EXPECT_EQ(split.at(panel->LocalPosToCanvas(Widgets::Point(splitter->X() + splitter->Width() + 1, 2))),
              pixelOf(SplitPanel::Right));
}

TEST_F(ToolkitYardHandles, TheStripsSecondItemShowsPageTwoAndIsTheOnlyOneChecked)
{
    HandlesSection* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::ToolbarStrip* strip = section->strip();
    ASSERT_EQ(strip->NumChildren(), unsigned(HandlesSection::PageCount));
    std::vector<Widgets::Controls::ImageMenuItem*> items;
    for (Widgets::Controls::Base* child : strip->GetChildren())
        items.push_back(dynamic_cast<Widgets::Controls::ImageMenuItem*>(child));
    ASSERT_NE(items[1], nullptr);
    EXPECT_EQ(items[1]->X(), 16) << "the strip runs its items from the left";
    // One point serves both pictures: the pages share their place, so its colour tells which page
    // is showing.
    const Widgets::Point page = middleOf(section->page(1));
    const YardScreen first = screen();
    EXPECT_EQ(first.at(page), pixelOf(HandlesSection::Pages[0]));

    const Widgets::Point item = middleOf(items[1]);
    move(item);
    down(item);
    up(item);
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_FALSE(items[0]->GetChecked());
    EXPECT_FALSE(items[2]->GetChecked());
    frame();
    const YardScreen second = screen();
    EXPECT_EQ(second.at(page), pixelOf(HandlesSection::Pages[1]));
    EXPECT_FALSE(strip->Hidden()) << "the press closed the menus, not the strip";

    // Pressed again, it stays checked and its page stays.
    move(item);
    down(item);
    up(item);
    // Were the item a plain toggle, this second press would have cleared the check.
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_FALSE(section->page(1)->Hidden());
}
