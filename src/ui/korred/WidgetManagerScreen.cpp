// The editor's screen: what its toolbar buttons do, and which controls show
// the current mode.
#include "ui/korred/WidgetManager.h"

#include "core/ConfigurationManager.h"
#include "graphics/Layer.h"
#include "platform/RenderContext.h"
#include "ui/korred/DetailbarController.h"
#include "ui/korred/NotificationController.h"
#include "ui/korred/GUIManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/Toolbar.h"

#include <cstring>

namespace KRN {

namespace {

// The name is the control's name and also the key that onToolbarButtonPressed looks up, so
// renaming an entry changes both at once. The icon numbers do not follow the table order: "Color
// Tool" stands last with icon 2.
struct ModeButton {
    const char* name;
    Mode::Tag mode;
    const char* accelerator;
    int icon;
};

// The mode buttons in their toolbar order; the accelerators follow the
// buttons, not the mode numbers.
constexpr ModeButton ModeButtons[] = {
    {"Select", Mode::Select, "Ctrl + 1", 0},        {"Path", Mode::Path, "Ctrl + 2", 1},
    {"Joint", Mode::Joint, "Ctrl + 3", 3},          {"Forced", Mode::Forced, "Ctrl + 4", 5},
    {"Animation", Mode::Animation, "Ctrl + 5", 6},  {"Color Tool", Mode::ColorTool, "Ctrl + 6", 2},
};

// The name serves as label, control name and the key matched in onToolbarButtonToggled. An empty
// accelerator makes addToolButton register no shortcut.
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

// The ranges may overlap: "Main" starts at 11 like "Back" but runs on to 33. These names are tried
// before the other toggles, so a toggle that shared one would never be reached.
constexpr LayerRange ShowPresets[] = {
    {"HideAll", 54, 54}, {"Parallax", 1, 10}, {"Back", 11, 20}, {"Main", 11, 33},
};

} // namespace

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
    button->AddAccelerator(accelerator, &Controls::Button::ReceiveEventPress, button);
    button->onPress.Add(&m_toolbarHandler, &ToolbarHandler::onToolPressed);
    button->Dock(Pos::Left | Pos::Top | Pos::KeepWidth);
    toolbar->AddMenuItem(button);
    // The position in this list matters: refreshMode pairs entry i with ModeButtons[i], so buttons
    // have to be added in table order.
    m_modeButtons.push_back(button);
    return button;
}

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
    item->SetName(name);
    item->SetCheckable(false);
    item->SetAlignment(Pos::Center);
    item->SetWidth(width);
    // The width decides the docking. An item 70 wide goes right on a toolbar of 200, as 70 is
    // below 100, but to the top on one of 140, where half is exactly 70.
    if (width < toolbar->Width() / 2)
        item->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    else
        item->Dock(Pos::Top);
    if (!accelerator.empty())
        item->AddAccelerator(accelerator);
    return item;
}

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
    // Entries left from an earlier call would shift the new buttons away from their ModeButtons
    // index.
    m_modeButtons.clear();
    for (const ModeButton& mode : ModeButtons)
        addImageToolButton(modeToolbar, mode.accelerator, mode.name, mode.icon);

    auto* detailBar = new Controls::ToolbarStrip(m_canvas);
    detailBar->SetWidth(m_canvas->Width());
    detailBar->Dock(Pos::Top);
    detailBar->SetShouldDrawBackground(true);
    m_detailBar = detailBar;

    m_statsLabel = new Controls::Label(mainToolbar);
    m_statsLabel->SetName("Stats");
    m_statsLabel->SetWidth(160);
    m_statsLabel->SetAlignment(Pos::Right | Pos::CenterV);
    m_statsLabel->Dock(Pos::Right);

    for (const PanelButton& panel : PanelButtons) {
        Controls::MenuItem* button = addToolButton(mainToolbar, panel.name, panel.name, panel.accelerator, "", true, 70);
        // Overrides the docking that addToolButton chose by width, so the panel buttons go right
        // even while the toolbar is too narrow for that test.
        button->Dock(Pos::Right);
        // Building a String makes this compare characters; == on two plain char pointers would
        // compare addresses.
        if (String(panel.name) == "Packages")
            button->SetHidden(true);
    }
}

// Hands the mode to GUIManager and touches no control itself; check marks and panels follow in
// refreshMode, which reads the mode back from there. A name that is neither a mode nor "Quit" does
// nothing.
void WidgetManager::onToolbarButtonPressed(const Widgets::String& name)
{
    for (const ModeButton& button : ModeButtons)
        if (name == button.name) {
            the<GUIManager>()->setEditorMode(button.mode);
            return;
        }
    if (name == "Quit")
        the<GUIManager>()->setActive(false);
}

