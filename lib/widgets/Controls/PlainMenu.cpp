/*
 * Builds a flat menu whose items and dividers are direct children placed by docking. The overloads
 * that add an item meet in one that has MenuItems make it, then passes it to OnAddItem for its
 * place and size. Clearing, closing and the open check hand the whole child list to the MenuItems
 * helpers, and CloseMenus ends by hiding the menu itself.
 */
#include "widgets/Controls/PlainMenu.h"

#include "widgets/Skin.h"

namespace Widgets::Controls {

PlainMenu::PlainMenu(Base* parent) : Base(parent)
{
    SetBounds(0, 0, 10, 18);
    SetPadding(Padding(0, 0, 0, 0));
    m_disableIconMargin = false;
}

void PlainMenu::Render(Skin::Base* skin) { skin->DrawMenu(this, m_disableIconMargin); }

void PlainMenu::CloseMenus()
{
    Base::CloseMenus();
    // Sub-menus live on the canvas, not under this menu, so hiding the menu alone would leave them
    // showing.
    CloseAll();
    Close();
}

MenuItem* PlainMenu::AddItem(const String& name, const String& iconName, Event::Handler* handler,
                             Event::Handler::Function function)
{
    MenuItem* item = MenuItems::Make(this, name, iconName, handler, function);
    // Runs after Make has given the item its text and image, so the sizing there sees its
    // contents.
    OnAddItem(item);
    return item;
}

MenuItem* PlainMenu::AddItem(const String& name, Event::Handler* handler, Event::Handler::Function function)
{
    return AddItem(name, String(), handler, function);
}

void PlainMenu::OnAddItem(MenuItem* item)
{
    item->Dock(Pos::Left | Pos::Top | Pos::KeepWidth);
    item->SetTextPadding(Margin(0, 0, m_disableIconMargin ? 0 : 24, 16));
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
}

void PlainMenu::AddDivider()
{
    auto* divider = new PlainMenuDivider(this);
    divider->Dock(Pos::Top);
    divider->SetMargin(Margin(0, 0, m_disableIconMargin ? 0 : 24, 4));
}

void PlainMenu::AddHorizontalDivider()
{
    auto* divider = new PlainMenuDividerHorizontal(this);
    // Only the Left bit of the value takes part in docking.
    divider->Dock(Pos::Left | Pos::CenterV);
    divider->SetMargin(Margin(m_disableIconMargin ? 0 : 24, 4, 0, 0));
}

// The list holds the dividers as well, so they go along with the items.
void PlainMenu::ClearItems() { MenuItems::DeleteAll(GetChildren()); }

void PlainMenu::CloseAll() { MenuItems::CloseAll(GetChildren()); }

bool PlainMenu::IsMenuOpen() { return MenuItems::AnyOpen(GetChildren()); }

void PlainMenu::Close() { SetHidden(true); }

// The height alone is set; the width comes from docking to the top.
PlainMenuDivider::PlainMenuDivider(Base* parent) : Base(parent) { SetSize(Width(), 1); }

void PlainMenuDivider::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

PlainMenuDividerHorizontal::PlainMenuDividerHorizontal(Base* parent) : Base(parent) { SetSize(1, Height()); }

void PlainMenuDividerHorizontal::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

} // namespace Widgets::Controls
