#pragma once

#include "core/NameDatabase.h"
#include "core/EditMode.h"
#include "core/Notices.h"
#include "base/Singleton.h"
#include "base/Symbol.h"
#include "ui/korred/root/ToolbarHandler.h"
#include "widgets/Controls/Base.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Widgets {
namespace Controls {
class Canvas;
}
namespace Controllers {
class DetailbarController;
class ForceGridEditorController;
class JointEditorController;
class LayerListBoxController;
class NodeBrowserController;
class NotificationController;
class PathEditorController;
class PropertyFinderListBoxController;
class UniversalStackBoxController;
} // namespace Controllers
namespace Controls {
class Label;
class ListBox;
class MenuItem;
class PopUpWindow;
class PropertyInspectorTree;
class TemplateList;
class Toolbar;
} // namespace Controls
namespace Input {
class KorrinInput;
}
namespace Renderer {
class Korrin;
}
namespace Skin {
class KorredSkin;
}
} // namespace Widgets

namespace KRN {

class ForceGridEditor;
class GraphicalEditor;
class JointEditor;
class KorredEditorBase;
class Node;
class PathEditor;

// The root of the editor's GUI: the toolkit set up on the engine (renderer,
// dark skin, canvas, input adapter), drawn over the game every frame while
// the editor is on. It answers whether the GUI has the pointer or the
// keyboard, so the editor's manager can keep those events from the scene,
// and turns choices made in lists into selections in the scene. The editor's
// manager drives it: init at start-up, update every frame while the editor
// is on, setActive with the editor's switch, reset after level loads and
// shutdown at shut-down. The screen's windows, panels and lists join it as
// they are built; until then the canvas holds only what others put on it.
class WidgetManager {
public:
    WidgetManager();
    // Tears the toolkit down without writing anything: the adapter lets go
    // of the input signals even when shutdown never ran.
    ~WidgetManager();
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;

    // Renderer, skin ("defaultSkin", "editorFont" 10), a canvas the window's
    // size without background, the adapter (not yet connected); the canvas
    // starts disabled and hidden.
    void init();
    void shutdown();
    // Every frame while the editor is on: the stats line, then the GUI drawn
    // over the frame.
    void update();
    // After a level load: queued deletes, the selection cleared, refresh.
    void reset();
    void refresh();
    // Shows the current mode's buttons and panel.
    void refreshMode();
    // The canvas takes the window's size (nothing before init).
    void resetScreenSize();
    // Shows the canvas and connects the adapter, or hides it, lets go of the
    // toolkit's focus and writes the user's options. The first activation
    // unlocks the editable layers 1 to 38, later ones leave the lock flags
    // to the user.
    void setActive(bool on);
    // The canvas's pointer shape (Widgets::CursorType); nothing before init.
    void setCursor(unsigned char shape);
    unsigned char cursor() const;
    // Drops the toolkit's hover, keyboard and mouse focus and saves the
    // user's options ("Options.xml") with the stacked objects as
    // "editor"/"stack".
    void blur();

    // Notices are shown by the notification panel; without one (before init,
    // after shutdown) nothing is forwarded. The editor's manager keeps its
    // own record of every notice.
    void notify(WarnLevel::Levels level, const char* text, Node* node);

    // A control other than the canvas is hovered or holds the mouse.
    bool mouseFocussed() const;
    // A control other than the canvas holds the keyboard.
    bool keyboardFocussed() const;
    bool focussed() const { return mouseFocussed() || keyboardFocussed(); }

    // The modes register with the GUI, which keeps them for their panels.
    // The select mode's and the colour tool's panels are built here, once
    // there is a canvas.
    void registerGraphicalEditor(GraphicalEditor* editor);
    void registerColorEditor(KorredEditorBase* editor);
    // The path mode's editor; its panel is built in the detail bar (once the
    // screen exists) and shown in the path mode.
    void registerPathEditor(PathEditor* editor);
    PathEditor* pathEditor() const { return m_pathEditor; }
    Widgets::Controllers::PathEditorController* pathPanel() const { return m_pathPanel.get(); }
    // The wind mode's editor: builds its panel (Width, Strength, Force and the
    // hovered cell's force) in the detail bar; null takes the panel away.
    void registerForceGridEditor(ForceGridEditor* editor);
    Widgets::Controllers::ForceGridEditorController* forceGridPanel() const { return m_forceGridPanel.get(); }
    // The joint mode's editor; its panel ("Limits") is built here.
    void registerJointEditor(JointEditor* editor);
    Widgets::Controllers::JointEditorController* jointPanel() const { return m_jointPanel.get(); }
    GraphicalEditor* graphicalEditor() const { return m_graphicalEditor; }
    KorredEditorBase* colorEditor() const { return m_colorEditor; }

