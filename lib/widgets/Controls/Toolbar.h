#pragma once

#include "widgets/Controls/PlainMenu.h"

namespace Widgets::Controls {

// A plain menu of checkable buttons, stacked from the top. As a toggle bar
// its items behave like radio buttons: a press leaves only the pressed item
// checked. The flag binds only items added after it is set.
class Toolbar : public PlainMenu {
public:
    explicit Toolbar(Base* parent);

    // Closing the canvas's menus never hides a toolbar.
    void Close() override {}
    void OnAddItem(MenuItem* item) override;

    // Moves an existing item into the toolbar.
    virtual MenuItem* AddMenuItem(MenuItem* item);
    virtual void SetIsTogglebar(bool toggleBar) { m_toggleBar = toggleBar; }
    virtual void OnPressItem(Base* control);

    bool IsTogglebar() const { return m_toggleBar; }

protected:
    // Padding, check and toggle-bar binding, size and alignment of an item
    // docked as given.
    void SetUpItem(MenuItem* item, int dock);

private:
    bool m_toggleBar = false;
};

// A toolbar 16 pixels high whose items run from left to right; they are
// placed by docking alone.
class ToolbarStrip : public Toolbar {
public:
    explicit ToolbarStrip(Base* parent);

    void Render(Skin::Base* skin) override;
    void RenderUnder(Skin::Base*) override {}
    void Layout(Skin::Base*) override {}
    void OnAddItem(MenuItem* item) override { SetUpItem(item, Pos::Left); }
};

} // namespace Widgets::Controls
