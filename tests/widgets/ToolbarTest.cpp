// Toolbars: checkable items stacked from the top, a strip of them from the
// left, and the toggle bar whose press leaves only the pressed item checked.
#include "HandlesTestSupport.h"

#include "widgets/Controls/Toolbar.h"

#include <gtest/gtest.h>

using namespace Widgets;
using Strings = std::vector<std::string>;

namespace {

// Presses items through the canvas and reads the result from their checks, the event log and the
// recorded skin calls. A press goes by position, so Draw has to lay the items out before Press can
// hit them.
class ToolbarTest : public HandlesTest::HandlesFixture {
protected:
    // Three image items added to the bar, each logging its check events.
    std::vector<Controls::ImageMenuItem*> AddThree(Controls::Toolbar* bar)
    {
        std::vector<Controls::ImageMenuItem*> items;
        for (int i = 0; i < 3; ++i) {
            // The canvas is the item's parent for the moment; AddMenuItem moves it to the bar and
            // returns the same pointer. The icon number tells the drawing calls apart.
            auto* item = new Controls::ImageMenuItem(canvas);
            item->icon = i;
            const std::string n = std::to_string(i);
            log.Listen(item->onCheckChanged, "change " + n);
            log.Listen(item->onChecked, "on " + n);
            log.Listen(item->onUnChecked, "off " + n);
            log.Listen(item->onMenuItemSelected, "selected " + n);
            EXPECT_EQ(bar->AddMenuItem(item), item);
            EXPECT_EQ(item->GetParent(), bar);
            items.push_back(item);
        }
        return items;
    }
    static std::vector<bool> Checks(const std::vector<Controls::ImageMenuItem*>& items)
    {
        std::vector<bool> out;
        for (auto* item : items)
            out.push_back(item->GetChecked());
        return out;
    }
    void Press(Controls::Base* item)
    {
        const Point p = item->LocalPosToCanvas(Point(item->Width() / 2, item->Height() / 2));
        Click(p.x, p.y);
        clock.Set(clock_ += 1.0); // never a double click
    }

    double clock_ = 0.0;
    HandlesTest::EventLog log;
};

} // namespace

TEST_F(ToolbarTest, AStripRunsItsItemsFromTheLeftAndAToolbarStacksThemFromTheTop)
{
    auto* strip = new Controls::ToolbarStrip(canvas);
    EXPECT_EQ(strip->GetBounds(), Rect(0, 0, 200, 16));
    EXPECT_EQ(strip->GetDock(), Pos::Top);
    EXPECT_FALSE(strip->ShouldDrawBackground());
    EXPECT_FALSE(strip->IsTogglebar());
    auto* bar = new Controls::Toolbar(canvas);
    // Undocked so that the layout leaves the bounds below alone.
    bar->Dock(Pos::None);
    bar->SetBounds(300, 100, 16, 100);
    const auto across = AddThree(strip);
    const auto down = AddThree(bar);
    Draw();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(across[size_t(i)]->GetBounds(), Rect(16 * i, 0, 16, 16)) << i;
        EXPECT_EQ(down[size_t(i)]->GetBounds(), Rect(0, 16 * i, 16, 16)) << i;
        EXPECT_TRUE(down[size_t(i)]->IsCheckable());
        EXPECT_EQ(down[size_t(i)]->GetPadding(), Padding(2, 2, 2, 2));
    }
    // The strip draws its background only when asked to; the items their icons.
    EXPECT_EQ(skin.Of("MenuStrip").size(), 1u);
    EXPECT_EQ(skin.Of("ImageMenuItem").size(), 6u);
    EXPECT_EQ(skin.Of("ImageMenuItem").at(2).n, 2) << "the icon";
}

TEST_F(ToolbarTest, APlainToolbarFlipsAnItemsCheckOnEveryPress)
{
    auto* bar = new Controls::Toolbar(canvas);
    bar->Dock(Pos::None);
    bar->SetBounds(300, 100, 16, 48);
    const auto items = AddThree(bar);
    Draw();
    Press(items[0]);
    Press(items[1]);
    // The second press of item 0 turns it off again while item 1 stays on: the items are
    // independent.
    Press(items[0]);
    EXPECT_EQ(Checks(items), (std::vector<bool>{false, true, false}));
}

