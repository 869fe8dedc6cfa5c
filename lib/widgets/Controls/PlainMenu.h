#pragma once

#include "widgets/Controls/MenuItem.h"

#include <type_traits>

namespace Widgets::Controls {

// A flat menu that never scrolls and never opens on hover; its items are its
// own children, docked Left | Top | KeepWidth. The toolbars build on it.
class PlainMenu : public Base {
public:
    explicit PlainMenu(Base* parent);

    void Render(Skin::Base* skin) override;
    bool IsMenuComponent() override { return false; }
    void CloseMenus() override;

    virtual MenuItem* AddItem(const String& name, const String& iconName, Event::Handler* handler = nullptr,
                              Event::Handler::Function function = nullptr);
    virtual MenuItem* AddItem(const String& name, Event::Handler* handler = nullptr,
                              Event::Handler::Function function = nullptr);
    virtual void AddDivider();
    virtual void AddHorizontalDivider();
    virtual void Close();
    virtual bool ShouldClip() { return false; }
    virtual bool ShouldHoverOpenMenu() { return false; }
    virtual void OnAddItem(MenuItem* item);

    template <typename T>
    MenuItem* AddItem(const String& name, std::type_identity_t<T>* handler, void (T::*function)(Base*))
    {
        return AddItem(name, String(), handler, static_cast<Event::Handler::Function>(function));
    }

    // Every item is queued for deletion.
    void ClearItems();
    void CloseAll();
    bool IsMenuOpen();

    bool IconMarginDisabled() const { return m_disableIconMargin; }

private:
    bool m_disableIconMargin = false;
};

// A line one pixel high.
class PlainMenuDivider : public Base {
public:
    explicit PlainMenuDivider(Base* parent);

    void Render(Skin::Base* skin) override;
};

// A line one pixel wide.
class PlainMenuDividerHorizontal : public Base {
public:
    explicit PlainMenuDividerHorizontal(Base* parent);

    void Render(Skin::Base* skin) override;
};

} // namespace Widgets::Controls
