#include "ui/korred/root/WidgetManager.h"

#include "Korrin/Korrin.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/Layer.h"
#include "gameflow/PackageManager.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/browsers/LayerListBoxController.h"
#include "ui/korred/browsers/NodeBrowserController.h"
#include "ui/korred/browsers/PropertyFinderListBoxController.h"
#include "ui/korred/browsers/TemplateList.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "ui/korred/modes/DetailbarController.h"
#include "ui/korred/modes/joint/JointEditorController.h"
#include "ui/korred/modes/path/PathEditorController.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/modes/wind/ForceGridEditorController.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/NotificationController.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "ui/korred/toolkit/KorrinInput.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Korrin.h"

#include <GL/glew.h>

#include <cstdio>

namespace KRN {

namespace {

// Tests run the editor without a GL context: then nothing is drawn.
bool canDraw() { return glGetString(GL_VERSION) != nullptr; }

} // namespace

WidgetManager::WidgetManager() = default;

WidgetManager::~WidgetManager() { release(); }

void WidgetManager::init()
{
    // A second init (a test starting the editor again) begins afresh.
    release();
    m_renderer = std::make_unique<Widgets::Renderer::Korrin>();
    m_skin = std::make_unique<Widgets::Skin::KorredSkin>();
    m_skin->SetRender(m_renderer.get());
    m_skin->Init("defaultSkin");
    m_skin->SetDefaultFont("editorFont", 10.0f);
    m_canvas = new Widgets::Controls::Canvas(m_skin.get());
    const V2u window = the<RenderContext>()->windowSize();
    m_canvas->SetSize(int(window.x), int(window.y));
    m_canvas->SetDrawBackground(false);
    m_input = std::make_unique<Widgets::Input::KorrinInput>(m_canvas);
    m_notifications = std::make_unique<Widgets::Controllers::NotificationController>(m_canvas);
    createWidgets();
    m_canvas->SetDisabled(true);
    m_canvas->SetHidden(true);
    m_layersUnlocked = false;
    m_frameCounter = 0;
    if (m_settingsInspector)
        m_settingsInspector->BrowseConfiguration();
}

void WidgetManager::release()
{
    connectNotifications(false);
    connectWorkshop(false);
    m_notifications.reset();
    m_pathPanel.reset();
    m_forceGridPanel.reset();
    m_jointPanel.reset();
    m_selectPanel.reset();
    m_colourPanel.reset();
    m_modePanels.fill(nullptr);
    m_popUps.fill(nullptr);
    m_modeButtons.clear();
    m_layerListRefresh = nullptr;
    m_mainToolbar = m_modeToolbar = m_detailBar = nullptr;
    m_inspectorWindow = m_animationsWindow = m_finderBox = nullptr;
    m_statsLabel = nullptr;
    // The rows' controllers go before the rows.
    if (m_settingsInspector)
        m_settingsInspector->Delete();
    if (m_inspector)
        m_inspector->Delete();
    m_inspector = m_settingsInspector = nullptr;
    m_templateList = nullptr;
    m_nodeBrowser.reset();
    m_layerList.reset();
    // Before the canvas: their rows free what they hold as they go.
    m_finder.reset();
    m_stack.reset();
    m_levelList = m_packageList = nullptr;
    m_newLevel = m_publish = nullptr;
    if (m_canvas) {
        m_canvas->ProcessDelayedDeletes();
        // Deletes every control, then the canvas.
        m_canvas->Release();
        m_canvas = nullptr;
    }
    if (m_input) {
        m_input->SetActive(false);
        m_input.reset();
    }
    // The skin gives its font back through the renderer.
    m_skin.reset();
    m_renderer.reset();
}

void WidgetManager::shutdown() { release(); }

void WidgetManager::registerPathEditor(PathEditor* editor)
{
    m_pathEditor = editor;
    if (m_modePanels[Mode::Path] == m_pathPanel.get())
        m_modePanels[Mode::Path] = nullptr;
    m_pathPanel.reset();
    // Without the screen there is no detail bar to put the panel in.
    if (!editor || !m_mainToolbar)
        return;
    m_pathPanel = std::make_unique<Widgets::Controllers::PathEditorController>(m_mainToolbar, editor);
    setModePanel(Mode::Path, m_pathPanel.get());
}

void WidgetManager::update()
{
    const GUIManager* gui = the<GUIManager>();
    const V2f mouse = gui->editorMouseWorldPosition().value_or(V2f(0.0f, 0.0f));
    char text[128];
    std::snprintf(text, sizeof text, "%.0f fps   %.2f/%.2f (%.1f)", double(the<Korrin>()->fps()), double(mouse.x),
                  double(mouse.y), double(the<GUIManager>()->cameraController().zoom()));
    m_statsText = text;
    // Measured only when the line changes: the label only ever widens.
    if (m_statsLabel && m_statsLabel->GetText() != m_statsText) {
        m_statsLabel->SetText(m_statsText);
        fitStatsLabel();
    }
    // The rows read live values: twice a second at 60 frames per second.
    m_frameCounter = (m_frameCounter + 1) % 30;
    if (m_frameCounter == 0 && m_inspector)
        m_inspector->Update();
    if (m_frameCounter == 0 && m_selectPanel)
        m_selectPanel->Update();
    if (m_canvas && canDraw())
        m_canvas->RenderCanvas();
}

void WidgetManager::fitStatsLabel()
{
    // The toolbar's 160 pixels hold the line only near the origin in the
    // editor's font: the label widens to its text and never narrows again, so
    // the buttons beside it do not shift to and fro with the numbers.
    if (!m_renderer || !m_statsLabel->GetFont())
        return;
    const Widgets::Margin& room = m_statsLabel->GetTextPadding();
    const int wanted = m_renderer->MeasureText(m_statsLabel->GetFont(), m_statsText).x + room.left + room.right;
    if (wanted > m_statsLabel->Width())
        m_statsLabel->SetWidth(wanted);
}

void WidgetManager::reset()
{
    if (m_canvas)
        m_canvas->ProcessDelayedDeletes();
    the<GUIManager>()->clearSelection();
    connectNotifications(true);
    connectWorkshop(true);
    refresh();
}

// The level's events go with the level, so every reset connects again.
void WidgetManager::connectNotifications(bool on)
{
    using Widgets::Controllers::NotificationController;
    if (!m_notifications || !Singleton<EventManager>::exists())
        return;
    EventManager* events = the<EventManager>();
    Event* unload = on ? events->getEvent(Symbolize("unloadLevel")) : events->findEvent(Symbolize("unloadLevel"));
    Event* error = on ? events->getEvent(Symbolize("error")) : events->findEvent(Symbolize("error"));
    NotificationController* notes = m_notifications.get();
    if (unload) {
        if (on) {
            unload->connectMethod<NotificationController, &NotificationController::onUnloadLevel>(notes);
            events->addSubscriber(notes, unload);
        } else {
            unload->disconnect(notes);
            events->removeSubscriber(notes, unload);
        }
    }
    if (error) {
        if (on) {
            error->connectMethod<NotificationController, &NotificationController::onError>(notes);
            events->addSubscriber(notes, error);
        } else {
            error->disconnect(notes);
            events->removeSubscriber(notes, error);
        }
    }
}

void WidgetManager::refresh()
{
    // The rows stop following their objects until the next browse. Rows of
    // the selection are made again at the next update, so that none is left
    // that takes no edit: the editor switched off and on keeps its selection.
    if (m_inspector) {
        m_inspector->Delete();
        if (m_inspector->showsSelection())
            m_inspector->m_BrowsePending = true;
    }
    // The last search again, against the scene as it is now.
    if (m_finder)
        m_finder->Refresh();
    if (auto* finderBox = dynamic_cast<Widgets::Controls::TextBox*>(m_finderBox))
        finderBox->OnEnter();
    refreshLevelList();
    refreshPackageList();
    if (Widgets::Controls::Base* levels = popUp("Levels"))
        levels->SetHidden(true);
    if (m_templateList)
        m_templateList->Browse();
    refreshMode();
    if (m_stack && Singleton<ConfigurationManager>::exists()) {
        ConfigurationManager* config = the<ConfigurationManager>();
        m_stack->SetStackedObjects(config->getValue<std::vector<Symbol>>(config->getEntry("stack", "editor")));
    }
    if (m_canvas)
        m_canvas->ProcessDelayedDeletes();
}

void WidgetManager::resetScreenSize()
{
    if (!m_canvas)
        return;
    const V2u window = the<RenderContext>()->windowSize();
    m_canvas->SetSize(int(window.x), int(window.y));
}

void WidgetManager::setActive(bool on)
{
    if (m_canvas) {
        m_canvas->SetDisabled(!on);
        m_canvas->SetHidden(!on);
    }
    if (on) {
        // Only once: later the lock flags are the user's.
        if (!m_layersUnlocked)
            Layer::unlockOnlyLayers(0, 38);
        m_layersUnlocked = true;
        // Levels are made only in the user's own packages.
        if (m_newLevel)
            m_newLevel->SetHidden(!the<PackageManager>()->isEditablePackageActive());
        refresh();
    } else {
        blur();
        // A hidden GUI no longer sets the pointer: the shape a control asked
        // for would stay over the game.
        if (m_canvas)
            Widgets::Platform::SetCursor(Widgets::CursorType::Normal);
    }
    if (m_input)
        m_input->SetActive(on);
}

void WidgetManager::setCursor(unsigned char shape)
{
    if (!m_canvas)
        return;
    m_canvas->SetCursor(shape);
    // The adapter has already passed this move to the canvas: the new shape
    // shows now, not at the next move.
    if (Widgets::HoveredControl == m_canvas)
        m_canvas->UpdateCursor();
}

unsigned char WidgetManager::cursor() const { return m_canvas ? m_canvas->GetCursor() : 0; }

void WidgetManager::blur()
{
    Widgets::KeyboardFocus = nullptr;
    Widgets::MouseFocus = nullptr;
    Widgets::HoveredControl = nullptr;
    if (!Singleton<ConfigurationManager>::exists())
        return;
    storeStackedObjects();
    the<ConfigurationManager>()->saveUserConfig();
}

void WidgetManager::notify(WarnLevel::Levels level, const char* text, Node* node)
{
    if (m_notifications)
        m_notifications->notify(level, text, node);
}

bool WidgetManager::mouseFocussed() const
{
    using Widgets::HoveredControl;
    using Widgets::MouseFocus;
    return (MouseFocus && MouseFocus != m_canvas) || (HoveredControl && HoveredControl != m_canvas);
}

bool WidgetManager::keyboardFocussed() const
{
    return Widgets::KeyboardFocus && Widgets::KeyboardFocus != m_canvas;
}

void WidgetManager::registerJointEditor(JointEditor* editor)
{
    if (!m_canvas)
        return;
    if (m_jointPanel)
        setModePanel(Mode::Joint, nullptr);
    m_jointPanel = std::make_unique<Widgets::Controllers::JointEditorController>(m_mainToolbar ? m_mainToolbar : m_canvas, editor);
    setModePanel(Mode::Joint, m_jointPanel.get());
}

// The node browser takes the selection once it exists.
void WidgetManager::browseSelection()
{
    if (m_inspector)
        m_inspector->m_BrowsePending = true;
    if (m_nodeBrowser)
        m_nodeBrowser->browse(the<GUIManager>()->objectSelection().firstObject());
}

void WidgetManager::selectItem(const std::pair<ItemType, Symbol>& item)
{
    switch (item.first) {
    case ItemType::Node:
        onSceneNodeSelectedInTree(NodeManager::getNode(item.second));
        break;
    case ItemType::Component:
        if (Component* component = ComponentManager::getComponent(nullptr, item.second.c_str(), true)) {
            onSceneNodeSelectedInTree(component->owner());
            if (m_inspector) {
                m_inspector->BrowseComponent(FixedSymbol(item.second));
                // The component view stays instead of the node's.
                m_inspector->m_BrowsePending = false;
            }
        }
        break;
    case ItemType::Material:
        if (m_inspector)
            m_inspector->BrowseMaterial(FixedSymbol(item.second));
        break;
    case ItemType::Template:
        onSelectTemplate(item.second.c_str());
        break;
    case ItemType::Property:
        if (m_inspector)
            m_inspector->BrowseProperty(item.second.c_str());
        break;
    }
}

void WidgetManager::onSelectTemplate(const Widgets::String& name)
{
    if (m_inspector)
        m_inspector->BrowseTemplate(name);
}

void WidgetManager::onSelectMaterial(const Widgets::String& name)
{
    if (m_inspector)
        m_inspector->BrowseMaterial(FixedSymbolize(name.c_str()));
}

void WidgetManager::stackItem(const std::pair<ItemType, Symbol>& item)
{
    if (!m_stack)
        return;
    m_stack->AddItem(item);
    storeStackedObjects();
}

// Kept in step with every stacking and removal, so that a refresh before the
// next blur restores the rows as they are instead of the last saved ones.
void WidgetManager::storeStackedObjects()
{
    if (m_stack && Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->setValue("stack", m_stack->GetStackedObjects(), "editor", FixedSymbol(), false,
                                              false);
}

void WidgetManager::onSelectNode(const Widgets::String& name)
{
    onSceneNodeSelectedInTree(NodeManager::getNode(Symbolize(name.c_str())));
}

void WidgetManager::onSceneNodeSelectedInTree(Node* node)
{
    if (!node)
        return;
    GUIManager* gui = the<GUIManager>();
    gui->clearSelection();
    if (gui->mode() == Mode::Select && m_graphicalEditor) {
        if (Node* parent = node->parent())
            m_graphicalEditor->isolate(parent->handle, false);
        else
            m_graphicalEditor->unIsolate(false);
    }
    gui->objectSelection().addObject(node);
    if (KorredEditorBase* editor = gui->currentEditor())
        editor->highlightObject(node->handle);
    if (m_inspector)
        m_inspector->m_BrowsePending = true;
}

void WidgetManager::onLayerSelected(unsigned layer)
{
    if (layer >= Layer::Count)
        return;
    GUIManager* gui = the<GUIManager>();
    gui->objectSelection().addObjectsFromLayer(Layer::Value(layer));
    gui->refresh();
}

void WidgetManager::onTemplateInstantiateClicked(Widgets::Controls::Base* control)
{
    if (!control)
        return;
    GUIManager* gui = the<GUIManager>();
    const ObjectSelection& selection = gui->objectSelection();
    Node* parent = selection.isolationMode() ? NodeManager::getNode(selection.isolationRoot) : nullptr;
    if (Node* node = NodeUtils::instantiateFromTemplate(control->GetName().c_str(), parent)) {
        gui->clearSelection();
        gui->centerAndSelectNode(node);
    }
}

} // namespace KRN
