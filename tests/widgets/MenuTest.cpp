/*
 * Exercises menus, plain menus and their items on a test canvas. The tests add items, mostly let
 * canvas->DoThink() lay them out, drive them by direct calls or by the pointer, and then look at
 * state, geometry, the events logged in ears or the draws recorded in skin. An item makes its
 * sub-menu on the first GetMenu(), and that sub-menu is a child of the canvas, not of the item.
 * Placing, closing and deleting it must therefore be carried over from the item to a control
 * elsewhere in the tree, which is what many of the tests pin down.
 */
#include "ButtonsTestSupport.h"

#include "widgets/Controls/Menu.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/PlainMenu.h"
#include "widgets/Controls/ScrollBar.h"
#include "widgets/Controls/Symbol.h"

#include <algorithm>

namespace WidgetsTest {
namespace {

using Log = std::vector<std::string>;

// Searches the canvas's own child list. The pointer is compared and not followed, so a test can
// ask about a control that has already been deleted.
bool OnCanvas(Controls::Canvas* canvas, Controls::Base* control)
{
    const Controls::Base::List& children = canvas->GetChildren();
    return std::find(children.begin(), children.end(), control) != children.end();
}

class MenuTest : public ButtonsFixture {
public:
    MenuTest()
    {
        menu = new Controls::Menu(canvas);
        menu->SetPos(100, 50);
    }
    // The prefix in who lets one log tell several items apart. All five events go to the same log,
    // so a test can check their order as well as their number.
    void ListenToItem(Controls::MenuItem* item, const std::string& who = "")
    {
        ears.Listen(item->onPress, who + "press");
        ears.Listen(item->onMenuItemSelected, who + "selected");
        ears.Listen(item->onChecked, who + "checked");
        ears.Listen(item->onUnChecked, who + "unchecked");
        ears.Listen(item->onCheckChanged, who + "changed");
    }
    // The pointer over an item, and a layout and drawing to show what it did.
    void Hover(Controls::Base* item)
    {
        // The centre comes from the item's present bounds, so the item must have been laid out
        // before this is called.
        const Point p = Centre(item);
        Move(p.x, p.y);
    }

    // Parented to the canvas. A test that needs it gone sooner deletes it itself.
    Controls::Menu* menu;
};

TEST_F(MenuTest, AnItemWithASubMenuOnlyOpensAndClosesIt)
{
    Controls::MenuItem* file = menu->AddItem("File");
    Controls::Menu* sub = file->GetMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParent(), canvas) << "the sub-menu lives on the canvas";
    EXPECT_TRUE(sub->Hidden());
    EXPECT_EQ(file->GetMenu(), sub) << "made once";
    sub->AddItem("Open");
    ListenToItem(file);
    // The sub-menu is placed from the item's corner and width, so the layout has to settle both
    // before the item is pressed.
    menu->SetWidth(150);
    canvas->DoThink();

    // This press comes without the pointer, so no hover has opened the sub-menu beforehand and the
    // press itself must open it. The sub-menu's left edge then meets the item's right edge, with
    // their tops level.
    file->AcceleratePressed();
    EXPECT_TRUE(file->IsMenuOpen());
    EXPECT_TRUE(menu->IsMenuOpen());
    const Point corner = file->LocalPosToCanvas(Point(0, 0));
    EXPECT_EQ(sub->X(), corner.x + file->Width());
    EXPECT_EQ(sub->Y(), corner.y);
    EXPECT_EQ(canvas->GetChildren().back(), sub) << "on top";
    EXPECT_EQ(ears.Take(), (Log{"press"})) << "not selected, no check change";
    EXPECT_FALSE(file->GetChecked());
    file->AcceleratePressed();
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(ears.Take(), (Log{"press"}));

