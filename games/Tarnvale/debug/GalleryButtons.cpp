/*
 * Builds a fixed panel of button-like controls in its constructor and wires their presses
 * together. Each control is created with the panel or its menu as parent and placed in pixels, and
 * the pointers are kept so that the accessors can hand them out. The press counter is the one
 * piece of state the panel holds itself; its handler writes the new count to the label beside the
 * button.
 */
#include "Tarnvale/debug/GalleryButtons.h"

#include "widgets/Controls/Button.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/PlainMenu.h"
#include "widgets/Controls/RadioButtonController.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <string>

namespace KorrinGames {

using namespace Widgets::Controls;

GalleryButtons::GalleryButtons(Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    m_counter = new Button(this);
    m_counter->SetBounds(6, 6, 70, 20);
    m_counter->SetText("Press", true);
    m_counter->onPress.Add(this, &GalleryButtons::onCount);
    m_presses = new Label(this);
    m_presses->SetBounds(84, 8, 150, 16);
    m_presses->SetAlignment(Widgets::Pos::Left | Widgets::Pos::CenterV);
    m_presses->SetText("presses: 0", true);

    m_toggle = new Button(this);
    m_toggle->SetBounds(6, 32, 70, 20);
    m_toggle->SetText("Toggle", true);
    m_toggle->SetIsToggle(true);

    m_check = new CheckBox(this);
    m_check->SetPos(90, 37);
    m_caption = new LabelClickable(this);
    m_caption->SetBounds(104, 32, 80, 20);
    m_caption->SetText("Check", true);
    // The caption's press goes straight to the check box's own press handler, so clicking the text
    // acts on the box and the panel needs no handler between them.
    m_caption->onPress.Add(m_check, &CheckBox::ReceiveEventPress);

    m_radios = new RadioButtonController(this);
    m_radios->SetBounds(6, 60, 228, 10);
    for (const char* option : {"First", "Second", "Third"})
        m_radios->AddOption(option);

    // The plain menu's own docking stacks its items corner to corner; here
    // they sit in a row, as a strip lays them out.
    m_menu = new PlainMenu(this);
    m_menu->SetBounds(6, 150, 228, 24);
    m_menu->SetPadding(Widgets::Padding(4, 4, 4, 4));
    // The index serves as icon number, as part of the text and as the place in m_items, so
    // imageItem(i) takes 0 to 5.
    for (int i = 0; i < ImageItems; ++i) {
        auto* item = new ImageMenuItem(m_menu);
        item->SetText("icon " + std::to_string(i), true);
        item->icon = i;
        m_menu->OnAddItem(item);
        // Docking must follow OnAddItem, which gives the item the menu's own stacking; done
        // before, it would be overwritten.
        item->Dock(Widgets::Pos::Left | Widgets::Pos::KeepHeight);
        item->SetMargin(Widgets::Margin(0, 0, 0, 4));
        m_items[i] = item;
    }
}

void GalleryButtons::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

// Counts up before the text is made, so the first press shows "presses: 1".
void GalleryButtons::onCount(Base*) { m_presses->SetText("presses: " + std::to_string(++m_count), true); }

} // namespace KorrinGames
