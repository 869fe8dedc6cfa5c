/*
 * Stacks items from top to bottom, widens to fit them and takes its height from them at layout.
 * Items are made and closed through the MenuItems helpers, which work on the child list. Hovering
 * an item passes through OnHoverItem, so at most the hovered item's sub-menu is left open.
 */
#include "widgets/Controls/Menu.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

Menu::Menu(Base* parent) : ScrollControl(parent)
{
    SetBounds(0, 0, 10, 18);
    SetPadding(Padding(2, 2, 2, 2));
    m_disableIconMargin = false;
    SetAutoHideBars(true);
    SetScroll(false, true);
}

Menu::~Menu()
{
    // Clears the owner's pointer, so an item that outlives its sub-menu does not reach a destroyed
    // one.
    if (m_owner) {
        m_owner->m_menu = nullptr;
        m_owner = nullptr;
    }
}

void Menu::Render(Skin::Base* skin) { skin->DrawMenu(this, m_disableIconMargin); }

void Menu::RenderUnder(Skin::Base* skin) { skin->DrawShadow(this); }

void Menu::CloseMenus()
{
    ScrollControl::CloseMenus();
    // Sub-menus are closed before the menu hides itself.
    CloseAll();
    Close();
}

void Menu::Layout(Skin::Base* skin)
{
    int height = 0;
    for (Base* child : GetChildren())
        height += child->Height();
    // At Y 500 on a canvas 600 high, items totalling 300 get a height of 100. The size is set
    // before the base layout, which then works with the final height.
    if (Canvas* canvas = GetCanvas(); canvas && Y() + height > canvas->Height())
        height = canvas->Height() - Y();
    SetSize(Width(), height);
    ScrollControl::Layout(skin);
}

MenuItem* Menu::AddItem(const String& name, const String& iconName, Event::Handler* handler,
                        Event::Handler::Function function)
{
    MenuItem* item = MenuItems::Make(this, name, iconName, handler, function);
    OnAddItem(item);
    return item;
}

MenuItem* Menu::AddItem(const String& name, Event::Handler* handler, Event::Handler::Function function)
{
    return AddItem(name, String(), handler, function);
}

void Menu::OnAddItem(MenuItem* item)
{
    item->Dock(Pos::Top);
    item->SetTextPadding(Margin(0, 0, m_disableIconMargin ? 0 : 24, 16));
    item->SetPadding(Padding(2, 2, 2, 2));
    // Sized after both paddings are set, since they count towards the width tested below. An 80
    // wide item makes the menu at least 122 wide; the menu does not shrink for narrower ones.
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
    item->onHoverEnter.Add(this, &Menu::OnHoverItem);
    if (Width() < item->Width() + 42)
        SetWidth(item->Width() + 42);
}

void Menu::OnHoverItem(Base* control)
{
    if (!ShouldHoverOpenMenu())
        return;
    auto* item = dynamic_cast<MenuItem*>(control);
    if (!item || item->IsMenuOpen())
        return;
    // An item without a sub-menu still closes the others, and its OpenMenu does nothing.
    CloseAll();
    item->OpenMenu();
}

void Menu::AddDivider()
{
    auto* divider = new MenuDivider(this);
    divider->Dock(Pos::Top);
    divider->SetMargin(Margin(0, 0, m_disableIconMargin ? 0 : 24, 4));
}

void Menu::ClearItems() { MenuItems::DeleteAll(GetChildren()); }

void Menu::CloseAll() { MenuItems::CloseAll(GetChildren()); }

bool Menu::IsMenuOpen() { return MenuItems::AnyOpen(GetChildren()); }

// Hides without deleting, so the menu can be shown again with its items.
void Menu::Close() { SetHidden(true); }

MenuDivider::MenuDivider(Base* parent) : Base(parent) { SetSize(Width(), 1); }

void MenuDivider::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

} // namespace Widgets::Controls
