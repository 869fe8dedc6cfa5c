/*
 * Builds a list of layers with two toggle buttons per row and writes button changes into the
 * shared KRN::Layer::visible and KRN::Layer::locked flags. The row's name holds the layer number
 * as text, and the event handlers use it to get from a control back to its layer. Refresh() works
 * the other way, from flags to buttons, through two vectors indexed by layer.
 */
#include "ui/korred/browsers/LayerListBoxController.h"

#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ListBox.h"

#include <cstdlib>
#include <string>

namespace Widgets::Controllers {

namespace {

constexpr int LayerIconShow = 9;
constexpr int LayerIconLock = 3;

// The layer a row names, or -1.
int layerOfRow(Controls::Base* row)
{
    if (!row)
        return -1;
    const String& name = row->GetName();
    char* end = nullptr;
    const long value = std::strtol(name.c_str(), &end, 10);
    // The whole name has to be a number in range: "12" gives 12, while "12a" stops at the "a" and
    // gives -1. The test for an empty name is needed because strtol returns 0 for it, which would
    // pass as layer 0.
    if (name.empty() || *end || value < 0 || value >= long(KRN::Layer::Count))
        return -1;
    return int(value);
}

Controls::ImageButton* addLayerButton(Controls::Base* row, int icon)
{
    auto* button = new Controls::ImageButton(row);
    button->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    button->SetIsToggle(true);
    // Set before AddItem attaches its handlers, so building a row changes no layer flag.
    button->SetToggleState(false);
    button->SetShouldDrawBackground(false);
    button->SizeToContents();
    button->SetIcon(icon);
    return button;
}

} // namespace

LayerListBoxController::LayerListBoxController(Controls::Base* parent) { Create(parent); }

LayerListBoxController::~LayerListBoxController() = default;

void LayerListBoxController::Create(Controls::Base* parent)
{
    // Both vectors need their full size before AddItem stores into them by index. Slots of layers
    // without a row stay null, so the button getters can return null even for an index in range.
    m_visibleButtons.assign(KRN::Layer::Count, nullptr);
    m_lockButtons.assign(KRN::Layer::Count, nullptr);
    m_listBox = new Controls::ListBox(parent);
    // In value order; the pseudo-layer "none" gets no row.
    for (unsigned layer = 0; layer < KRN::Layer::None; ++layer)
        AddItem(KRN::Layer::labels[layer], KRN::Layer::Value(layer));
    m_listBox->SizeToChildren(true, true);
    m_listBox->Dock(Pos::Fill);
}

Controls::Layout::TableRow* LayerListBoxController::AddItem(const char* label, KRN::Layer::Value layer)
{
    // The second argument is the number that layerOfRow later reads back.
    Controls::Layout::TableRow* row = m_listBox->AddItem(label, std::to_string(int(layer)), 0);
    row->SetColumnCount(1);
    row->onRowSelected.Add(this, &LayerListBoxController::onRowSelected);
    Controls::ImageButton* visible = addLayerButton(row, LayerIconShow);
    visible->onToggle.Add(this, &LayerListBoxController::onVisibleChanged);
    Controls::ImageButton* lock = addLayerButton(row, LayerIconLock);
    lock->onToggle.Add(this, &LayerListBoxController::onLockedChanged);
    m_visibleButtons[layer] = visible;
    m_lockButtons[layer] = lock;
    return row;
}

Controls::ImageButton* LayerListBoxController::visibleButton(unsigned layer) const
{
    return layer < m_visibleButtons.size() ? m_visibleButtons[layer] : nullptr;
}

Controls::ImageButton* LayerListBoxController::lockButton(unsigned layer) const
{
    return layer < m_lockButtons.size() ? m_lockButtons[layer] : nullptr;
}

void LayerListBoxController::Refresh()
{
    for (unsigned layer = 0; layer < m_visibleButtons.size(); ++layer) {
        if (!m_visibleButtons[layer] || !m_lockButtons[layer])
            continue;
        // The button is on when the layer is hidden, hence the negation. For a hidden but unlocked
        // layer whose button was off, the change sets the lock flag to 1, and the lock button
        // below then comes on as well.
        m_visibleButtons[layer]->SetToggleState(!KRN::Layer::visible[layer]);
        // Read after the show/hide button, whose change may lock the layer.
        m_lockButtons[layer]->SetToggleState(KRN::Layer::locked[layer] != 0);
    }
}

void LayerListBoxController::onRowSelected(Controls::Base* row)
{
    const int layer = layerOfRow(row);
    // Without a WidgetManager the click is ignored.
    if (layer >= 0 && ::Singleton<KRN::WidgetManager>::exists())
        ::Singleton<KRN::WidgetManager>::instance()->onLayerSelected(unsigned(layer));
}

void LayerListBoxController::onVisibleChanged(Controls::Base* control)
{
    auto* button = dynamic_cast<Controls::ImageButton*>(control);
    // addLayerButton makes the button a direct child of the row, so its parent carries the layer
    // number. A control of another type, or null, ends up as -1.
    const int layer = button ? layerOfRow(button->GetParent()) : -1;
    if (layer < 0)
        return;
    const bool hidden = button->GetToggleState();
    KRN::Layer::visible[layer] = !hidden;
    // Writes the flag and leaves the lock button as it is; the button catches up at the next
    // Refresh().
    KRN::Layer::locked[layer] = hidden;
}

void LayerListBoxController::onLockedChanged(Controls::Base* control)
{
    auto* button = dynamic_cast<Controls::ImageButton*>(control);
    const int layer = button ? layerOfRow(button->GetParent()) : -1;
    if (layer >= 0)
        KRN::Layer::locked[layer] = button->GetToggleState();
}

} // namespace Widgets::Controllers