// Dispatches on the control's name, first match wins: presets, then the named switches, then the
// pop-ups. Whatever is left over reaches the pop-up branch, so an unknown name still closes open
// pop-ups.
void WidgetManager::onToolbarButtonToggled(const Widgets::String& name, bool checked)
{
    for (const LayerRange& preset : ShowPresets)
        if (name == preset.name) {
            Layer::showOnlyLayers(preset.from, preset.to, checked);
            return;
        }
    if (name == "Debug") {
        toggleNotifications();
    } else if (name == "LockAll") {
        // Layer 0 and the layers above 38 keep the lock state they had.
        for (uint32_t layer = 1; layer <= 38; ++layer)
            Layer::locked[layer] = checked;
    } else if (name == "UI") {
        // The check picks the range instead of being passed on: 43 to 51 when checked, 0 to 42
        // when not. Both calls below use the same range, so the layers shown are also the ones
        // unlocked.
        const uint32_t from = checked ? 43 : 0;
        const uint32_t to = checked ? 51 : 42;
        Layer::showOnlyLayers(from, to, true);
        Layer::unlockOnlyLayers(from, to);
        CameraController& camera = the<GUIManager>()->cameraController();
        camera.setPosition(V2f(0.0f, 0.0f));
        // The view becomes as many units wide as the window's x size, so a window 1280 across
        // gives a width of 1280.
        camera.setViewWidth(float(the<RenderContext>()->windowSize().x));
    } else if (name == "Design") {
        Layer::showOnlyLayers(46, 48, checked);
        // Runs on both presses; the check affects only which layers are shown. The camera move
        // below also happens both times.
        Layer::unlockOnlyLayers(46, 48);
        ConfigurationManager* config = the<ConfigurationManager>();
        // Without a design resolution the view stays where it is.
        if (const ConfigurationManager::Entry* entry = config->getEntry("designResolution", "rendering")) {
            const V2f design = config->getValue<V2f>(entry);
            CameraController& camera = the<GUIManager>()->cameraController();
            // Centres the view on a design area that starts at the origin: 1920 x 1080 puts the
            // camera at (960, 540) with a view width of 1920.
            camera.setPosition(design * 0.5f);
            camera.setViewWidth(design.x);
        }
    } else if (name == "ParallaxAll") {
        // The sense is inverted: checked removes the parallax factors and unchecked puts them
        // back.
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
            // Goes by the pop-up's own state and ignores the check, so a pop-up hidden by other
            // means still opens on the next press. With "Levels" open, pressing "Settings" hides
            // the one and shows the other in the same loop. Pressing "Levels" again hides it, and
            // the else keeps it from being reopened at once.
            if (!popUp->Hidden())
                popUp->SetHidden(true);
            else if (name == PopUpNames[i])
                popUp->SetHidden(false);
        }
    }
}

Widgets::Controls::Base* WidgetManager::popUp(const Widgets::String& name) const
{
    // m_popUps runs parallel to PopUpNames. A null result means either an unknown name or a slot
    // that holds no pop-up yet.
    for (size_t i = 0; i < PopUpNames.size(); ++i)
        if (name == PopUpNames[i])
            return m_popUps[i];
    return nullptr;
}

void WidgetManager::setModePanel(Mode::Tag mode, Widgets::Controllers::DetailbarController* panel)
{
    // A mode beyond the array is dropped without notice. Passing null empties the slot, which
    // refreshMode then skips.
    if (mode < m_modePanels.size())
        m_modePanels[mode] = panel;
}

Widgets::Controllers::DetailbarController* WidgetManager::modePanel(Mode::Tag mode) const
{
    return mode < m_modePanels.size() ? m_modePanels[mode] : nullptr;
}

// Switches everything off first and then turns on what the current mode needs, so it does not have
// to know the previous mode and can be run again at any time.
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
    // Has to come after the inspector flag is taken. An unknown mode would otherwise already read
    // as Select there and open the Inspector.
    if (!known)
        mode = Mode::Select;
    // Both bounds are needed: the button list is empty until createWidgets has run, and it can
    // grow by any further call to addImageToolButton.
    for (size_t i = 0; i < m_modeButtons.size() && i < std::size(ModeButtons); ++i)
        if (ModeButtons[i].mode == mode)
            m_modeButtons[i]->SetCheck(true);
    // This mode has a window in place of a panel; a panel registered for it through setModePanel
    // stays hidden.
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
// TEMP until the notification window builds
void KRN::WidgetManager::toggleNotifications() {}
Widgets::Controllers::NotificationController::~NotificationController() = default;
