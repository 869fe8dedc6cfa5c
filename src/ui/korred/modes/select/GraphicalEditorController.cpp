/*
 * Builds the select mode's detail bar and carries out its actions on the selected nodes. While the
 * bar is shown it listens to two events: one brings new text for the layer label, the other binds
 * the colour swatches to the renderers of the first selected node. Update then pulls each bound
 * renderer's colour into its swatch, and text entered in a swatch goes the other way, into the
 * renderer and its definition. A button press looks the selection up afresh, acts on the nodes
 * still alive, and ends by clearing or marking the undo history, or by announcing the selection
 * again.
 */
#include "ui/korred/modes/select/GraphicalEditorController.h"

#include "actions/UndoManager.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/root/GUIManager.h"
#include "utils/StringUtils.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Label.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace Widgets::Controllers {

namespace {

struct SelectPanelButton {
    const char* caption;
    const char* tooltip;
    // Null for a button without a shortcut; the constructor then registers no accelerator.
    const char* accelerator;
};

// The rows must stand in the order of ButtonIndex: the row number becomes the button's UserId, and
// onButtonPressed switches on it. Row 3, "Root Layer", is handled as RootLayer, which is 3.
constexpr SelectPanelButton selectPanelButtons[GraphicalEditorController::ButtonCount] = {
    {"Uniform", "Reset selected node transformations", "Ctrl + Shift + ,"},
    {"Center", "Reset selected node pivots", "Ctrl + Shift + ."},
    {"Detach", "Detach node from template", nullptr},
    {"Root Layer", "Remove layer definitions from subnodes", nullptr},
    {"Sort", "Sort by existing z-Layer", nullptr},
    {"vv Z vv", "Send to back", "Ctrl + -"},
    {"^^ Z ^^", "Bring to front", "Ctrl + ="}};

const Margin selectPanelMargin(2, 0, 4, 4);

KRN::ObjectSelection* selectPanelSelection()
{
    // Null while there is no GUIManager, so the callers test the result before they use it.
    return ::Singleton<KRN::GUIManager>::exists() ? &::the<KRN::GUIManager>()->objectSelection() : nullptr;
}

// The selected nodes that still exist, in selection order.
std::vector<KRN::Node*> selectPanelNodes()
{
    std::vector<KRN::Node*> nodes;
    if (KRN::ObjectSelection* selection = selectPanelSelection())
        for (KRN::PoolHandle handle : selection->items())
            if (KRN::Node* node = KRN::NodeManager::getNode(handle))
                nodes.push_back(node);
    return nodes;
}

// Does nothing when the event manager is gone or has no event of that name.
void selectPanelEmit(const char* name, void* payload)
{
    if (!::Singleton<KRN::EventManager>::exists())
        return;
    if (KRN::Event* event = ::the<KRN::EventManager>()->getEvent(KRN::Symbolize(name)))
        event->emit(payload);
}

// A swatch's text of a colour: four numbers of four decimals.
std::string selectPanelColourText(const KRN::V4f& c)
{
    // A longer text is cut to 95 characters and its terminator. The fixed four decimals make equal
    // colours give equal text, which Update relies on when it compares: 0.5 is always "0.5000".
    char text[96];
    std::snprintf(text, sizeof(text), "%.4f %.4f %.4f %.4f", double(c.r), double(c.g), double(c.b), double(c.a));
    return text;
}

Controls::Label* selectPanelLabel(Controls::Base* parent, const char* text)
{
    auto* label = new Controls::Label(parent);
    label->SetText(text);
    label->SizeToContents();
    label->SetMargin(selectPanelMargin);
    label->Dock(Pos::Left);
    return label;
}

} // namespace

GraphicalEditorController::GraphicalEditorController(Controls::Base* parent, KRN::GraphicalEditor* editor)
    : DetailbarController(parent), m_editor(editor)
{
    m_layerLabel = new Controls::Label(panel());
    m_layerLabel->Dock(Pos::Right);
    // The width is fixed, not fitted to the text, because the text arrives later through
    // setLayerBox.
    m_layerLabel->SetWidth(300);
    m_layerLabel->SetMargin(selectPanelMargin);

    selectPanelLabel(panel(), "Node");
    for (int i = 0; i < ButtonCount; ++i) {
        const SelectPanelButton& entry = selectPanelButtons[i];
        auto* button = new Controls::Button(panel());
        button->SetText(entry.caption);
        button->SizeToContents();
        button->SetToolTip(entry.tooltip);
        if (entry.accelerator)
            button->AddAccelerator(entry.accelerator, &Controls::Button::ReceiveEventPress, button);
        // This number is how onButtonPressed tells the buttons apart, since they share one
        // handler.
        button->UserId = i;
        button->Dock(Pos::Left);
        button->onPress.Add(this, &GraphicalEditorController::onButtonPressed);
        m_buttons[size_t(i)] = button;
    }

    selectPanelLabel(panel(), "Color");
    for (int i = 0; i < SwatchCount; ++i) {
        auto* swatch = new Controls::Property::HSVAColorPanel(panel());
        swatch->Dock(Pos::Left);
        swatch->SizeToChildren();
        // A swatch stays disabled until onSelectionChanged binds a renderer to it.
        swatch->SetDisabled(true);
        swatch->onTextEntered.Add(this, &GraphicalEditorController::onChangeBlendcolor);
        m_swatches[size_t(i)] = swatch;
    }
}

