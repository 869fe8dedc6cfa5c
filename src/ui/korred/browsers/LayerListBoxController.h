#pragma once

#include "core/Layer.h"
#include "widgets/Events.h"

#include <vector>

namespace Widgets::Controls {
class Base;
class ImageButton;
class ListBox;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The Layers pop-up's list: a row per draw layer (every layer but "none"),
// each with a show/hide button (on: hidden) and a lock button (on: locked)
// at its right. A click on a row selects the layer's nodes. The buttons
// mirror the engine's layer flags only when Refresh() runs.
class LayerListBoxController : public Event::Handler {
public:
    explicit LayerListBoxController(Controls::Base* parent);
    ~LayerListBoxController() override;

    void Create(Controls::Base* parent);
    Controls::Layout::TableRow* AddItem(const char* label, KRN::Layer::Value layer);
    // The buttons take the layer flags; a show/hide button that changes
    // acts as a click would (a layer found hidden is locked too).
    void Refresh();

    void onRowSelected(Controls::Base* row);
    // Hiding a layer locks it, showing it unlocks it.
    void onVisibleChanged(Controls::Base* button);
    void onLockedChanged(Controls::Base* button);

    Controls::ListBox* listBox() const { return m_listBox; }
    Controls::ImageButton* visibleButton(unsigned layer) const;
    Controls::ImageButton* lockButton(unsigned layer) const;

private:
    std::vector<Controls::ImageButton*> m_visibleButtons;
    std::vector<Controls::ImageButton*> m_lockButtons;
    Controls::ListBox* m_listBox = nullptr;
};

} // namespace Widgets::Controllers
