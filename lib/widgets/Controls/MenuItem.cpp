/*
 * Handles a press in one of two ways: an item with a sub-menu toggles it, while a plain item flips
 * its check, fires its selection event and closes the canvas's menus. GetMenu creates the sub-menu
 * on first use as a child of the canvas. Item and sub-menu point at each other, and whichever is
 * destroyed first clears the other's pointer.
 */
#include "widgets/Controls/MenuItem.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Menu.h"
#include "widgets/Controls/Symbol.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

MenuItem::MenuItem(Base* parent) : Button(parent)
{
    SetTabable(false);
    SetCheckable(false);
    SetCheck(false);
}

MenuItem::~MenuItem()
{
    // The sub-menu is not ours in the tree: send it after us.
    if (m_menu) {
        // Cleared first, because the menu's destructor would otherwise write through it into this
        // destroyed item.
        m_menu->m_owner = nullptr;
        if (!m_menu->IsDeleted())
            m_menu->DelayedDelete();
        m_menu = nullptr;
    }
}

void MenuItem::Render(Skin::Base* skin)
{
    // A press flips the check even on an item that is not checkable; the flag then shows only
    // while the sub-menu is open.
    skin->DrawButton(this, m_checked && (m_checkable || IsMenuOpen()), IsHovered());
}

void MenuItem::Layout(Skin::Base* skin) { Button::Layout(skin); }

void MenuItem::OnPress()
{
    if (m_menu) {
        ToggleMenu();
    } else {
        // Flipped before the event, so a selection handler reads the new state.
        SetCheck(!GetChecked());
        onMenuItemSelected.Call(this);
        if (Canvas* canvas = GetCanvas())
            canvas->CloseMenus();
    }
    Button::OnPress();
}

void MenuItem::SetCheck(bool checked)
{
    if (m_checked == checked)
        return;
    // Stored before the events fire, so handlers see the new value; setting the same value again
    // fires nothing.
    m_checked = checked;
    onCheckChanged.Call(this);
    Event::CallForState(checked, onChecked, onUnChecked, this);
}

// Asking for the menu is what gives the item one: from then on it shows an arrow and a press
// toggles the menu. Use IsMenuOpen to look without creating. Returns null while no canvas can be
// reached, so callers must check.
Menu* MenuItem::GetMenu()
{
    if (!m_menu) {
        Canvas* canvas = GetCanvas();
        if (!canvas)
            return nullptr;
        m_menu = new Menu(canvas);
        m_menu->m_owner = this;
        m_menu->SetHidden(true);
        m_arrow = new Symbol::Arrow(this);
        m_arrow->Dock(Pos::Right);
        m_arrow->SetSize(20, 20);
        Invalidate();
    }
    return m_menu;
}

bool MenuItem::IsMenuOpen() { return m_menu && !m_menu->Hidden(); }

void MenuItem::OpenMenu()
{
    if (!m_menu)
        return;
    m_menu->Show();
    m_menu->BringToFront();
    // The menu is the canvas's child and needs canvas coordinates: an item at (100, 40) and 80
    // wide puts it at (180, 40), against the item's right edge.
    const Point at = LocalPosToCanvas(Point(0, 0));
    m_menu->SetPos(at.x + Width(), at.y);
}

void MenuItem::CloseMenu()
{
    if (!m_menu)
        return;
    m_menu->Close();
    // Reaches down through nested items, each closing its own sub-menu in turn.
    m_menu->CloseAll();
}

void MenuItem::ToggleMenu()
{
    if (!m_menu || m_menu->Hidden())
        OpenMenu();
    else
        CloseMenu();
}

ImageMenuItem::ImageMenuItem(Base* parent) : MenuItem(parent)
{
    SetSize(16, 16);
    SetMargin(Margin(0, 0, 0, 0));
    SetCheckable(true);
    icon = 0;
}

void ImageMenuItem::Render(Skin::Base* skin) { skin->DrawImageMenuItem(this, GetChecked(), IsDepressed(), icon); }

// Fixed at 16 by 16, whatever text or image the item has.
void ImageMenuItem::SizeToContents() { SetSize(16, 16); }

namespace MenuItems {

MenuItem* Make(Base* menu, const String& name, const String& iconName, Event::Handler* handler,
               Event::Handler::Function function)
{
    auto* item = new MenuItem(menu);
    item->SetText(name, true);
    item->SetImage(iconName);
    if (function && handler)
        item->onMenuItemSelected.AddInternal(handler, function);
    return item;
}

void DeleteAll(const Base::List& items)
{
    for (Base* item : items)
        item->DelayedDelete();
}

void CloseAll(const Base::List& items)
{
    for (Base* child : items)
        if (auto* item = dynamic_cast<MenuItem*>(child))
            item->CloseMenu();
}

bool AnyOpen(const Base::List& items)
{
    for (Base* child : items)
        if (auto* item = dynamic_cast<MenuItem*>(child); item && item->IsMenuOpen())
            return true;
    return false;
}

} // namespace MenuItems

} // namespace Widgets::Controls