    // With the pointer: hovering opened it, so the click closes it.
    ClickOn(file);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(ears.Take(), (Log{"press"}));
    EXPECT_FALSE(file->GetChecked());
}

TEST_F(MenuTest, APlainItemFlipsItsCheckIsSelectedAndThenPressed)
{
    Controls::MenuItem* item = menu->AddItem("Cut");
    ListenToItem(item);
    menu->Show();
    canvas->DoThink();
    ClickOn(item);
    // The check flips first and the press is reported last, so a press handler already sees the
    // new check state.
    EXPECT_EQ(ears.Take(), (Log{"changed", "checked", "selected", "press"}));
    EXPECT_TRUE(item->GetChecked()) << "checkable or not";
    // The clock moves on so that the second click is apart in time from the first.
    clock.Set(2.0);
    ClickOn(item);
    EXPECT_EQ(ears.Take(), (Log{"changed", "unchecked", "selected", "press"}));
    EXPECT_FALSE(menu->Hidden()) << "the canvas closes no menus, so the menu stays";
}

TEST_F(MenuTest, AnItemsHandlerHearsItsSelection)
{
    struct Owner : Event::Handler {
        void Chosen(Controls::Base* c) { chosen.push_back(static_cast<Controls::MenuItem*>(c)->GetText()); }
        std::vector<String> chosen;
    } owner;
    Controls::MenuItem* copy = menu->AddItem("Copy", &owner, &Owner::Chosen);
    // A pointer to a member of a derived class does not convert to one of its base by itself,
    // hence the static_cast for this overload. Calling through it is valid because the handler
    // passed along really is an Owner.
    Controls::MenuItem* paste = menu->AddItem("Paste", "", &owner, static_cast<Event::Handler::Function>(&Owner::Chosen));
    menu->AddItem("Cut");
    copy->OnPress();
    paste->OnPress();
    EXPECT_EQ(owner.chosen, (std::vector<String>{"Copy", "Paste"}));
    // The menu goes while owner, a local of this test, still exists, so no item is left holding a
    // handler that has been destroyed.
    delete menu;
}

TEST_F(MenuTest, HoveringAnItemClosesTheOtherSubMenusAndOpensItsOwn)
{
    Controls::MenuItem* file = menu->AddItem("File");
    Controls::MenuItem* edit = menu->AddItem("Edit");
    Controls::MenuItem* plain = menu->AddItem("Quit");
    // GetMenu() makes the sub-menu as a side effect. "Quit" is never asked for one and so stays a
    // plain item.
    file->GetMenu()->AddItem("Open");
    edit->GetMenu()->AddItem("Undo");
    menu->Show();
    canvas->DoThink();

    Hover(file);
    EXPECT_TRUE(file->IsMenuOpen());
    Hover(edit);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_TRUE(edit->IsMenuOpen());
    Hover(plain);
    EXPECT_FALSE(edit->IsMenuOpen()) << "an item without a sub-menu closes the others too";
}

TEST_F(MenuTest, HoveringAPlainMenusItemOpensNothing)
{
    auto* bar = new Controls::PlainMenu(canvas);
    bar->SetBounds(0, 0, 200, 100);
    Controls::MenuItem* file = bar->AddItem("File");
    file->GetMenu()->AddItem("Open");
    canvas->DoThink();
    Hover(file);
    // Shows that the hover did reach the item, so the closed sub-menu below is the plain menu's
    // doing and not a missed pointer.
    EXPECT_EQ(HoveredControl, file);
    EXPECT_FALSE(file->IsMenuOpen());
}

// Ten items of 22 make 220. With three of them hidden the height is still 220 and not 154. At y
// 500 the menu is cut to 100, which puts its bottom at 600, and the full-height inner panel then
// has to scroll.
TEST_F(MenuTest, TheMenuIsAsHighAsItsItemsAndCutAtTheCanvasBottom)
{
    struct Case {
        const char* name;
        int y;
        int hiddenItems;
        int height;
        bool scrolls;
    };
    const Case cases[] = {
        {"room enough", 100, 0, 220, false},
        {"hidden items count", 100, 3, 220, false},
        {"near the bottom", 500, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* m = new Controls::Menu(canvas);
        m->SetPos(100, c.y);
        for (int i = 0; i < 10; ++i) {
            Controls::MenuItem* item = m->AddItem("Item " + std::to_string(i));
            item->SetHeight(22);
            item->SetHidden(i < c.hiddenItems);
        }
        canvas->DoThink();
        canvas->DoThink();
        EXPECT_EQ(m->Height(), c.height) << "the padding of 2 is not added";
        EXPECT_EQ(m->GetInnerPanel()->Height() > m->Height(), c.scrolls);
        EXPECT_EQ(m->GetVScroll()->Visible(), c.scrolls);
        EXPECT_FALSE(m->GetHScroll()->Visible()) << "menus scroll up and down only";
        // Each case starts without the menu of the case before it.
        delete m;
    }
}

TEST_F(MenuTest, TheMenuIsAtLeastAnItemsWidthAndFortyTwoWide)
{
    // Its size does not depend on text or font, so the menu width can be worked out by hand: 60 +
    // 42 = 102.
    struct Sixty : Controls::MenuItem {
        using MenuItem::MenuItem;
        void SizeToContents() override { SetSize(60, 22); }
    };
    // AddItem() makes its own item, so one of another type is handed over through OnAddItem(),
    // which does the sizing and widening.
    menu->OnAddItem(new Sixty(menu));
    EXPECT_EQ(menu->Width(), 102);
    menu->OnAddItem(new Sixty(menu));
    EXPECT_EQ(menu->Width(), 102) << "an item no wider leaves it";
    Controls::MenuItem* item = menu->AddItem("Much longer");
    // Text padding 24 and 16 and padding 2 on each side around 11 bytes of 7.
    EXPECT_EQ(item->Width(), 24 + 16 + 4 + 77);
    // The item is 121 wide, so the menu grows from 102 to 163.
    EXPECT_EQ(menu->Width(), item->Width() + 42);
    EXPECT_EQ(menu->Height(), 18) << "adding leaves the height to the layout";
}

TEST_F(MenuTest, ItemsAndDividersKeepTheIconColumnFree)
{
    Controls::MenuItem* item = menu->AddItem("Open");
    menu->AddDivider();
    // The 24 and the 16 both count towards an item's width, as the sums in the width tests show.
    // The divider below has the same 24 in its margin, so its line starts where the items' text
    // does.
    EXPECT_EQ(item->GetTextPadding(), Margin(0, 0, 24, 16));
    EXPECT_EQ(item->GetPadding(), Padding(2, 2, 2, 2));
    EXPECT_EQ(item->GetDock(), Pos::Top);
    Controls::Base* divider = menu->GetChildren().back();
    EXPECT_NE(dynamic_cast<Controls::MenuDivider*>(divider), nullptr);
    EXPECT_EQ(divider->GetMargin(), Margin(0, 0, 24, 4));
    EXPECT_EQ(divider->Height(), 1);
    EXPECT_EQ(divider->GetDock(), Pos::Top);
}

TEST_F(MenuTest, AMenuDrawsItsShadowUnderItselfAndItsItemsDrawTheirState)
{
    Controls::MenuItem* open = menu->AddItem("Open");
    Controls::MenuItem* recent = menu->AddItem("Recent");
    Controls::MenuItem* ticked = menu->AddItem("Ticked");
    ticked->SetCheckable(true);
    ticked->SetCheck(true);
    Controls::MenuItem* unticked = menu->AddItem("Unticked");
    unticked->SetCheck(true); // checked, but not checkable and no open menu
    recent->GetMenu()->AddItem("a.xml");
    menu->AddDivider();
    menu->Show();
    recent->OpenMenu();
    canvas->DoThink();
    Hover(open);
    // Hovering "Open" closed the other sub-menus, so this one is opened again while the pointer
    // stays on "Open". That gives one item that is hovered and another that is held down by its
    // open menu.
    recent->OpenMenu();
    Frame();

    // Copied before the next Frame(), so these draws are those of the first frame.
    const auto menuDraws = skin.Of(menu);
    ASSERT_EQ(menuDraws.size(), 2u);
    EXPECT_EQ(menuDraws[0].what, "shadow");
    EXPECT_EQ(menuDraws[1].what, "menu");
    EXPECT_FALSE(menuDraws[1].first) << "the icon margin is on";
    struct Case {
        Controls::MenuItem* item;
        bool depressed;
        bool hovered;
    };
    recent->SetCheck(true);
    Frame();
    // An item is drawn depressed when it is checked and also either checkable or showing its
    // sub-menu. "Recent" passes through its open menu, "Ticked" through being checkable, and
    // "Unticked" has neither.
    for (const Case& c : {Case{open, false, true}, Case{recent, true, false}, Case{ticked, true, false},
                          Case{unticked, false, false}}) {
        SCOPED_TRACE(c.item->GetText());
        const auto draws = skin.Of(c.item);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].what, "button");
        EXPECT_EQ(draws[0].first, c.depressed);
        EXPECT_EQ(draws[0].second, c.hovered);
    }
    // The arrow of the item with the sub-menu: 20 wide at the right, as
    // high as the item's inside (16 less the padding).
    ASSERT_EQ(skin.arrows.size(), 1u);
    // The space is 20 by 12. Centring a 5 by 5 arrow in it gives 10 - 2 = 8 across and 4 down,
    // with halves cut off.
    EXPECT_EQ(skin.arrows[0], Rect(8, 4, 5, 5));
    EXPECT_EQ(skin.Of(menu->GetChildren().back()).size(), 1u) << "the divider";
}