TEST_F(ToolbarTest, AToggleBarLeavesExactlyThePressedItemChecked)
{
    const std::vector<std::vector<int>> presses = {{1}, {0, 2}, {2, 2}, {1, 0, 1, 1}, {0, 0, 0}};
    for (const auto& sequence : presses) {
        auto* strip = new Controls::ToolbarStrip(canvas);
        // The flag has to be set before the items are added; an item added earlier keeps its plain
        // flip.
        strip->SetIsTogglebar(true);
        const auto items = AddThree(strip);
        Draw();
        for (int index : sequence) {
            Press(items[size_t(index)]);
            // Built from the last press alone, since earlier presses must leave no trace. In {1,
            // 0, 1, 1} the fourth press hits an item that is already on and still leaves it on.
            std::vector<bool> expected(3, false);
            expected[size_t(index)] = true;
            EXPECT_EQ(Checks(items), expected) << "after pressing " << index;
        }
        // Takes the strip away so that the next sequence starts with unchecked items in a strip of
        // its own.
        delete strip;
    }
}

TEST_F(ToolbarTest, TheCheckedItemPressedIsUncheckedAndCheckedAgain)
{
    auto* strip = new Controls::ToolbarStrip(canvas);
    strip->SetIsTogglebar(true);
    const auto items = AddThree(strip);
    Draw();
    Press(items[1]);
    // Its own flip, then the bar's: every item off, the pressed one on.
    EXPECT_EQ(log.entries, (Strings{"change 1", "on 1", "selected 1", "change 1", "off 1", "change 1", "on 1"}));
    log.entries.clear();
    Press(items[1]);
    // The item's flip turns it off, the bar's pass finds nothing left to uncheck, then the bar
    // turns the pressed one on.
    EXPECT_EQ(log.entries, (Strings{"change 1", "off 1", "selected 1", "change 1", "on 1"}));
    EXPECT_TRUE(items[1]->GetChecked());
    log.entries.clear();
    Press(items[2]);
    // The bar's pass runs in item order: item 1 goes off before item 2, which had just flipped
    // itself on.
    EXPECT_EQ(log.entries, (Strings{"change 2", "on 2", "selected 2", "change 1", "off 1", "change 2", "off 2",
                                    "change 2", "on 2"}));
}

TEST_F(ToolbarTest, AnItemAddedBeforeTheFlagOnlyFlipsItsOwnCheck)
{
    auto* strip = new Controls::ToolbarStrip(canvas);
    auto* early = new Controls::ImageMenuItem(canvas);
    strip->AddMenuItem(early);
    strip->SetIsTogglebar(true);
    const auto later = AddThree(strip);
    Draw();
    Press(later[0]);
    // This item was added while the flag was off, so its press doesn't set off the bar's pass.
    Press(early);
    EXPECT_TRUE(early->GetChecked());
    EXPECT_TRUE(later[0]->GetChecked()) << "the early item's press leaves the others";
    Press(early);
    EXPECT_FALSE(early->GetChecked());
    EXPECT_TRUE(later[0]->GetChecked());
    // A later item's press still unchecks every item of the bar.
    Press(early);
    Press(later[1]);
    EXPECT_EQ(Checks({early, later[0], later[1], later[2]}), (std::vector<bool>{false, false, true, false}));
}

TEST_F(ToolbarTest, ClosingMenusNeverHidesAToolbar)
{
    auto* bar = new Controls::Toolbar(canvas);
    auto* strip = new Controls::ToolbarStrip(canvas);
    auto* menu = new Controls::PlainMenu(canvas);
    // Called through PlainMenu pointers, so the toolbars have to stay visible even when the caller
    // sees them as plain menus. The real plain menu shows that the call does hide something.
    for (Controls::PlainMenu* m : {static_cast<Controls::PlainMenu*>(bar), static_cast<Controls::PlainMenu*>(strip), menu})
        m->CloseMenus();
    EXPECT_FALSE(bar->Hidden());
    EXPECT_FALSE(strip->Hidden());
    EXPECT_TRUE(menu->Hidden()) << "a plain menu closes";
    const auto items = AddThree(strip);
    Draw();
    Press(items[0]);
    EXPECT_FALSE(strip->Hidden()) << "after an item's press closed the menus";
}
