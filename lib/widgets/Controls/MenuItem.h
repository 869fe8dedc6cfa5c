#pragma once

#include "widgets/Controls/Button.h"

namespace Widgets::Controls {

class Menu;

namespace Symbol {
class Arrow;
}

// A button of a menu. An item with a sub-menu opens and closes it when
// pressed; any other item flips its check state (checkable or not), fires
// onMenuItemSelected and asks the canvas to close its menus. The button's
// press follows in both cases.
//
// The sub-menu lives on the canvas, not under the item, so the two tell
// each other of their end: an item going queues its sub-menu for deletion,
// and a sub-menu deleted first is forgotten by its item.
class MenuItem : public Button {
public:
    explicit MenuItem(Base* parent);
    ~MenuItem() override;

    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;
    void OnPress() override;

    virtual void SetCheckable(bool checkable) { m_checkable = checkable; }
    // Fires onCheckChanged, then onChecked or onUnChecked; nothing when the
    // state does not change.
    virtual void SetCheck(bool checked);
    virtual bool GetChecked() const { return m_checked; }

    // The sub-menu, made hidden on the canvas at the first call, with the
    // item's arrow; null when the item is on no canvas.
    Menu* GetMenu();
    bool IsMenuOpen();
    // Shows the sub-menu on top, right of the item with their tops aligned.
    void OpenMenu();
    void CloseMenu();
    void ToggleMenu();

    bool IsCheckable() const { return m_checkable; }
    // The sub-menu when there is one; makes none.
    Menu* GetMenuIfMade() const { return m_menu; }

    Event::Caller onMenuItemSelected;
    Event::Caller onChecked;
    Event::Caller onUnChecked;
    Event::Caller onCheckChanged;

private:
    friend class Menu;

    Menu* m_menu = nullptr;
    bool m_checkable = false;
    bool m_checked = false;
    Symbol::Arrow* m_arrow = nullptr;
};

// A 16 x 16 item drawn as one icon of the skin's icon sheet, whatever its
// text; checkable.
class ImageMenuItem : public MenuItem {
public:
    explicit ImageMenuItem(Base* parent);

    void Render(Skin::Base* skin) override;
    void SizeToContents() override;

    // An index into the skin's menu icons, set by the owner.
    int icon = 0;
};

// What the pop-up and the plain menu do alike over their items.
namespace MenuItems {
// A new item of the menu with its text and image; the handler's function
// hears its selection when both are given.
MenuItem* Make(Base* menu, const String& name, const String& iconName, Event::Handler* handler,
               Event::Handler::Function function);
// Queues every control of the list for deletion.
void DeleteAll(const Base::List& items);
void CloseAll(const Base::List& items);
bool AnyOpen(const Base::List& items);
} // namespace MenuItems

} // namespace Widgets::Controls