// The chain is two deep: "Recent" sits in the sub-menu of "File". Closing the outer menu must pass
// down through each open sub-menu, not just the first.
TEST_F(MenuTest, ClosingAMenuClosesItsSubMenusToo)
{
    Controls::MenuItem* file = menu->AddItem("File");
    Controls::MenuItem* recent = file->GetMenu()->AddItem("Recent");
    recent->GetMenu()->AddItem("a.xml");
    menu->Show();
    file->OpenMenu();
    recent->OpenMenu();
    menu->CloseMenus();
    EXPECT_TRUE(menu->Hidden());
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_FALSE(recent->IsMenuOpen());
    EXPECT_TRUE(menu->IsMenuComponent());
    EXPECT_TRUE(file->IsMenuComponent()) << "through its menu";
}

TEST_F(MenuTest, AnItemGoingTakesItsSubMenuWithItAfterTheNextThink)
{
    Controls::MenuItem* file = menu->AddItem("File");
    Controls::Menu* sub = file->GetMenu();
    Controls::MenuItem* recent = sub->AddItem("Recent");
    Controls::Menu* subSub = recent->GetMenu();
    menu->Show();
    file->OpenMenu();
    recent->OpenMenu();
    menu->ClearItems();
    // The sub-menu is still a child of the canvas here. It is removed during the next think, so
    // code that runs in between can still meet it.
    EXPECT_TRUE(OnCanvas(canvas, sub));
    canvas->DoThink();
    EXPECT_FALSE(OnCanvas(canvas, sub)) << "the open sub-menu went with its item";
    EXPECT_FALSE(OnCanvas(canvas, subSub)) << "and its own sub-menu with it";
    EXPECT_TRUE(menu->GetChildren().empty());
}

