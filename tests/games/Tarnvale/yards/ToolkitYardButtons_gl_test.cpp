// The toolkit yard's buttons on the editor's canvas, clicked through
// the engine's input signals: a counting button, a toggle, a check box with
// its caption, a radio group and a plain menu of image items.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Large enough for the section at (490, 140, 240, 200).
constexpr int ButtonsWide = 740;
constexpr int ButtonsHigh = 350;

class ToolkitYardButtons : public ToolkitYardLevel {
protected:
    ToolkitYardButtons() : ToolkitYardLevel(ButtonsWide, ButtonsHigh) {}

    // The yard with the editor on and the section built and laid out.
    ButtonsSection* start()
    {
        auto* section = new ButtonsSection(openEditor());
        frame();
        return section;
    }
};

} // namespace

TEST_F(ToolkitYardButtons, ClicksCountPressesCheckTheBoxAndMoveTheRadioSelection)
{
    ButtonsSection* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->LocalPosToCanvas().x + section->Width(), ButtonsWide);
    ASSERT_LE(section->LocalPosToCanvas().y + section->Height(), ButtonsHigh);

    Widgets::Controls::Button* counter = section->counter();
    click(middleOf(counter));
    EXPECT_EQ(section->presses()->GetText(), "presses: 1");
    // Pressed, then slid off before the release: no press.
    down(pointOf(counter, 10, 10));
    move(Widgets::Point(ButtonsWide - 2, ButtonsHigh - 2));
    up(Widgets::Point(ButtonsWide - 2, ButtonsHigh - 2));
    EXPECT_EQ(section->presses()->GetText(), "presses: 1");

    const Widgets::Point box = middleOf(section->checkBox());
    const YardScreen before = screen();
    const SkinImage skinImage;
    EXPECT_EQ(before.at(box), skinImage.at(85, 105)) << "the box's off image";
    click(middleOf(section->checkCaption()));
    EXPECT_TRUE(section->checkBox()->IsChecked()) << "the caption presses the box";
    auto* second = dynamic_cast<Widgets::Controls::LabeledRadioButton*>(section->radios()->FindChildByName("Second"));
    ASSERT_NE(second, nullptr);
    click(middleOf(second->GetRadioButton()));
    EXPECT_EQ(section->radios()->GetSelected(), second);
    EXPECT_EQ(section->radios()->GetSelectedLabel(), "Second");
    click(middleOf(section->imageItem(1)));
    EXPECT_TRUE(section->imageItem(1)->GetChecked());
    EXPECT_FALSE(section->imageItem(0)->GetChecked());

    move(Widgets::Point(ButtonsWide - 2, ButtonsHigh - 2));
    frame();
    const YardScreen after = screen();
    EXPECT_EQ(after.at(box), skinImage.at(97, 105)) << "the box's on image";
    const Pixel radio = after.at(middleOf(second->GetRadioButton()));
    EXPECT_TRUE(radio[0] > 200 && radio[1] > 90 && radio[2] < 90) << "the orange dot of the checked radio";
}

TEST_F(ToolkitYardButtons, AToggledButtonShowsTheDownRegionAndAHoveredOneTheHoverRegion)
{
    ButtonsSection* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::Button* counter = section->counter();
    Widgets::Controls::Button* toggle = section->toggle();
    // Left of the text, inside the frame: the regions' inside colour.
    const Widgets::Point counterSide = pointOf(counter, 4, counter->Height() / 2);
    const Widgets::Point toggleSide = pointOf(toggle, 4, toggle->Height() / 2);
    const YardScreen plain = screen();
    const SkinImage skinImage;
    EXPECT_EQ(plain.at(counterSide), skinImage.at(206, 12)) << "the button region";

    click(middleOf(toggle));
    EXPECT_TRUE(toggle->GetToggleState());
    move(middleOf(counter));
    frame();
    const YardScreen shown = screen();
    EXPECT_EQ(shown.at(toggleSide), skinImage.at(206, 62)) << "toggled on, not hovered: the button-down region";
    EXPECT_EQ(shown.at(counterSide), skinImage.at(206, 37)) << "hovered: the hover region";
}
