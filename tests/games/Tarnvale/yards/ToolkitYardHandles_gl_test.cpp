// The toolkit yard's handles section on the editor's canvas: a slider's
// thumb dragged through the engine's input signals, and a resizable panel
// dragged by its corner below its minimum size.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryHandles.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Resizer.h"
#include "widgets/Controls/Slider.h"
#include "widgets/Controls/Splitter.h"
#include "widgets/Controls/Toolbar.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryHandles;
using KorrinGames::GallerySplitPanel;

namespace {

// HandlesWide enough for the section at the canvas's top right.
constexpr int HandlesWide = 1150;
constexpr int HandlesHigh = 230;

// The window's pixels, rows from the top as the toolkit counts them.
struct HandlesScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(HandlesWide) * HandlesHigh * 4);
    HandlesScreen() { glReadPixels(0, 0, HandlesWide, HandlesHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(Widgets::Point p) const
    {
        const unsigned char* c = &rgba[size_t(((HandlesHigh - 1 - p.y) * HandlesWide + p.x) * 4)];
        return {c[0], c[1], c[2], c[3]};
    }
};

Pixel handlesPixel(Widgets::Color c) { return {c.r, c.g, c.b, c.a}; }

// The middleOnCanvas of a control on the canvas.
Widgets::Point middleOnCanvas(Widgets::Controls::Base* control)
{
    return control->LocalPosToCanvas(Widgets::Point(control->Width() / 2, control->Height() / 2));
}

class ToolkitYardHandles : public ToolkitYardLevel {
protected:
    ToolkitYardHandles() : ToolkitYardLevel(HandlesWide, HandlesHigh) {}

    // The yard with the editor on and its gallery built and laid out.
    GalleryHandles* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->handlesSection() : nullptr;
    }
    // Engine positions count y from the window's bottom.
    static void down(Widgets::Point p) { InputEvents::OnMouseDown.emit(unsigned(p.x), unsigned(HandlesHigh - p.y), Mouse::Left); }
    static void move(Widgets::Point p) { InputEvents::OnMouseMoved.emit(unsigned(p.x), unsigned(HandlesHigh - p.y)); }
    static void up(Widgets::Point p) { InputEvents::OnMouseUp.emit(unsigned(p.x), unsigned(HandlesHigh - p.y), Mouse::Left); }
    static void drag(Widgets::Point from, Widgets::Point to)
    {
        move(from);
        down(from);
        move(to);
        up(to);
    }
};

} // namespace

TEST_F(ToolkitYardHandles, TheSlidersThumbDraggedToTheMiddleOfItsTrackShowsFive)
{
    GalleryHandles* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->LocalPosToCanvas().x + section->Width(), HandlesWide);
    Widgets::Controls::HorizontalSlider* slider = section->slider();
    Widgets::ControlsInternal::SliderBar* thumb = slider->GetBar();
    EXPECT_EQ(section->value()->GetText(), "0.0");

    const Widgets::Point grab = middleOnCanvas(thumb);
    const int track = slider->Width() - thumb->Width();
    drag(grab, Widgets::Point(grab.x + track / 2, grab.y + 3));
    EXPECT_FLOAT_EQ(slider->GetValue(), 5.0f);
    EXPECT_EQ(section->value()->GetText(), "5.0");
    EXPECT_EQ(thumb->X(), slider->Width() / 2) << "placed at half the slider's width";
    EXPECT_EQ(thumb->Y(), 0);
    EXPECT_FALSE(thumb->IsDepressed());
    EXPECT_EQ(Widgets::MouseFocus, nullptr) << "released";

    // Focused by the drag, the slider steps one unit on an arrow key.
    InputEvents::OnKeyPressed.emit(Key::RIGHT, false, false, false);
    InputEvents::OnKeyReleased.emit(Key::RIGHT, false, false, false);
    EXPECT_EQ(section->value()->GetText(), "6.0");
}

TEST_F(ToolkitYardHandles, ThePanelsCornerDraggedBelowItsMinimumStopsThere)
{
    GalleryHandles* section = start();
    ASSERT_NE(section, nullptr);
    GallerySplitPanel* panel = section->panel();
    const Widgets::Point topLeft = panel->LocalPosToCanvas();
    const Widgets::Rect before = panel->GetBounds();
    drag(middleOnCanvas(panel->GetCornerHandle()), topLeft);
    EXPECT_EQ(panel->GetBounds(), Widgets::Rect(before.x, before.y, GallerySplitPanel::MinimumSize.x,
                                                GallerySplitPanel::MinimumSize.y));
    frame();
    const HandlesScreen screen;
    const Widgets::Controls::SplitterBar* splitter = panel->splitter();
    EXPECT_LE(splitter->X() + splitter->Width(), panel->Width()) << "the bar stays in the smaller panel";
    EXPECT_EQ(screen.at(topLeft + Widgets::Point(2, 2)), handlesPixel(GallerySplitPanel::Left));
    EXPECT_EQ(screen.at(topLeft + Widgets::Point(panel->Width() + 2, 2)), handlesPixel(GalleryHandles::Background))
        << "cut to the minimum";
    EXPECT_EQ(screen.at(topLeft + Widgets::Point(2, panel->Height() + 2)), handlesPixel(GalleryHandles::Background));

    // The bar drags sideways and the panes follow it.
    const Widgets::Point bar = middleOnCanvas(panel->splitter());
    drag(bar, bar + Widgets::Point(-30, 10));
    EXPECT_EQ(splitter->Y(), 0);
    frame();
    const HandlesScreen split;
    EXPECT_EQ(split.at(panel->LocalPosToCanvas(Widgets::Point(splitter->X() + splitter->Width() + 1, 2))),
              handlesPixel(GallerySplitPanel::Right));
}

TEST_F(ToolkitYardHandles, TheStripsSecondItemShowsPageTwoAndIsTheOnlyOneChecked)
{
    GalleryHandles* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::ToolbarStrip* strip = section->strip();
    ASSERT_EQ(strip->NumChildren(), unsigned(GalleryHandles::PageCount));
    std::vector<Widgets::Controls::ImageMenuItem*> items;
    for (Widgets::Controls::Base* child : strip->GetChildren())
        items.push_back(dynamic_cast<Widgets::Controls::ImageMenuItem*>(child));
    ASSERT_NE(items[1], nullptr);
    EXPECT_EQ(items[1]->X(), 16) << "the strip runs its items from the left";
    const Widgets::Point page = middleOnCanvas(section->page(1));
    const HandlesScreen first;
    EXPECT_EQ(first.at(page), handlesPixel(GalleryHandles::Pages[0]));

    const Widgets::Point item = middleOnCanvas(items[1]);
    move(item);
    down(item);
    up(item);
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_FALSE(items[0]->GetChecked());
    EXPECT_FALSE(items[2]->GetChecked());
    frame();
    const HandlesScreen second;
    EXPECT_EQ(second.at(page), handlesPixel(GalleryHandles::Pages[1]));
    EXPECT_FALSE(strip->Hidden()) << "the press closed the menus, not the strip";

    // Pressed again, it stays checked and its page stays.
    move(item);
    down(item);
    up(item);
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_FALSE(section->page(1)->Hidden());
}