TEST_F(MenuTest, ASubMenuDeletedFirstIsForgottenByItsItem)
{
    Controls::MenuItem* file = menu->AddItem("File");
    Controls::Menu* sub = file->GetMenu();
    delete sub;
    EXPECT_FALSE(file->IsMenuOpen());
    // GetMenuIfMade() must be used here, because GetMenu() would make a new sub-menu and "File"
    // would no longer be a plain item.
    EXPECT_EQ(file->GetMenuIfMade(), nullptr);
    ListenToItem(file);
    file->OnPress();
    EXPECT_EQ(ears.Take(), (Log{"changed", "checked", "selected", "press"})) << "a plain item again";
}

TEST_F(MenuTest, ReleasingTheCanvasWithItemsAndSubMenusInEitherOrder)
{
    // The sub-menu made before its item's menu, and after it.
    Controls::MenuItem* file = menu->AddItem("File");
    file->GetMenu()->AddItem("Open")->GetMenu();
    auto* early = new Controls::Menu(canvas);
    Controls::MenuItem* later = early->AddItem("Later");
    Controls::Menu* laterSub = later->GetMenu();
    EXPECT_NE(laterSub, nullptr);
    // Opening moves the sub-menu to the end of the canvas's children, so the order of release also
    // differs from the order of making.
    file->OpenMenu();
    canvas->Release();
    // The canvas is gone after Release(), so the fixture must not be left with the old pointer.
    // Getting through the release is what this test checks.
    canvas = nullptr;
}