    // The selection has changed: the inspector and the node browser follow
    // it once they exist.
    void browseSelection();
    // An item chosen in a list: a node is selected, a component's node too;
    // materials, templates and properties go to the inspector.
    void selectItem(const std::pair<ItemType, Symbol>& item);
    // The item becomes one more row of the Inspector's stack box.
    void stackItem(const std::pair<ItemType, Symbol>& item);
    // The stack box's rows as the configuration value "editor"/"stack"
    // (written to the options file by blur).
    void storeStackedObjects();
    void onSelectNode(const Widgets::String& name);
    // The node alone becomes the selection; in the select mode the editor
    // steps into its parent (or out of every isolation for a root node).
    void onSceneNodeSelectedInTree(Node* node);
    // The unlocked, active nodes whose own layer it is.
    void onLayerSelected(unsigned layer);
    // A new node from the template named by the control, in the isolation
    // root while the selection is isolated, placed where the user looks and
    // selected.
    void onTemplateInstantiateClicked(Widgets::Controls::Base* control);

    // Null before init and after shutdown.
    Widgets::Controls::Canvas* canvas() const { return m_canvas; }
    Widgets::Input::KorrinInput* input() const { return m_input.get(); }
    Widgets::Skin::KorredSkin* skin() const { return m_skin.get(); }
    Widgets::Renderer::Korrin* renderer() const { return m_renderer.get(); }
    // "fps   x/y (zoom)", as the last update wrote it.
    const std::string& statsText() const { return m_statsText; }
    bool layersUnlocked() const { return m_layersUnlocked; }

    // Opens the modal "New Scene" dialog, in which the user names a new
    // package when the active one cannot be saved; returns at once. Every
    // request is counted, also one without a canvas to open the dialog on.
    void showNewPackageNameDialog();
    int pendingNewPackageNameRequests() const { return m_newPackageNameRequests; }
    void clearNewPackageNameRequests() { m_newPackageNameRequests = 0; }
    // The dialog's name confirmed: the active package is copied into a new
    // user package, which becomes active without a load, and the current
    // level is saved into it. A failed copy is an Error notice and changes
    // nothing.
    void onNewPacakge(const Widgets::String& name);
    // The package list: the shipped packages, then the subscribed workshop
    // packages, then the user's own, each with its tooltip.
    void refreshPackageList();
    // The level list: the level states' names ordered without regard to
    // case, a name equal to an earlier one but for case left out.
    void refreshLevelList();
    // Each press of "New Level" opens one more modal "New Level" dialog: a
    // level template of the project to choose, and the new level's name.
    void showNewLevelDialog();
    // The dialog confirmed by its button or Return in its name box (the
    // control's user data is the name box): the first "New Level" dialog
    // closes, the template's files are copied into the active package under
    // the name, the package is saved, the level states rescanned and the new
    // level loads at the end of the frame. An empty, non-plain or taken name
    // is an Error notice "cannot create level <name>" and nothing else.
    void onNewLevel(Widgets::Controls::Base* control);
    // "SteamPublished": the upload went through; "Publish" comes back.
    void onSteamUploadComplete(void* publisher);

    // The editor's screen, built once by init: toolbars, detail bar, windows
    // and pop-ups.
    void createWidgets();
    // Toolbar buttons by their control names: the mode buttons switch the
    // mode, "Quit" leaves the editor; anything else does nothing. After
    // every press or toggle the layer list refreshes.
    void onToolbarButtonPressed(const Widgets::String& name);
    // Toggle buttons: the layer presets, the Debug window and the panel
    // buttons, which open their own pop-up and close every other.
    void onToolbarButtonToggled(const Widgets::String& name, bool checked);
    // A pop-up was hidden; nothing follows from it.
    void toggleMenuItem(const Widgets::String&) {}
    // The layer list of the Layers pop-up follows every toolbar action: it
    // hands in how it refreshes (an empty function for none).
    void setLayerListRefresh(std::function<void()> refresh) { m_layerListRefresh = std::move(refresh); }

