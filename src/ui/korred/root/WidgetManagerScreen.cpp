// The editor's screen: what its toolbar buttons do, and which controls show
// the current mode.
#include "ui/korred/root/WidgetManager.h"

#include "core/ConfigurationManager.h"
#include "core/Layer.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/browsers/LayerListBoxController.h"
#include "ui/korred/browsers/NodeBrowserController.h"
#include "ui/korred/browsers/PropertyFinderListBoxController.h"
#include "ui/korred/browsers/TemplateList.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "ui/korred/modes/DetailbarController.h"
#include "ui/korred/modes/wind/ForceGridEditorController.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/NotificationController.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "networking/SteamClient.h"
#include "widgets/Controls/FinderTextBox.h"
#include "widgets/Controls/Table.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Toolbar.h"
#include "widgets/Controls/WindowControl.h"

#include <cstring>

namespace KRN {

namespace {

// One mode button. The name serves as control name, tooltip and the key that toolbarButtonPressed
// turns back into a mode, so it has to be unique among the buttons.
struct ModeButton {
    const char* name;
    Mode::Tag mode;
    const char* accelerator;
    // Passed on to the image button as it is; it does not follow the row order, as Color Tool is
    // the sixth row with icon 2.
    int icon;
};

// The mode buttons in their toolbar order; the accelerators follow the
// buttons, not the mode numbers.
constexpr ModeButton ModeButtons[] = {
    {"Select", Mode::Select, "Ctrl + 1", 0},        {"Path", Mode::Path, "Ctrl + 2", 1},
    {"Joint", Mode::Joint, "Ctrl + 3", 3},          {"Forced", Mode::Forced, "Ctrl + 4", 5},
    {"Animation", Mode::Animation, "Ctrl + 5", 6},  {"Color Tool", Mode::ColorTool, "Ctrl + 6", 2},
};

// One panel button. The name is its label, its key in toolbarButtonToggled and the title of its
// pop-up; an empty accelerator registers no shortcut.
struct PanelButton {
    const char* name;
    const char* accelerator;
};

// The main toolbar's panel buttons, docked right one after another.
constexpr PanelButton PanelButtons[] = {
    {"Debug", "Ctrl + Shift + d"}, {"Settings", "Ctrl + Shift + ;"}, {"Levels", "Ctrl + Shift + l"},
    {"Packages", ""},              {"Layers", "Ctrl + Shift + y"},   {"Templates", "Ctrl + Shift + t"},
    {"Node", ""},
};

// The layers a preset shows alone when checked (all layers when unchecked).
struct LayerRange {
    const char* name;
    uint32_t from, to;
};

// Both ends go to Layer::showOnlyLayers, and ranges may overlap: Back (11 to 20) lies within Main
// (11 to 33). Names are compared whole, so "ParallaxAll" does not match the Parallax preset.
constexpr LayerRange ShowPresets[] = {
    {"HideAll", 54, 54}, {"Parallax", 1, 10}, {"Back", 11, 20}, {"Main", 11, 33},
};

} // namespace

// Builds one mode button and appends it to m_modeButtons. refreshMode pairs that vector with
// ModeButtons by index, so the calls must come in table order, one for each row.
Widgets::Controls::MenuItem* WidgetManager::addImageToolButton(Widgets::Controls::Toolbar* toolbar,
                                                               const Widgets::String& accelerator,
                                                               const Widgets::String& name, int icon)
{
    using namespace Widgets;
    auto* button = new Controls::ImageMenuItem(toolbar);
    button->icon = icon;
    button->SetName(name);
    button->SetToolTip(name);
    button->SetSize(16, 16);
    // The shortcut is bound to the button's own press handler, so key and click need no separate
    // handling here.
    button->AddAccelerator(accelerator, &Controls::Button::ReceiveEventPress, button);
    button->onPress.Add(&m_toolbarHandler, &ToolbarHandler::onToolPressed);
    button->Dock(Pos::Left | Pos::Top | Pos::KeepWidth);
    toolbar->AddMenuItem(button);
    m_modeButtons.push_back(button);
    return button;
}

// Adds a text button whose toggle flag picks the event it reports through. The flag must suit the
// function that knows the name: "Quit" is handled in toolbarButtonPressed, "NewLevel" in
// toolbarButtonToggled.
Widgets::Controls::MenuItem* WidgetManager::addToolButton(Widgets::Controls::Toolbar* toolbar,
                                                          const Widgets::String& name, const Widgets::String& label,
                                                          const Widgets::String& accelerator,
                                                          const Widgets::String& icon, bool toggle, int width)
{
    using namespace Widgets;
    Controls::MenuItem* item = toolbar->AddItem(label, icon);
    // Every press flips the check, so the change event hears each press.
    if (toggle)
        item->onCheckChanged.Add(&m_toolbarHandler, &ToolbarHandler::onToolToggled);
    else
        item->onPress.Add(&m_toolbarHandler, &ToolbarHandler::onToolPressed);
    // The toolbar functions compare this name and not the label, so a label such as "Plx" can
    // change freely while the name "Parallax" cannot.
    item->SetName(name);
    item->SetCheckable(false);
    item->SetAlignment(Pos::Center);
    item->SetWidth(width);
    // A button narrower than half the bar shares its row, docked right; one of half the width or
    // more gets a row of its own.
    if (width < toolbar->Width() / 2)
        item->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    else
        item->Dock(Pos::Top);
    if (!accelerator.empty())
        item->AddAccelerator(accelerator);
    return item;
}

// Builds the fixed controls on m_canvas, which must already be set. The main toolbar comes first
// because the mode buttons, finder, stats label and panel buttons are its children.
void WidgetManager::createWidgets()
{
    using namespace Widgets;
    auto* mainToolbar = new Controls::ToolbarStrip(m_canvas);
    mainToolbar->Dock(Pos::Top);
    mainToolbar->SetShouldDrawBackground(true);
    m_mainToolbar = mainToolbar;

    auto* modeToolbar = new Controls::ToolbarStrip(mainToolbar);
    modeToolbar->SetIsTogglebar(true);
    modeToolbar->Dock(Pos::Left);
    modeToolbar->SetShouldDrawBackground(false);
    m_modeToolbar = modeToolbar;
    // Leftover entries would shift the index pairing that refreshMode relies on.
    m_modeButtons.clear();
    for (const ModeButton& mode : ModeButtons)
        addImageToolButton(modeToolbar, mode.accelerator, mode.name, mode.icon);

    auto* detailBar = new Controls::ToolbarStrip(m_canvas);
    detailBar->SetWidth(m_canvas->Width());
    detailBar->Dock(Pos::Top);
    detailBar->SetShouldDrawBackground(true);
    m_detailBar = detailBar;

    auto* inspector = new Controls::WindowControl(m_canvas);
    inspector->SetPos(3, 35);
    inspector->SetTitle("Inspector");
    inspector->Dock(Pos::None);
    inspector->SetMinimumSize(Point(260, 260));
    // With the top at 35, a canvas 768 high gives a window 728 high that ends at 763, 5 short of
    // the bottom edge.
    inspector->SetSize(260, m_canvas->Height() - 40);
    // The user cannot close it; refreshMode shows or hides it according to the mode.
    inspector->SetClosable(false);
    m_inspectorWindow = inspector;
    m_inspector = new Controls::PropertyInspectorTree(inspector);
    m_inspector->SetPadding(Padding());
    m_inspector->SetMargin(Margin());
    m_inspector->Dock(Pos::Fill);
    m_inspector->SetKeyboardInputEnabled(false);

    // The stacked objects at the Inspector's top; the finder box between the
    // mode buttons and the right-docked controls, its results below it.
    m_stack = std::make_unique<Controllers::UniversalStackBoxController>(inspector);
    auto* finderBox = new Controls::FinderTextBox(mainToolbar);
    finderBox->SetText("Find");
    finderBox->SetSelectAllOnFocus(true);
    finderBox->AddAccelerator("Ctrl + f");
    finderBox->Dock(Pos::Fill);
    m_finderBox = finderBox;
    m_finder = std::make_unique<Controllers::PropertyFinderListBoxController>(finderBox);
    // The box's events keep a plain pointer to the controller, so m_finder must stay alive for as
    // long as the box can raise them.
    finderBox->onTextChanged.Add(m_finder.get(), &Controllers::PropertyFinderListBoxController::OnFilter);
    finderBox->onKeyboardFocus.Add(m_finder.get(), &Controllers::PropertyFinderListBoxController::OnShow);
    finderBox->resultList = m_finder->GetList();
    finderBox->resultPopUp = m_finder->GetPopUp();

    m_statsLabel = new Controls::Label(mainToolbar);
    m_statsLabel->SetName("Stats");
    m_statsLabel->SetWidth(160);
    m_statsLabel->SetAlignment(Pos::Right | Pos::CenterV);
    // The last glyph off the window's edge.
    m_statsLabel->SetTextPadding(Widgets::Margin(0, 0, 0, 4));
    m_statsLabel->Dock(Pos::Right);

    const int height = m_canvas->Height();
    for (const PanelButton& panel : PanelButtons) {
        Controls::MenuItem* button = addToolButton(mainToolbar, panel.name, panel.name, panel.accelerator, "", true, 70);
        // Overrides the docking addToolButton chose: with a width of 70, a bar that is 140 or
        // narrower at this moment would have docked the button at the top.
        button->Dock(Pos::Right);
        const String name = panel.name;
        // Debug has no pop-up; its toggle switches the notifications instead.
        if (name == "Debug")
            continue;
        if (name == "Packages") {
            m_packagesButton = button;
            // Stays hidden until refreshPackageList finds an editable package.
            button->SetHidden(true);
        }
        // The name is passed as the title, by which addPopUp finds the slot in m_popUps.
        Controls::PopUpWindow* popUp = addPopUp(button, name);
        if (name == "Settings") {
            popUp->SetSize(250, 400);
            m_settingsInspector = new Controls::PropertyInspectorTree(popUp);
            m_settingsInspector->Dock(Pos::Fill);
        } else if (name == "Levels") {
            popUp->SetSize(220, height - 20);
            fillLevelsPopUp(popUp);
        } else if (name == "Packages") {
            popUp->SetSize(220, height - 20);
            m_packageList = new Controls::ListBox(popUp);
            m_packageList->Dock(Pos::Fill);
            m_packageList->onRowSelected.Add(&m_packagesPanelHandler, &PackagesPanelHandler::onSelected);
        } else if (name == "Layers") {
            popUp->SetSize(220, height - 20);
            fillLayersPopUp(popUp);
        } else if (name == "Templates" || name == "Node") {
            popUp->SetSize(name == "Node" ? 240 : 220, height / 2);
            if (name == "Templates") {
                m_templateList = new Controls::TemplateList(popUp);
                m_templateList->Dock(Pos::Fill);
            } else {
                m_nodeBrowser = std::make_unique<Controllers::NodeBrowserController>(popUp);
            }
        }
    }

    auto* animations = new Controls::WindowControl(m_canvas);
    animations->SetName("Animations");
    // On a canvas 1024 wide the window is 744 wide and runs from 270 to 1014: right of the
    // Inspector, which ends at 263, and 10 short of the edge. Its bottom also stays 10 above the
    // canvas's.
    animations->SetSize(m_canvas->Width() - 280, 260);
    animations->SetPos(270, height - 270);
    animations->SetClosable(false);
    // Only refreshMode shows it, in the animation mode.
    animations->SetHidden(true);
    m_animationsWindow = animations;
}

// Creates a hidden pop-up tied to its button and files it under its title. A title that is not in
// PopUpNames still yields a window, but the panel buttons and popUp() will not find it.
Widgets::Controls::PopUpWindow* WidgetManager::addPopUp(Widgets::Controls::Base* button, const Widgets::String& title)
{
    using namespace Widgets;
    auto* popUp = new Controls::PopUpWindow(m_canvas);
    popUp->SetTarget(button, Pos::Top);
    popUp->SetTitle(title);
    popUp->Dock(Pos::None);
    popUp->SetHidden(true);
    popUp->onHidden.Add(&m_toolbarHandler, &ToolbarHandler::onWindowClosed);
    // The slot has the index of the name in PopUpNames; toolbarButtonToggled and popUp() look it
    // up the same way.
    for (size_t i = 0; i < PopUpNames.size(); ++i)
        if (title == PopUpNames[i])
            m_popUps[i] = popUp;
    return popUp;
}

namespace {

// Each strip docks at the top, so successive calls stack rows and leave the rest of the pop-up to
// a list.
Widgets::Controls::ToolbarStrip* stripIn(Widgets::Controls::Base* parent)
{
    auto* strip = new Widgets::Controls::ToolbarStrip(parent);
    strip->Dock(Widgets::Pos::Top);
    return strip;
}

} // namespace

// Rows of buttons above the level list. Each single-button row gets its own strip.
void WidgetManager::fillLevelsPopUp(Widgets::Controls::Base* popUp)
{
    using namespace Widgets;
    Controls::ToolbarStrip* exitAndSave = stripIn(popUp);
    // Just under half, so that addToolButton docks the pair side by side: a strip 200 wide gives
    // 95, below the limit of 100. The rows below use 3 * half, here 285, and dock at the top.
    const int half = exitAndSave->Width() / 2 - 5;
    addToolButton(exitAndSave, "Quit", "Exit editor", "", "", false, half);
    addToolButton(exitAndSave, "Save", "Save", "", "", false, half);
    exitAndSave->SizeToChildren();
    m_newLevel = addToolButton(stripIn(popUp), "NewLevel", "New Level", "", "", true, 3 * half);
    // Without the store there is nothing to browse or publish to.
    if (the<SteamClient>()->initialised()) {
        addToolButton(stripIn(popUp), "Browse", "Browse Steam Workshop", "", "", false, 3 * half);
        // m_publish is assigned only when the store is up, so its users test it for null first.
        m_publish = addToolButton(stripIn(popUp), "Publish", "Publish", "", "", false, 3 * half);
    }
    m_levelList = new Controls::ListBox(popUp);
    m_levelList->Dock(Pos::Fill);
    m_levelList->onRowSelected.Add(&m_levelPanelHandler, &LevelPanelHandler::onSelected);
}

// Two rows of layer buttons above the layer list. All are toggles, since their effect depends on
// the checked state.
void WidgetManager::fillLayersPopUp(Widgets::Controls::Base* popUp)
{
    using namespace Widgets;
    Controls::ToolbarStrip* presets = stripIn(popUp);
    // A strip 210 wide gives 67 for each of the three buttons here and 42 for each of the five in
    // the next row, all under half and so docked right.
    const int third = presets->Width() / 3 - 3;
    addToolButton(presets, "HideAll", "Hide All", "Ctrl + Shift + h", "", true, third);
    addToolButton(presets, "LockAll", "Lock All", "Ctrl + Shift + o", "", true, third);
    addToolButton(presets, "ParallaxAll", "Parallax", "", "", true, third);
    Controls::ToolbarStrip* ranges = stripIn(popUp);
    const int fifth = ranges->Width() / 5;
    addToolButton(ranges, "Parallax", "Plx", "", "", true, fifth);
    addToolButton(ranges, "Back", "Bck", "", "", true, fifth);
    addToolButton(ranges, "Main", "Mn", "", "", true, fifth);
    addToolButton(ranges, "UI", "UI", "Ctrl + Shift + u", "", true, fifth);
    addToolButton(ranges, "Design", "Dsn", "", "", true, fifth);
    m_layerList = std::make_unique<Controllers::LayerListBoxController>(popUp);
    Controllers::LayerListBoxController* list = m_layerList.get();
    // The lambda holds a plain pointer to the controller, so the refresh has to be replaced or
    // cleared before m_layerList releases it.
    setLayerListRefresh([list] { list->Refresh(); });
}

// The work sits in a separate function so that its early returns cannot skip the list refresh.
void WidgetManager::onToolbarButtonPressed(const Widgets::String& name)
{
    toolbarButtonPressed(name);
    if (m_layerListRefresh)
        m_layerListRefresh();
}

// Refreshes after the toggle has run, because many of the toggles change which layers are shown or
// locked.
void WidgetManager::onToolbarButtonToggled(const Widgets::String& name, bool checked)
{
    toolbarButtonToggled(name, checked);
    if (m_layerListRefresh)
        m_layerListRefresh();
}

// Mode names are tried first, then the single commands; an unknown name does nothing.
void WidgetManager::toolbarButtonPressed(const Widgets::String& name)
{
    for (const ModeButton& button : ModeButtons)
        if (name == button.name) {
            the<GUIManager>()->setEditorMode(button.mode);
            return;
        }
    if (name == "Quit")
        the<GUIManager>()->setActive(false);
    else if (name == "Save")
        the<GameStateManager>()->saveCurrentLevel();
    else if (name == "Publish")
        publish();
    else if (name == "Browse")
        the<SteamClient>()->openWorkshopBrowser();
}

// Tries the layer presets, then the named toggles; whatever is left is taken for a panel button.
void WidgetManager::toolbarButtonToggled(const Widgets::String& name, bool checked)
{
    for (const LayerRange& preset : ShowPresets)
        if (name == preset.name) {
            Layer::showOnlyLayers(preset.from, preset.to, checked);
            return;
        }
    // Opens the dialog on every toggle, whichever way the check went.
    if (name == "NewLevel") {
        showNewLevelDialog();
    } else if (name == "Debug") {
        if (m_notifications)
            m_notifications->toggle();
    } else if (name == "LockAll") {
        // Layer 0 and the layers above 38 keep their lock state.
        for (uint32_t layer = 1; layer <= 38; ++layer)
            Layer::locked[layer] = checked;
    } else if (name == "UI") {
        // Switches between two exclusive ranges: 43 to 51 when checked, 0 to 42 when not. The flag
        // passed to showOnlyLayers is therefore true both ways, unlike in the presets.
        const uint32_t from = checked ? 43 : 0;
        const uint32_t to = checked ? 51 : 42;
        Layer::showOnlyLayers(from, to, true);
        Layer::unlockOnlyLayers(from, to);
        CameraController& camera = the<GUIManager>()->cameraController();
        camera.setPosition(V2f(0.0f, 0.0f));
        // In either direction the view returns to the origin and takes the window's width, so a
        // window 1280 wide gives a view width of 1280.
        camera.setViewWidth(float(the<RenderContext>()->windowSize().x));
    } else if (name == "Design") {
        Layer::showOnlyLayers(46, 48, checked);
        // Unlike the visibility, the unlocking and the camera move below happen on unchecking too.
        Layer::unlockOnlyLayers(46, 48);
        ConfigurationManager* config = the<ConfigurationManager>();
        // Without a design resolution the view stays where it is.
        if (const ConfigurationManager::Entry* entry = config->getEntry("designResolution", "rendering")) {
            const V2f design = config->getValue<V2f>(entry);
            CameraController& camera = the<GUIManager>()->cameraController();
            // A design resolution of 1920 by 1080 puts the camera at 960, 540 with a view width of
            // 1920.
            camera.setPosition(design * 0.5f);
            camera.setViewWidth(design.x);
        }
    } else if (name == "ParallaxAll") {
        // The check works inverted: checked clears the parallax factors, unchecked sets them
        // again.
        if (checked)
            Layer::clearParallaxFactors();
        else
            Layer::setParallaxFactors();
    } else {
        // The panel buttons switch: their own pop-up opens, any other
        // closes, and a second press closes their own.
        for (size_t i = 0; i < PopUpNames.size(); ++i) {
            Widgets::Controls::Base* popUp = m_popUps[i];
            if (!popUp)
                continue;
            // Visibility decides here, not the checked argument. With Levels open, pressing Layers
            // hides Levels and shows Layers; pressing Layers again finds it visible and hides it.
            // A name without a pop-up just closes the open ones.
            if (!popUp->Hidden())
                popUp->SetHidden(true);
            else if (name == PopUpNames[i])
                popUp->SetHidden(false);
        }
    }
}

// Null for an unknown name, and also for a known one whose pop-up has not been created.
Widgets::Controls::Base* WidgetManager::popUp(const Widgets::String& name) const
{
    for (size_t i = 0; i < PopUpNames.size(); ++i)
        if (name == PopUpNames[i])
            return m_popUps[i];
    return nullptr;
}

// The table does not own the panels: whoever destroys one must first clear its entry, or
// refreshMode would call into a deleted object. Modes beyond the table are ignored.
void WidgetManager::setModePanel(Mode::Tag mode, Widgets::Controllers::DetailbarController* panel)
{
    if (mode < m_modePanels.size())
        m_modePanels[mode] = panel;
}

// Replaces the wind mode's panel; a null editor only removes it.
void WidgetManager::registerForceGridEditor(ForceGridEditor* editor)
{
    // Cleared before the reset, and only if the entry is this panel, so that another one
    // registered for the mode stays.
    if (modePanel(Mode::Forced) == m_forceGridPanel.get())
        setModePanel(Mode::Forced, nullptr);
    m_forceGridPanel.reset();
    if (!editor || !m_canvas)
        return;
    m_forceGridPanel = std::make_unique<Widgets::Controllers::ForceGridEditorController>(m_mainToolbar, editor);
    setModePanel(Mode::Forced, m_forceGridPanel.get());
}

// Null both for a mode beyond the table and for one without a panel.
Widgets::Controllers::DetailbarController* WidgetManager::modePanel(Mode::Tag mode) const
{
    return mode < m_modePanels.size() ? m_modePanels[mode] : nullptr;
}

// Hides every mode's controls first and then shows those of the current one, so it needs no
// knowledge of the previous mode and can be called repeatedly.
void WidgetManager::refreshMode()
{
    for (Widgets::Controllers::DetailbarController* panel : m_modePanels)
        if (panel)
            panel->hide();
    if (m_animationsWindow)
        m_animationsWindow->SetHidden(true);
    for (Widgets::Controls::MenuItem* button : m_modeButtons)
        button->SetCheck(false);

    Mode::Tag mode = the<GUIManager>()->mode();
    bool known = false;
    for (const ModeButton& button : ModeButtons)
        known = known || button.mode == mode;
    // Any other number shows the select mode's controls but no Inspector.
    const bool inspector = mode == Mode::Select || mode == Mode::Animation;
    // Must follow the inspector test above; replacing the mode earlier would bring up the
    // Inspector for unlisted numbers.
    if (!known)
        mode = Mode::Select;
    // The first bound covers a call before the buttons exist, the second keeps the index within
    // the table.
    for (size_t i = 0; i < m_modeButtons.size() && i < std::size(ModeButtons); ++i)
        if (ModeButtons[i].mode == mode)
            m_modeButtons[i]->SetCheck(true);
    // This mode is served by its window, so an entry for it in the panel table would not be shown.
    if (mode == Mode::Animation) {
        if (m_animationsWindow)
            m_animationsWindow->SetHidden(false);
    } else if (Widgets::Controllers::DetailbarController* panel = modePanel(mode)) {
        panel->show();
    }
    if (m_inspectorWindow)
        m_inspectorWindow->SetHidden(!inspector);
}

} // namespace KRN