TEST_F(MenuTest, AnItemOnNoCanvasMakesNoSubMenu)
{
    // Without a parent there is no canvas to put a sub-menu on. GetMenu() then gives null, and
    // OpenMenu() has to cope with that.
    Controls::MenuItem item(nullptr);
    EXPECT_EQ(item.GetMenu(), nullptr);
    item.OpenMenu();
    EXPECT_FALSE(item.IsMenuOpen());
}

TEST_F(MenuTest, APlainMenuStacksItsItemsLeftTopKeepingTheirWidthsAndNeverResizes)
{
    auto* bar = new Controls::PlainMenu(canvas);
    bar->SetBounds(0, 0, 300, 100);
    Controls::MenuItem* file = bar->AddItem("File");
    bar->AddDivider();
    bar->AddHorizontalDivider();
    EXPECT_EQ(file->GetDock(), Pos::Left | Pos::Top | Pos::KeepWidth);
    EXPECT_EQ(file->GetTextPadding(), Margin(0, 0, 24, 16));
    // "File" is four characters of 7, so 28. Unlike an item in an ordinary menu, no padding of 2
    // on each side is added.
    EXPECT_EQ(file->Width(), 24 + 16 + 28);
    EXPECT_EQ(bar->Width(), 300);
    Controls::Base* line = bar->GetChildren().back();
    EXPECT_EQ(line->Width(), 1);
    EXPECT_EQ(line->GetDock(), Pos::Left | Pos::CenterV);
    EXPECT_EQ(line->GetMargin(), Margin(24, 4, 0, 0));

    bar->Show();
    bar->CloseMenus();
    EXPECT_TRUE(bar->Hidden()) << "closing hides a plain menu";
    EXPECT_FALSE(bar->IsMenuComponent());
}

TEST_F(MenuTest, AnImageItemIsASixteenPixelIconWhateverItsText)
{
    auto* bar = new Controls::PlainMenu(canvas);
    bar->SetBounds(0, 0, 300, 100);
    auto* item = new Controls::ImageMenuItem(bar);
    item->SetText("A long caption", true);
    bar->OnAddItem(item);
    EXPECT_EQ(item->GetBounds(), Rect(0, 0, 16, 16));
    // Fitting to the contents again must not let the long caption widen the icon.
    item->SizeToContents();
    EXPECT_EQ(item->Width(), 16);
    // Checkable without being told so, which is why the press below also makes it draw as
    // depressed.
    EXPECT_TRUE(item->IsCheckable());
    item->icon = 7;
    item->OnPress();
    EXPECT_TRUE(item->GetChecked());
    Frame();
    const auto draws = skin.Of(item);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, "image item");
    EXPECT_TRUE(draws[0].first);
    EXPECT_FALSE(draws[0].second);
    EXPECT_EQ(draws[0].index, 7);
}

} // namespace
} // namespace WidgetsTest
