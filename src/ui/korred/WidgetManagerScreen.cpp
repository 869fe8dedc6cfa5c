// The editor's screen: what its toolbar buttons do, and which controls show
// the current mode.
#include "ui/korred/WidgetManager.h"

#include "core/ConfigurationManager.h"
#include "graphics/Layer.h"
#include "platform/RenderContext.h"
#include "ui/korred/DetailbarController.h"
#include "ui/korred/NotificationController.h"
#include "ui/korred/GUIManager.h"
#include "widgets/Controls/MenuItem.h"

#include <cstring>

namespace KRN {

namespace {

struct ModeButton {
    const char* name;
    Mode::Tag mode;
};

// The mode buttons in their toolbar order.
constexpr ModeButton ModeButtons[] = {
    {"Select", Mode::Select}, {"Path", Mode::Path},           {"Joint", Mode::Joint},
    {"Forced", Mode::Forced}, {"Animation", Mode::Animation}, {"Color Tool", Mode::ColorTool},
};

// The layers a preset shows alone when checked (all layers when unchecked).
struct LayerRange {
    const char* name;
    uint32_t from, to;
};

constexpr LayerRange ShowPresets[] = {
    {"HideAll", 54, 54}, {"Parallax", 1, 10}, {"Back", 11, 20}, {"Main", 11, 33},
};

} // namespace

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
        for (uint32_t layer = 1; layer <= 38; ++layer)
            Layer::locked[layer] = checked;
    } else if (name == "UI") {
        const uint32_t from = checked ? 43 : 0;
        const uint32_t to = checked ? 51 : 42;
        Layer::showOnlyLayers(from, to, true);
        Layer::unlockOnlyLayers(from, to);
        CameraController& camera = the<GUIManager>()->cameraController();
        camera.setPosition(V2f(0.0f, 0.0f));
        camera.setViewWidth(float(the<RenderContext>()->windowSize().x));
    } else if (name == "Design") {
        Layer::showOnlyLayers(46, 48, checked);
        Layer::unlockOnlyLayers(46, 48);
        ConfigurationManager* config = the<ConfigurationManager>();
        // Without a design resolution the view stays where it is.
        if (const ConfigurationManager::Entry* entry = config->getEntry("designResolution", "rendering")) {
            const V2f design = config->getValue<V2f>(entry);
            CameraController& camera = the<GUIManager>()->cameraController();
            camera.setPosition(design * 0.5f);
            camera.setViewWidth(design.x);
        }
    } else if (name == "ParallaxAll") {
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
            if (!popUp->Hidden())
                popUp->SetHidden(true);
            else if (name == PopUpNames[i])
                popUp->SetHidden(false);
        }
    }
}

Widgets::Controls::Base* WidgetManager::popUp(const Widgets::String& name) const
{
    for (size_t i = 0; i < PopUpNames.size(); ++i)
        if (name == PopUpNames[i])
            return m_popUps[i];
    return nullptr;
}

void WidgetManager::setModePanel(Mode::Tag mode, Widgets::Controllers::DetailbarController* panel)
{
    if (mode < m_modePanels.size())
        m_modePanels[mode] = panel;
}

Widgets::Controllers::DetailbarController* WidgetManager::modePanel(Mode::Tag mode) const
{
    return mode < m_modePanels.size() ? m_modePanels[mode] : nullptr;
}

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
    if (!known)
        mode = Mode::Select;
    for (size_t i = 0; i < m_modeButtons.size() && i < std::size(ModeButtons); ++i)
        if (ModeButtons[i].mode == mode)
            m_modeButtons[i]->SetCheck(true);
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
