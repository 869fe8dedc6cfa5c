/*
 * Turns menu items into the buttons of a bar. AddMenuItem moves an item in and calls the virtual
 * OnAddItem, which chooses the dock side, so a strip differs from a toolbar there alone; SetUpItem
 * then does the shared work. On a toggle bar it also ties the item's press to OnPressItem.
 */
#include "widgets/Controls/Toolbar.h"

#include "widgets/Skin.h"

namespace Widgets::Controls {

Toolbar::Toolbar(Base* parent) : PlainMenu(parent)
{
    Dock(Pos::Top);
    SetPadding(Padding(0, 0, 0, 0));
    SetIsTogglebar(false);
    SetShouldDrawBackground(false);
}

MenuItem* Toolbar::AddMenuItem(MenuItem* item)
{
    item->SetParent(this);
    OnAddItem(item);
    return item;
}

void Toolbar::OnAddItem(MenuItem* item) { SetUpItem(item, Pos::Top); }

void Toolbar::SetUpItem(MenuItem* item, int dock)
{
    item->Dock(dock);
    item->SetPadding(Padding(2, 2, 2, 2));
    item->SetCheckable(true);
    if (m_toggleBar)
        item->onPress.Add<Toolbar>(this, &Toolbar::OnPressItem);
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
}

// The item's own press has flipped its check already; here every item is
// unchecked and the pressed one checked, so it ends checked even when it was.
void Toolbar::OnPressItem(Base* control)
{
    // The press binding outlives a later SetIsTogglebar(false), so the flag is tested again at
    // each press.
    if (!m_toggleBar)
        return;
    for (Base* child : GetChildren())
        if (auto* item = dynamic_cast<MenuItem*>(child))
            item->SetCheck(false);
    // A control that is no child of this bar matches nothing here and leaves every item unchecked.
    for (Base* child : GetChildren())
        if (child == control)
            if (auto* item = dynamic_cast<MenuItem*>(child))
                item->SetCheck(true);
}

ToolbarStrip::ToolbarStrip(Base* parent) : Toolbar(parent)
{
    SetBounds(0, 0, 200, 16);
    Dock(Pos::Top);
    SetPadding(Padding(0, 0, 0, 0));
    SetIsTogglebar(false);
    SetShouldDrawBackground(false);
}

void ToolbarStrip::Render(Skin::Base* skin)
{
    if (skin)
        skin->DrawMenuStrip(this);
}

} // namespace Widgets::Controls