// Without this the events would keep a pointer to a destroyed controller. After hide() it does
// nothing, as the flag is already down.
GraphicalEditorController::~GraphicalEditorController() { connectEvents(false); }

// Safe to repeat: a call that asks for the present state returns at once, so two calls of show()
// connect once. Without an event manager the flag stays as it was, and a later call can still
// connect.
void GraphicalEditorController::connectEvents(bool on)
{
    if (on == m_subscribed || !::Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = ::the<KRN::EventManager>();
    KRN::Event* layer = events->getEvent(KRN::Symbolize("Korred_ChangeLayer"));
    KRN::Event* selection = events->getEvent(KRN::Symbolize("Korred_SelectionChanged"));
    if (on) {
        if (layer) {
            layer->connectMethod<GraphicalEditorController, &GraphicalEditorController::onChangeLayer>(this);
            events->addSubscriber(this, layer);
        }
        if (selection) {
            selection->connectMethod<GraphicalEditorController, &GraphicalEditorController::onSelectionChanged>(this);
            events->addSubscriber(this, selection);
        }
    } else {
        // Undoes both halves of the connection, the event's handler and the manager's subscriber
        // entry.
        for (KRN::Event* event : {layer, selection})
            if (event) {
                event->disconnect(this);
                events->removeSubscriber(this, event);
            }
    }
    m_subscribed = on;
}

void GraphicalEditorController::show()
{
    connectEvents(true);
    DetailbarController::show();
}

void GraphicalEditorController::hide()
{
    connectEvents(false);
    DetailbarController::hide();
}

void GraphicalEditorController::onChangeLayer(void* text)
{
    // The select editor sends its text as a std::string.
    setLayerBox(text ? static_cast<const std::string*>(text)->c_str() : "");
}

void GraphicalEditorController::setLayerBox(const char* text) { m_layerLabel->SetText(text ? text : "", true); }

KRN::RenderBase2D* GraphicalEditorController::swatchRenderer(int index) const
{
    return index >= 0 && index < SwatchCount ? m_renderers[size_t(index)].get() : nullptr;
}

// Polls the renderers, so a colour changed elsewhere shows up too. The swatch is written only when
// its text differs: a change from 0.50001 to 0.50002 leaves "0.5000" alone.
void GraphicalEditorController::Update()
{
    for (int i = 0; i < SwatchCount; ++i)
        if (KRN::RenderBase2D* renderer = m_renderers[size_t(i)].get()) {
            const std::string text = selectPanelColourText(renderer->blendColor());
            if (m_swatches[size_t(i)]->GetPropertyValue() != text)
                m_swatches[size_t(i)]->SetPropertyValue(text, false);
        }
}

// Reads the selection itself and ignores the payload. Only the first selected node counts: with
// three renderers, swatches 0 to 2 are bound and enabled, while 3 to 24 are disabled and lose
// their old renderer. Renderers past the twenty-fifth get no swatch.
void GraphicalEditorController::onSelectionChanged(void*)
{
    KRN::ObjectSelection* selection = selectPanelSelection();
    KRN::Node* first = selection && !selection->empty() ? selection->firstObject() : nullptr;
    std::vector<KRN::Component*> renderers;
    if (first)
        first->getComponents(&renderers, KRN::RenderBase2D::_info.type, true, false, true);
    for (int i = 0; i < SwatchCount; ++i) {
        auto* swatch = m_swatches[size_t(i)];
        if (size_t(i) < renderers.size()) {
            // The cast holds because getComponents was asked for the RenderBase2D type.
            auto* renderer = static_cast<KRN::RenderBase2D*>(renderers[size_t(i)]);
            swatch->SetPropertyValue(selectPanelColourText(renderer->blendColor()), false);
            swatch->SetDisabled(false);
            m_renderers[size_t(i)] = KRN::ComponentRef<KRN::RenderBase2D>(renderer);
        } else {
            swatch->SetDisabled(true);
            m_renderers[size_t(i)] = KRN::ComponentRef<KRN::RenderBase2D>();
        }
    }
    if (!first && !m_swatches.empty())
        m_swatches[0]->OnHidePicker(nullptr);
}

// Finds the swatch by its pointer, reads its text as four numbers and passes the colour on to both
// the live renderer and its definition.
void GraphicalEditorController::onChangeBlendcolor(Controls::Base* control)
{
    KRN::ObjectSelection* selection = selectPanelSelection();
    if (!selection || selection->empty())
        return;
    for (int i = 0; i < SwatchCount; ++i) {
        if (m_swatches[size_t(i)] != control)
            continue;
        KRN::RenderBase2D* renderer = m_renderers[size_t(i)].get();
        // The renderer may have gone since the selection was made; the edit is then dropped.
        if (!renderer)
            return;
        KRN::V4f colour(0.0f, 0.0f, 0.0f, 0.0f);
        std::istringstream in(m_swatches[size_t(i)]->GetPropertyValue());
        // Stops at the first thing that is not a number, and the components left over are zero: "1
        // 0.5" gives 1, 0.5, 0, 0.
        for (int c = 0; c < 4 && (in >> colour[c]); ++c) {
        }
        const std::string text = KRN::StringUtils::from(colour);
        KRN::NodeUtils::setPropertyDef(
            KRN::ComponentManager::getComponentProperty(KRN::FixedSymbolize("RenderBase2D"), "blendColor"), renderer,
            KRN::ComponentManager::getComponentDefProperty(KRN::FixedSymbolize("RenderBase2D"), "blendColor"),
            renderer->def(), text.c_str());
        return;
    }
}

void GraphicalEditorController::restack(KRN::Node* node, bool toBack)
{
    if (!node)
        return;
    // A copy, because removeChild changes the parent's own list during the loop below. With
    // children A, B, C, sending B to the back gives B, A, C and bringing it to the front gives A,
    // C, B; the others keep their order.
    if (KRN::Node* parent = node->parent()) {
        // The node's own list has no insert: the children are laid in again.
        const std::vector<KRN::Node*> children = parent->children();
        // Checked before anything is removed, so a node missing from the list leaves the children
        // untouched.
        if (std::find(children.begin(), children.end(), node) == children.end())
            return;
        for (KRN::Node* child : children)
            parent->removeChild(child->handle);
        if (toBack)
            parent->addChild(node->handle);
        for (KRN::Node* child : children)
            if (child != node)
                parent->addChild(child->handle);
        if (!toBack)
            parent->addChild(node->handle);
        return;
    }
    // A reference: the edits below reorder the manager's own list in place.
    std::vector<KRN::Node*>& roots = KRN::NodeManager::orderedRootNodes();
    auto it = std::find(roots.begin(), roots.end(), node);
    if (it == roots.end())
        return;
    roots.erase(it);
    if (toBack)
        roots.insert(roots.begin(), node);
    else
        roots.push_back(node);
}

// A null control falls through to the default case. Sort and the two restacking cases leave the
// switch by break and so reach the partition at the end; the others return before it.
void GraphicalEditorController::onButtonPressed(Controls::Base* control)
{
    const std::vector<KRN::Node*> nodes = selectPanelNodes();
    switch (control ? control->UserId : -1) {
    // Neither records a command: the older ones would replay over the new
    // transforms, so they go, as after grouping.
    case Uniform:
        for (KRN::Node* node : nodes)
            KRN::NodeUtils::resetNode(node, true);
        // With nothing selected nothing was changed, so the undo history is kept.
        if (!nodes.empty())
            ::the<KRN::UndoManager>()->clear();
        return;
    case Center:
        for (KRN::Node* node : nodes)
            KRN::NodeUtils::centerPivotToBoundingBox(node);
        if (!nodes.empty())
            ::the<KRN::UndoManager>()->clear();
        return;
    case Detach:
        for (KRN::Node* node : nodes)
            ::the<KRN::TemplateManager>()->unlink(node, true);
        // While the panel is subscribed, this also runs its own onSelectionChanged and binds the
        // swatches anew.
        selectPanelEmit("Korred_SelectionChanged", selectPanelSelection());
        return;
    case RootLayer:
        for (KRN::Node* node : nodes)
            KRN::NodeUtils::setNodeLayer(node, node->layer());
        ::the<KRN::UndoManager>()->mark();
        return;
    // Works on the whole list of root nodes, whatever is selected.
    case Sort: KRN::NodeUtils::sortByLayerZ(KRN::NodeManager::orderedRootNodes()); break;
    // Each node goes to the start in turn, so with A and then B selected the list begins B, A.
    // Bringing to the front appends instead and ends it A, B.
    case SendToBack:
        for (KRN::Node* node : nodes)
            restack(node, true);
        break;
    case BringToFront:
        for (KRN::Node* node : nodes)
            restack(node, false);
        break;
    default: return;
    }
    // Runs once after all nodes have moved, not once for each.
    KRN::NodeManager::partition();
    ::the<KRN::UndoManager>()->mark();
}

} // namespace Widgets::Controllers
