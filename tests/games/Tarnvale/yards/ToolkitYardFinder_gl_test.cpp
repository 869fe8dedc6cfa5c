// The toolkit yard's finder above the node list: letters typed through the
// engine's input signals list the matching node in a pop-up below the box,
// drawn as a bubble pointing up at it; Escape takes it away.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryFinder.h"
#include "Tarnvale/debug/GalleryLists.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/ScrollBar.h"
#include "widgets/Controls/ScrollControl.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryFinder;

namespace {

// Room for the lists section at the canvas's lower middle.
constexpr int FinderWide = 740;
constexpr int FinderHigh = 580;

// The window's pixels, rows from the top as the toolkit counts them.
struct FinderScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(FinderWide) * FinderHigh * 4);
    FinderScreen() { glReadPixels(0, 0, FinderWide, FinderHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((FinderHigh - 1 - y) * FinderWide + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    int bright(const Widgets::Rect& r) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const Pixel p = at(x, y);
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    }
    // Pixels of the rectangle that differ from another screen's.
    int changed(const FinderScreen& other, const Widgets::Rect& r) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += at(x, y) != other.at(x, y);
        return n;
    }
};

Widgets::Rect canvasBounds(Widgets::Controls::Base* control)
{
    const Widgets::Point at = control->LocalPosToCanvas();
    return Widgets::Rect(at.x, at.y, control->Width(), control->Height());
}

class ToolkitYardFinder : public ToolkitYardLevel {
protected:
    ToolkitYardFinder() : ToolkitYardLevel(FinderWide, FinderHigh) {}

    KorrinGames::ToolkitGallery* gallery()
    {
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        return node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
    }
    GalleryFinder* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        return gallery() ? gallery()->finder() : nullptr;
    }
    void click(Widgets::Controls::Base* control)
    {
        const Widgets::Rect r = canvasBounds(control);
        const unsigned x = unsigned(r.x + r.w / 2);
        const unsigned y = unsigned(FinderHigh - (r.y + r.h / 2));
        InputEvents::OnMouseDown.emit(x, y, Mouse::Left);
        InputEvents::OnMouseUp.emit(x, y, Mouse::Left);
    }
    void tap(Key::Code key)
    {
        InputEvents::OnKeyPressed.emit(key, false, false, false);
        InputEvents::OnKeyReleased.emit(key, false, false, false);
    }
};

} // namespace

TEST_F(ToolkitYardFinder, LettersInOrderListTheNodeInABubbleBelowTheBoxAndEscapeTakesItAway)
{
    GalleryFinder* finder = start();
    ASSERT_NE(finder, nullptr);
    Widgets::Controls::PopUpWindow* popUp = finder->popUp();
    ASSERT_TRUE(popUp->Hidden());
    // The lists' sizes settle on the first frame's layout.
    frame();
    const FinderScreen before;

    click(finder);
    // Of "toolkitYardSquares", with gaps.
    for (char c : std::string("tysq"))
        InputEvents::OnTextInput.emit(unsigned(c));
    EXPECT_EQ(finder->GetText(), "tysq");
    ASSERT_FALSE(popUp->Hidden());
    const auto found = finder->results()->GetVisibleRows(0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second->GetName(), "toolkitYardSquares");
    frame();
    const FinderScreen shown;

    const Widgets::Rect box = canvasBounds(finder);
    const Widgets::Rect bubble = canvasBounds(popUp);
    ASSERT_LE(bubble.y + bubble.h, FinderHigh);
    EXPECT_EQ(bubble.y, box.y + box.h) << "right below the box";
    EXPECT_EQ(bubble.x + bubble.w / 2, box.x + box.w / 2);
    // The body, and the pointer at the middle of the top edge; the matching
    // strip at the bottom edge stays as it was.
    const Widgets::Rect body(bubble.x + 13, bubble.y + 13, bubble.w - 26, bubble.h - 26);
    const Widgets::Rect pointer(bubble.x + bubble.w / 2 - 8, bubble.y + 2, 16, 10);
    const Widgets::Rect bottom(bubble.x + bubble.w / 2 - 8, bubble.y + bubble.h - 12, 16, 10);
    EXPECT_GT(shown.changed(before, body), body.w * body.h / 2);
    EXPECT_GT(shown.changed(before, pointer), 40);
    EXPECT_EQ(shown.changed(before, bottom), 0);
    // One row's text, nothing in the slot below it.
    const Widgets::Rect row = canvasBounds(found[0].second);
    const Widgets::Rect next(row.x, row.y + row.h, row.w, row.h);
    ASSERT_LE(next.y + next.h, body.y + body.h);
    EXPECT_GT(shown.bright(row), 10);
    EXPECT_EQ(shown.bright(next), 0);

    tap(Key::ESCAPE);
    EXPECT_TRUE(popUp->Hidden());
    frame();
    const FinderScreen after;
    // The node list's bar fades with the pointer's moves: not compared.
    Widgets::Rect bar = canvasBounds(gallery()->lists()->list()->GetScrollControl()->GetVScroll());
    bar.h = std::max(0, std::min(bar.y + bar.h, bubble.y + bubble.h) - bar.y);
    ASSERT_GE(bar.y, bubble.y);
    ASSERT_LE(bar.x + bar.w, bubble.x + bubble.w);
    EXPECT_EQ(after.changed(before, bubble) - after.changed(before, bar), 0) << "the bubble is gone";

    // The arrows walk the result list as any list box: from its first row.
    // Escape left the box, so it is clicked again.
    click(finder);
    tap(Key::DOWN);
    EXPECT_EQ(finder->results()->GetSelectedRow(), finder->results()->GetCachedTable()->GetRow(0));
}
