#pragma once

#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/ScrollControl.h"

#include <type_traits>

namespace Widgets::Controls {

// The pop-up menu: a column of items that scrolls when it reaches the
// canvas's bottom; hovering an item closes the other items' sub-menus and
// opens its own.
class Menu : public ScrollControl {
public:
    explicit Menu(Base* parent);
    ~Menu() override;

    void Render(Skin::Base* skin) override;
    void RenderUnder(Skin::Base* skin) override;
    bool IsMenuComponent() override { return true; }
    void CloseMenus() override;
    // As high as its items together (hidden ones too, the padding not), cut
    // at the canvas's bottom; the width stays.
    void Layout(Skin::Base* skin) override;

    // The handler's function is bound to the item's onMenuItemSelected when
    // both are given; an empty icon name gives no image.
    virtual MenuItem* AddItem(const String& name, const String& iconName, Event::Handler* handler = nullptr,
                              Event::Handler::Function function = nullptr);
    virtual MenuItem* AddItem(const String& name, Event::Handler* handler = nullptr,
                              Event::Handler::Function function = nullptr);
    virtual void AddDivider();
    virtual void Close();
    virtual bool ShouldClip() { return false; }
    virtual bool ShouldHoverOpenMenu() { return true; }
    virtual void OnAddItem(MenuItem* item);

    template <typename T>
    MenuItem* AddItem(const String& name, std::type_identity_t<T>* handler, void (T::*function)(Base*))
    {
        return AddItem(name, String(), handler, static_cast<Event::Handler::Function>(function));
    }

    void OnHoverItem(Base* control);
    // Every item is queued for deletion.
    void ClearItems();
    void CloseAll();
    bool IsMenuOpen();

    bool IconMarginDisabled() const { return m_disableIconMargin; }
    // The item whose sub-menu this is; null for any other menu.
    MenuItem* GetOwner() const { return m_owner; }

private:
    friend class MenuItem;

    bool m_disableIconMargin = false;
    MenuItem* m_owner = nullptr;
};

// A line one pixel high between items.
class MenuDivider : public Base {
public:
    explicit MenuDivider(Base* parent);

    void Render(Skin::Base* skin) override;
};

} // namespace Widgets::Controls