    // The panel a mode shows in the detail bar (null for none); the panels
    // come with their modes.
    void setModePanel(Mode::Tag mode, Widgets::Controllers::DetailbarController* panel);
    Widgets::Controllers::DetailbarController* modePanel(Mode::Tag mode) const;

    // The screen's parts; null before init.
    Widgets::Controls::Base* mainToolbar() const { return m_mainToolbar; }
    Widgets::Controls::Base* modeToolbar() const { return m_modeToolbar; }
    Widgets::Controls::Base* detailBar() const { return m_detailBar; }
    Widgets::Controls::Base* inspectorWindow() const { return m_inspectorWindow; }
    Widgets::Controls::Base* animationsWindow() const { return m_animationsWindow; }
    Widgets::Controls::Base* finderBox() const { return m_finderBox; }
    Widgets::Controls::Label* statsLabel() const { return m_statsLabel; }
    // "Select", "Path", "Joint", "Forced", "Animation", "Color Tool".
    const std::vector<Widgets::Controls::MenuItem*>& modeButtons() const { return m_modeButtons; }
    // The pop-up of a panel button ("Settings", "Levels", ...), or null.
    Widgets::Controls::Base* popUp(const Widgets::String& name) const;
    Widgets::Controllers::NotificationController* notifications() const { return m_notifications.get(); }
    Widgets::ToolbarHandler& toolbarHandler() { return m_toolbarHandler; }
    Widgets::Controls::ListBox* levelList() const { return m_levelList; }
    Widgets::Controls::ListBox* packageList() const { return m_packageList; }
    // The toolbar's "Packages" button: shown once the player has a package
    // of their own to switch to.
    Widgets::Controls::MenuItem* packagesButton() const { return m_packagesButton; }
    // The Levels pop-up's "New Level" toggle and "Publish" button (null
    // without the store).
    Widgets::Controls::MenuItem* newLevelButton() const { return m_newLevel; }
    Widgets::Controls::MenuItem* publishButton() const { return m_publish; }
    // The Inspector window's tree and the Settings pop-up's, which shows the
    // configuration; null before init.
    Widgets::Controls::PropertyInspectorTree* inspector() const { return m_inspector; }
    Widgets::Controls::PropertyInspectorTree* settingsInspector() const { return m_settingsInspector; }
    // The Templates, Node and Layers pop-ups' contents; null before init.
    Widgets::Controls::TemplateList* templateList() const { return m_templateList; }
    Widgets::Controllers::NodeBrowserController* nodeBrowser() const { return m_nodeBrowser.get(); }
    Widgets::Controllers::LayerListBoxController* layerList() const { return m_layerList.get(); }
    // The finder box's results and the Inspector's stacked objects; null
    // before init.
    Widgets::Controllers::PropertyFinderListBoxController* finder() const { return m_finder.get(); }
    Widgets::Controllers::UniversalStackBoxController* stackBox() const { return m_stack.get(); }
    // Shows a template, a material in the inspector.
    void onSelectTemplate(const Widgets::String& name);
    void onSelectMaterial(const Widgets::String& name);

    // A level picked in the Levels pop-up loads at the end of the frame,
    // outside the GUI's event; the editor stays on across the load.
    void onLoadLevel(Widgets::Controls::Base* list);
    // A package picked in the Packages pop-up becomes active and loads its
    // start level.
    void onLoadPackage(Widgets::Controls::Base* list);

private:
    // The Stats label as wide as its text (at least its first 160 pixels).
    void fitStatsLabel();
    // The notification window hears "unloadLevel" and "error".
    void connectNotifications(bool on);
    // The GUI root hears "SteamPublished".
    void connectWorkshop(bool on);
    // Starts the active package's upload; "Publish" waits hidden for the answer.
    void publish();
    // A mode button: an icon of the skin, pressed by its accelerator too.
    Widgets::Controls::MenuItem* addImageToolButton(Widgets::Controls::Toolbar* toolbar,
                                                    const Widgets::String& accelerator, const Widgets::String& name,
                                                    int icon);
    // A text button; a toggle reports each press as a check change.
    Widgets::Controls::MenuItem* addToolButton(Widgets::Controls::Toolbar* toolbar, const Widgets::String& name,
                                               const Widgets::String& label, const Widgets::String& accelerator,
                                               const Widgets::String& icon, bool toggle, int width);
    // A hidden pop-up below its panel button, kept by its title.
    Widgets::Controls::PopUpWindow* addPopUp(Widgets::Controls::Base* button, const Widgets::String& title);
    void toolbarButtonPressed(const Widgets::String& name);
    void toolbarButtonToggled(const Widgets::String& name, bool checked);
    void fillLevelsPopUp(Widgets::Controls::Base* popUp);
    void fillLayersPopUp(Widgets::Controls::Base* popUp);
    // Deletes the toolkit's objects in the order shutdown gives.
    void release();

