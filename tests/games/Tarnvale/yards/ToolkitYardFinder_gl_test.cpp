// The toolkit yard's finder above the node list: letters typed through the
// engine's input signals list the matching node in a pop-up below the box,
// drawn as a bubble pointing up at it; Escape takes it away.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Room for the lists section at the canvas's lower middle.
constexpr int FinderWide = 740;
constexpr int FinderHigh = 580;

class ToolkitYardFinder : public ToolkitYardLevel {
protected:
    ToolkitYardFinder() : ToolkitYardLevel(FinderWide, FinderHigh) {}

    // The yard with the editor on, the lists section and its finder built.
    NodeFinder* start()
    {
        Widgets::Controls::Canvas* canvas = openEditor();
        lists = new ListsSection(canvas);
        auto* finder = new NodeFinder(lists, canvas);
        frame();
        return finder;
    }

    ListsSection* lists = nullptr;
};

} // namespace

TEST_F(ToolkitYardFinder, LettersInOrderListTheNodeInABubbleBelowTheBoxAndEscapeTakesItAway)
{
    NodeFinder* finder = start();
    ASSERT_NE(finder, nullptr);
    Widgets::Controls::PopUpWindow* popUp = finder->popUp();
    ASSERT_TRUE(popUp->Hidden());
    // The lists' sizes settle on the first frame's layout.
    frame();
    const YardScreen before = screen();

    click(finder);
    // Of "toolkitYardSquares", with gaps.
    type("tysq");
    EXPECT_EQ(finder->GetText(), "tysq");
    ASSERT_FALSE(popUp->Hidden());
    const auto found = finder->results()->GetVisibleRows(0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second->GetName(), "toolkitYardSquares");
    frame();
    const YardScreen shown = screen();

    const Widgets::Rect box = canvasRect(finder);
    const Widgets::Rect bubble = canvasRect(popUp);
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
    const Widgets::Rect row = canvasRect(found[0].second);
    const Widgets::Rect next(row.x, row.y + row.h, row.w, row.h);
    ASSERT_LE(next.y + next.h, body.y + body.h);
    EXPECT_GT(shown.count(row, brightPixel), 10);
    EXPECT_EQ(shown.count(next, brightPixel), 0);

    tap(Key::ESCAPE);
    EXPECT_TRUE(popUp->Hidden());
    frame();
    const YardScreen after = screen();
    // The node list's bar fades with the pointer's moves: not compared.
    Widgets::Rect bar = canvasRect(lists->list()->GetScrollControl()->GetVScroll());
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
