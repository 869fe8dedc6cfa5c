#pragma once

#include "componentsystem/ComponentRef.h"
#include "ui/korred/modes/DetailbarController.h"

#include <array>

namespace KRN {
class GraphicalEditor;
class Node;
class RenderBase2D;
} // namespace KRN

namespace Widgets::Controls {
class Button;
class Label;
namespace Property {
class HSVAColorPanel;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The select mode's panel: buttons that reset, re-pivot, detach, re-layer,
// sort and restack the selected nodes, the selection's layers, and a swatch
// for each renderer of the first selected node.
class GraphicalEditorController : public DetailbarController {
public:
    enum ButtonIndex : int { Uniform, Center, Detach, RootLayer, Sort, SendToBack, BringToFront, ButtonCount };
    static constexpr int SwatchCount = 25;

    GraphicalEditorController(Controls::Base* parent, KRN::GraphicalEditor* editor);
    ~GraphicalEditorController() override;

    void show() override;
    void hide() override;

    void onChangeLayer(void* text);
    void setLayerBox(const char* text);
    void onSelectionChanged(void* selection);
    void onChangeBlendcolor(Controls::Base* swatch);
    // Each swatch shows its renderer's colour in force.
    void Update() override;
    void onButtonPressed(Controls::Base* button);

    // Moves the node to the front (drawn first) or the end (drawn last) of
    // its parent's children, or of the root list.
    static void restack(KRN::Node* node, bool toBack);

    Controls::Label* layerLabel() const { return m_layerLabel; }
    Controls::Button* button(int index) const { return m_buttons[size_t(index)]; }
    Controls::Property::HSVAColorPanel* swatch(int index) const { return m_swatches[size_t(index)]; }
    // The renderer a swatch edits while it lives; null otherwise.
    KRN::RenderBase2D* swatchRenderer(int index) const;

private:
    void connectEvents(bool on);

    KRN::GraphicalEditor* m_editor;
    Controls::Label* m_layerLabel = nullptr;
    std::array<Controls::Button*, ButtonCount> m_buttons{};
    std::array<Controls::Property::HSVAColorPanel*, SwatchCount> m_swatches{};
    // Held by handle: a renderer removed under a selected node is skipped.
    std::array<KRN::ComponentRef<KRN::RenderBase2D>, SwatchCount> m_renderers{};
    bool m_subscribed = false;
};

} // namespace Widgets::Controllers