    std::unique_ptr<Widgets::Renderer::Korrin> m_renderer;
    std::unique_ptr<Widgets::Skin::KorredSkin> m_skin;
    Widgets::Controls::Canvas* m_canvas = nullptr; // deleted by its Release
    std::unique_ptr<Widgets::Input::KorrinInput> m_input;
    std::unique_ptr<Widgets::Controllers::NotificationController> m_notifications;
    std::unique_ptr<Widgets::Controllers::ForceGridEditorController> m_forceGridPanel;
    std::unique_ptr<Widgets::Controllers::JointEditorController> m_jointPanel;
    std::unique_ptr<Widgets::Controllers::DetailbarController> m_selectPanel;
    std::unique_ptr<Widgets::Controllers::DetailbarController> m_colourPanel;
    Widgets::ToolbarHandler m_toolbarHandler;
    Widgets::LevelPanelHandler m_levelPanelHandler;
    Widgets::PackagesPanelHandler m_packagesPanelHandler;
    Widgets::Controls::ListBox* m_levelList = nullptr;
    Widgets::Controls::ListBox* m_packageList = nullptr;
    Widgets::Controls::MenuItem* m_packagesButton = nullptr;
    Widgets::Controls::MenuItem* m_newLevel = nullptr;
    Widgets::Controls::MenuItem* m_publish = nullptr;

    // The panel buttons' pop-ups, in the order a panel button walks them.
    static constexpr std::array<const char*, 6> PopUpNames{"Packages", "Levels", "Node", "Settings", "Templates", "Layers"};
    std::array<Widgets::Controls::Base*, PopUpNames.size()> m_popUps{};
    Widgets::Controls::Base* m_mainToolbar = nullptr;
    Widgets::Controls::Base* m_modeToolbar = nullptr;
    Widgets::Controls::Base* m_detailBar = nullptr;
    Widgets::Controls::Base* m_inspectorWindow = nullptr;
    Widgets::Controls::Base* m_animationsWindow = nullptr;
    Widgets::Controls::Base* m_finderBox = nullptr;
    Widgets::Controls::Label* m_statsLabel = nullptr;
    Widgets::Controls::PropertyInspectorTree* m_inspector = nullptr;
    Widgets::Controls::PropertyInspectorTree* m_settingsInspector = nullptr;
    Widgets::Controls::TemplateList* m_templateList = nullptr;
    std::unique_ptr<Widgets::Controllers::NodeBrowserController> m_nodeBrowser;
    std::unique_ptr<Widgets::Controllers::LayerListBoxController> m_layerList;
    std::unique_ptr<Widgets::Controllers::PropertyFinderListBoxController> m_finder;
    std::unique_ptr<Widgets::Controllers::UniversalStackBoxController> m_stack;
    std::vector<Widgets::Controls::MenuItem*> m_modeButtons;
    std::function<void()> m_layerListRefresh;
    std::array<Widgets::Controllers::DetailbarController*, 8> m_modePanels{};
    GraphicalEditor* m_graphicalEditor = nullptr;
    KorredEditorBase* m_colorEditor = nullptr;
    PathEditor* m_pathEditor = nullptr;
    std::unique_ptr<Widgets::Controllers::PathEditorController> m_pathPanel;
    std::string m_statsText;
    unsigned m_frameCounter = 0;
    bool m_layersUnlocked = false;
    int m_newPackageNameRequests = 0;
};

} // namespace KRN
