// The toolkit yard's scrolling section on the editor's canvas: the wheel
// through the engine's input signals moves the column of rows by whole rows
// and carries on after a big turn, the thumb drags the column, and the thumb
// is gone 90 frames after the pointer has left its bar.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryScroll.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ScrollControl.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryScroll;

namespace {

// ScrollWide and high enough for the section at the canvas's top right.
constexpr int ScrollWide = 880;
constexpr int ScrollHigh = 230;

// The window's pixels, rows from the top as the toolkit counts them.
struct ScrollScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(ScrollWide) * ScrollHigh * 4);
    ScrollScreen() { glReadPixels(0, 0, ScrollWide, ScrollHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((ScrollHigh - 1 - y) * ScrollWide + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    template <class Test>
    int count(const Widgets::Rect& r, Test test) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += test(at(x, y));
        return n;
    }
};

// A control's whole rectangle on the canvas.
Widgets::Rect scrollBounds(Widgets::Controls::Base* control)
{
    const Widgets::Point at = control->LocalPosToCanvas();
    return Widgets::Rect(at.x, at.y, control->Width(), control->Height());
}

const Pixel ScrollGround{GalleryScroll::Background.r, GalleryScroll::Background.g, GalleryScroll::Background.b, 255};

class ToolkitYardScroll : public ToolkitYardLevel {
protected:
    ToolkitYardScroll() : ToolkitYardLevel(ScrollWide, ScrollHigh) {}

    // The yard with the editor on and its gallery built and laid out.
    GalleryScroll* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->scrollSection() : nullptr;
    }
    // The GUI alone: its controls think as they are drawn.
    void guiFrame()
    {
        Framebuffer::activatePrimary({0, 0, ScrollWide, ScrollHigh});
        ComponentManager::updateComponents(UpdateStage::PostSound);
        the<GUIManager>()->update();
        glFinish();
    }
    // Engine y counts from the bottom.
    void pointTo(Widgets::Point p) { InputEvents::OnMouseMoved.emit(unsigned(p.x), unsigned(ScrollHigh - p.y)); }
    static Widgets::Point centre(const Widgets::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
};

} // namespace

TEST_F(ToolkitYardScroll, TheWheelOverTheColumnMovesItsRowsUpByWholeRowsAndABigTurnCarriesOn)
{
    GalleryScroll* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::ScrollControl* column = section->column();
    const Widgets::Point rowOne = section->row(1)->LocalPosToCanvas();
    pointTo(centre(scrollBounds(section->row(2))));
    ASSERT_EQ(Widgets::HoveredControl, section->row(2));
    frame();
    const ScrollScreen before;

    for (int turn = 0; turn < 3; ++turn)
        InputEvents::OnMouseWheel.emit(-8000000);
    EXPECT_EQ(column->GetVScroll()->GetScrolledAmount(), 3.0f / 32.0f);
    EXPECT_EQ(section->row(4)->LocalPosToCanvas(), rowOne);
    frame();
    const ScrollScreen after;

    // The rows' part of the view, left of the bar: what lay three rows down
    // now lies at the top, pixel for pixel.
    const int shift = 3 * GalleryScroll::RowHeight;
    const Widgets::Rect view = scrollBounds(column);
    const Widgets::Rect rows(view.x, view.y, view.w - column->GetVScroll()->Width(), view.h - shift);
    int moved = 0;
    for (int y = rows.y; y < rows.y + rows.h; ++y)
        for (int x = rows.x; x < rows.x + rows.w; ++x)
            moved += after.at(x, y) == before.at(x, y + shift);
    EXPECT_EQ(moved, rows.w * rows.h);
    const auto ink = [](const Pixel& p) { return p != ScrollGround; };
    EXPECT_GT(before.count(rows, ink), 200) << "the rows' text";
    EXPECT_NE(before.count(Widgets::Rect(rows.x, rows.y, rows.w, GalleryScroll::RowHeight), ink),
              after.count(Widgets::Rect(rows.x, rows.y, rows.w, GalleryScroll::RowHeight), ink))
        << "\"Row 1\" and \"Row 4\" differ";

    // Three steps at once carry on over the next frames, then stop.
    InputEvents::OnMouseWheel.emit(-24000000);
    std::vector<float> amounts{column->GetVScroll()->GetScrolledAmount()};
    for (int gui = 0; gui < 7; ++gui) {
        guiFrame();
        amounts.push_back(column->GetVScroll()->GetScrolledAmount());
    }
    for (int at = 1; at <= 5; ++at)
        EXPECT_GT(amounts[at], amounts[at - 1]) << at;
    EXPECT_EQ(amounts[6], amounts[5]);
    EXPECT_EQ(amounts[7], amounts[5]);
}

TEST_F(ToolkitYardScroll, DraggingTheThumbScrollsAndTheThumbIsGoneNinetyFramesAfterThePointerLeaves)
{
    GalleryScroll* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::VerticalScrollBar* bar = section->column()->GetVScroll();
    Widgets::Controls::Base* thumb = bar->GetBar();
    const Widgets::Rect track = scrollBounds(bar);

    // Onto the bar, below the thumb: the thumb shows at full strength.
    pointTo({track.x + track.w / 2, track.y + track.h - 4});
    ASSERT_EQ(Widgets::HoveredControl, bar);
    frame();
    ASSERT_FALSE(thumb->Hidden());
    const Widgets::Rect shown = scrollBounds(thumb);
    const auto ink = [](const Pixel& p) { return p != ScrollGround; };
    EXPECT_GT(ScrollScreen().count(shown, ink), shown.w * shown.h / 2) << "the thumb";

    // Grabbed and pulled down by 40: the rows go up.
    const int rowOneY = section->row(1)->LocalPosToCanvas().y;
    const Widgets::Point grab = centre(shown);
    pointTo(grab);
    InputEvents::OnMouseDown.emit(unsigned(grab.x), unsigned(ScrollHigh - grab.y), Mouse::Left);
    pointTo({grab.x, grab.y + 40});
    InputEvents::OnMouseUp.emit(unsigned(grab.x), unsigned(ScrollHigh - grab.y - 40), Mouse::Left);
    EXPECT_EQ(thumb->Y(), 40);
    const float amount = 40.0f / float(track.h - thumb->Height());
    EXPECT_FLOAT_EQ(bar->GetScrolledAmount(), amount);
    frame();
    const int hidden = GalleryScroll::RowCount * GalleryScroll::RowHeight - GalleryScroll::Column.h;
    EXPECT_EQ(section->row(1)->LocalPosToCanvas().y, rowOneY - int(amount * float(hidden)));

    // Away into the scene: the thumb fades, and after 90 frames nothing of
    // it is left on the section's ground.
    pointTo({300, 200});
    frame();
    for (int gui = 0; gui < 89; ++gui)
        guiFrame();
    frame();
    EXPECT_TRUE(thumb->Hidden());
    const Widgets::Rect faded = scrollBounds(thumb);
    EXPECT_EQ(ScrollScreen().count(faded, ink), 0) << "thumb pixels left";
}
