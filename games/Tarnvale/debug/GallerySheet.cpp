/*
 * Shows and edits parts of the yard scene through a property sheet, a state box, a texture viewer
 * and a list of nodes to pin. Nodes are looked up by name when needed, and no node pointer is kept
 * in a member. An entered position makes a round trip: the text is parsed, applied to the lamp and
 * written back from the lamp. Think polls the mill, whereas the lamp's row is refreshed only at
 * construction and after an entry.
 */
#include "Tarnvale/debug/GallerySheet.h"

#include "components/animation/AnimationStateMachine.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/stateMachine/StateMachine.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"
#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <cstdio>
#include <cstdlib>

namespace KorrinGames {

GallerySheet::GallerySheet(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    auto* title = new Widgets::Controls::Label(this);
    title->SetBounds(6, 4, 288, 14);
    title->SetText("Return in position moves the lamp", true);

    m_sheet = new Widgets::Controls::Properties(this);
    m_sheet->SetBounds(6, 22, 288, 28);
    const KRN::Node* lamp = KRN::NodeManager::getNode(Lamp);
    m_name = m_sheet->Add("name", lamp ? lamp->fullNameText() : "");
    m_position = m_sheet->Add("position", "");
    m_position->onChange.Add(this, &GallerySheet::onPositionEntered);
    showLamp(lamp);

    auto* stateLabel = new Widgets::Controls::Label(this);
    stateLabel->SetBounds(6, 62, 50, 14);
    stateLabel->SetText("mill", true);
    m_state = new Widgets::Controls::StatemachineTextBox(this);
    m_state->SetBounds(60, 60, 150, 20);

    m_viewer = new Widgets::Controls::TextureViewer(this);
    m_viewer->SetPos(Bounds.w - 46, 58);

    auto* pinLabel = new Widgets::Controls::Label(this);
    pinLabel->SetBounds(6, 104, 288, 14);
    pinLabel->SetText("Pick a node to pin it; x unpins", true);
    m_pinList = new Widgets::Controls::ListBox(this);
    m_pinList->SetBounds(6, 122, 140, Bounds.h - 128);
    // The children are read once; without the yard's node the list simply stays empty.
    if (const KRN::Node* yard = KRN::NodeManager::getNode(Yard))
        for (const KRN::Node* child : yard->children())
            m_pinList->AddItem(child->name().c_str(), child->name().c_str());
    m_pinList->onRowSelected.Add(this, &GallerySheet::onPinPicked);
    m_pins = new Widgets::Controls::StackBox(this);
    m_pins->SetBounds(154, 122, 140, 0);

    // Fills the state box at once instead of leaving it blank until the first frame. It needs
    // m_state, so it must come after that box is made.
    Think();
}

void GallerySheet::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

// Either lookup can fail, the node or its component, and both cases end as null, which Think
// passes on to the state box.
KRN::StateMachine* GallerySheet::millMachine()
{
    KRN::Node* mill = KRN::NodeManager::getNode(Mill);
    auto* component = mill ? mill->getComponent<KRN::AnimationStateMachine>() : nullptr;
    return component ? component->machine() : nullptr;
}

void GallerySheet::Think()
{
    KRN::StateMachine* machine = millMachine();
    // The machine is set only when it differs from the box's own, so an unchanged one is not
    // assigned again every frame.
    if (machine != m_state->GetStateMachine())
        m_state->SetStateMachine(machine);
    // The box shows where the machine is unless the user is at it.
    if (!m_state->HasFocus())
        m_state->SetText(m_state->GetState().c_str(), false);
}

void GallerySheet::showLamp(const KRN::Node* lamp)
{
    char text[64] = "";
    // %g keeps six significant digits, so 1234.5678 reads as 1234.57, and a later Return on that
    // text applies the rounded number. Without a lamp the text stays empty.
    if (lamp)
        std::snprintf(text, sizeof(text), "%g %g", double(lamp->position().x), double(lamp->position().y));
    m_position->GetProperty()->SetPropertyValue(text, false);
}

// Takes "x y" or x alone. "12 5" moves the lamp to (12, 5), "12" changes x and keeps y, and "abc"
// moves nothing and puts the current position back in the row.
void GallerySheet::onPositionEntered(Widgets::Controls::Base*)
{
    KRN::Node* lamp = KRN::NodeManager::getNode(Lamp);
    if (!lamp)
        return;
    const std::string text = m_position->GetProperty()->GetPropertyValue();
    char* end = nullptr;
    const float x = std::strtof(text.c_str(), &end);
    // strtof leaves end at the start of its input when it finds no number, which tells a failed
    // parse from a typed 0.
    if (end == text.c_str())
        return showLamp(lamp);
    const char* rest = end;
    const float y = std::strtof(rest, &end);
    KRN::NodeUtils::setNodePosition(lamp, KRN::V2f(x, end == rest ? lamp->position().y : y), false, false);
    showLamp(lamp);
}

void GallerySheet::onPinPicked(Widgets::Controls::Base*)
{
    Widgets::Controls::Layout::TableRow* row = m_pinList->GetSelectedRow();
    // Pins are keyed by node name, so picking a row that is already pinned adds no second pill.
    if (!row || m_pins->GetTable()->FindRow(row->GetName()))
        return;
    m_pins->AddItem(row->GetName(), row->GetName());
}

} // namespace KorrinGames
