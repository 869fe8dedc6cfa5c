// A button's image: placed left in the padding, the text moved right of it,
// centred vertically (and across with a centred image) by the layout.
#include "HandlesTestSupport.h"

#include "widgets/Controls/Button.h"
#include "widgets/Controls/ImagePanel.h"

#include <gtest/gtest.h>

using namespace Widgets;

namespace {

// Sets the renderer to report 16 x 16 textures before any image is set, and gives each test a 60 x
// 30 button to measure against.
class ButtonImageTest : public HandlesTest::HandlesFixture {
protected:
    ButtonImageTest()
    {
        renderer.loadWidth = 16;
        renderer.loadHeight = 16;
        button = new Controls::Button(canvas);
        button->SetBounds(10, 10, 60, 30);
    }

    Controls::Button* button;
};

} // namespace

TEST_F(ButtonImageTest, TheImageSitsInThePaddingCentredVerticallyWithTheTextRightOfIt)
{
    // Vertically the image lands at (30 - 16) / 2 = 7. Centred across with padding 5, it lands at
    // 5 + 39 / 2 = 24 in whole numbers. The text starts after the image with the padding on both
    // sides and 4 more: 5 + 16 + 5 + 4 = 30.
    struct Case {
        int paddingLeft;
        bool centre;
        Point laidOut;
        int textPaddingLeft;
    };
    const Case cases[] = {
        {0, false, {0, 7}, 20},
        {5, false, {5, 7}, 30},
        {0, true, {22, 7}, 20},
        {5, true, {5 + (60 - 5 - 16) / 2, 7}, 30},
    };
    for (const Case& c : cases) {
        button->SetPadding(Padding(0, 0, c.paddingLeft, 0));
        // Reset for each case, since a text padding already wider than needed is kept and the 30
        // of one case would spoil the 20 of the next.
        button->SetTextPadding(Margin(0, 0, 3, 3));
        button->SetImage("icon", c.centre);
        Controls::ImagePanel* image = button->GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetImageName().Get(), "icon");
        EXPECT_EQ(image->GetBounds(), Rect(c.paddingLeft, 2, 16, 16)) << "before the layout";
        EXPECT_EQ(button->GetTextPadding().left, c.textPaddingLeft);
        Draw();
        EXPECT_EQ(Point(image->X(), image->Y()), c.laidOut) << c.paddingLeft << c.centre;
        EXPECT_EQ(button->GetImage(), image) << "one image child, reused";
    }
}

TEST_F(ButtonImageTest, SizingKeepsRoomForTheImageAndAnEmptyNameDeletesIt)
{
    button->SetImage("icon", false);
    button->SetText("Go");
    button->SizeToContents();
    EXPECT_GE(button->Height(), 20) << "the image's height and 4";
    EXPECT_GE(button->Width(), 20 + 2 * 7) << "the text right of the image";

    button->SetImage("", false);
    EXPECT_EQ(button->GetImage(), nullptr);
    EXPECT_EQ(renderer.freed, (std::vector<String>{"icon"}));
    // Set below the expected 12, so the result shows that sizing grew the button.
    button->SetHeight(10);
    button->SizeToContents();
    EXPECT_EQ(button->Height(), 12) << "the text's height alone";
}
