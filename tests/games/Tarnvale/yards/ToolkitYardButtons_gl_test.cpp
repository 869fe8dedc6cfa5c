// The toolkit yard's buttons section on the editor's canvas, clicked through
// the engine's input signals: a counting button, a toggle, a check box with
// its caption, a radio group and a plain menu of image items.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryButtons.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/RadioButtonController.h"

#include <stb_image.h>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryButtons;

namespace {

// Large enough for the section at (490, 140, 240, 200).
constexpr int ButtonsWide = 740;
constexpr int ButtonsHigh = 350;

struct ButtonsScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(ButtonsWide) * ButtonsHigh * 4);
    ButtonsScreen() { glReadPixels(0, 0, ButtonsWide, ButtonsHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(Widgets::Point p) const
    {
        const unsigned char* c = &rgba[size_t(((ButtonsHigh - 1 - p.y) * ButtonsWide + p.x) * 4)];
        return {c[0], c[1], c[2], c[3]};
    }
};

// A pixel of the committed skin image.
Pixel buttonsSkinPixel(int x, int y)
{
    const std::string path = std::string(KRN_SOURCE_DIR) + "/data/global/textures/editor/DarkSkin2.png";
    int w = 0, h = 0, channels = 0;
    unsigned char* image = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!image)
        return {};
    const unsigned char* p = image + (y * w + x) * 4;
    const Pixel result{p[0], p[1], p[2], p[3]};
    stbi_image_free(image);
    return result;
}

// A point of a control, on the canvas.
Widgets::Point pointOf(Widgets::Controls::Base* control, int x, int y) { return control->LocalPosToCanvas({x, y}); }
Widgets::Point middleOf(Widgets::Controls::Base* control)
{
    return pointOf(control, control->Width() / 2, control->Height() / 2);
}

class ToolkitYardButtons : public ToolkitYardLevel {
protected:
    ToolkitYardButtons() : ToolkitYardLevel(ButtonsWide, ButtonsHigh) {}

    // The yard with the editor on and its gallery built and laid out.
    GalleryButtons* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->buttonsSection() : nullptr;
    }
    // Engine mouse positions count from the bottom.
    static void move(Widgets::Point p) { InputEvents::OnMouseMoved.emit(unsigned(p.x), unsigned(ButtonsHigh - p.y)); }
    static void down(Widgets::Point p) { InputEvents::OnMouseDown.emit(unsigned(p.x), unsigned(ButtonsHigh - p.y), Mouse::Left); }
    static void up(Widgets::Point p) { InputEvents::OnMouseUp.emit(unsigned(p.x), unsigned(ButtonsHigh - p.y), Mouse::Left); }
    static void click(Widgets::Point p)
    {
        move(p);
        down(p);
        up(p);
    }
};

} // namespace

TEST_F(ToolkitYardButtons, ClicksCountPressesCheckTheBoxAndMoveTheRadioSelection)
{
    GalleryButtons* section = start();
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
    const ButtonsScreen before;
    EXPECT_EQ(before.at(box), buttonsSkinPixel(85, 105)) << "the box's off image";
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
    const ButtonsScreen after;
    EXPECT_EQ(after.at(box), buttonsSkinPixel(97, 105)) << "the box's on image";
    const Pixel radio = after.at(middleOf(second->GetRadioButton()));
    EXPECT_TRUE(radio[0] > 200 && radio[1] > 90 && radio[2] < 90) << "the orange dot of the checked radio";
}

TEST_F(ToolkitYardButtons, AToggledButtonShowsTheDownRegionAndAHoveredOneTheHoverRegion)
{
    GalleryButtons* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::Button* counter = section->counter();
    Widgets::Controls::Button* toggle = section->toggle();
    // Left of the text, inside the frame: the regions' inside colour.
    const Widgets::Point counterSide = pointOf(counter, 4, counter->Height() / 2);
    const Widgets::Point toggleSide = pointOf(toggle, 4, toggle->Height() / 2);
    const ButtonsScreen plain;
    EXPECT_EQ(plain.at(counterSide), buttonsSkinPixel(206, 12)) << "the button region";

    click(middleOf(toggle));
    EXPECT_TRUE(toggle->GetToggleState());
    move(middleOf(counter));
    frame();
    const ButtonsScreen shown;
    EXPECT_EQ(shown.at(toggleSide), buttonsSkinPixel(206, 62)) << "toggled on, not hovered: the button-down region";
    EXPECT_EQ(shown.at(counterSide), buttonsSkinPixel(206, 37)) << "hovered: the hover region";
}
