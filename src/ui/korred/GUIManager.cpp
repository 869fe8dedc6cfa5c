#include "ui/korred/GUIManager.h"

#include "Korrin/Korrin.h"
#include "componentsystem/Component.h"
#include "core/EventManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <cstdio>

namespace KRN {

void GUIManager::init() {}

void GUIManager::update() {}

void GUIManager::shutdown() { setActive(false); }

void GUIManager::notify(WarnLevel::Levels level, const char* text) { notify(level, text, static_cast<Node*>(nullptr)); }

void GUIManager::notify(WarnLevel::Levels level, const char* text, Node* node)
{
    m_notifications.push_back({level, text ? text : "", node});
}

void GUIManager::notify(WarnLevel::Levels level, const char* text, Component* component)
{
    notifyComponent(level, text, component ? component->className().c_str() : "", component ? component->owner() : nullptr);
}

void GUIManager::notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner)
{
    char buffer[128] = {};
    std::snprintf(buffer, sizeof buffer, "%s: %s", className ? className : "", text ? text : "");
    notify(level, buffer, owner);
}

void GUIManager::setActive(bool on)
{
    m_active = on;
    if (Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize("onEditorToggled")))
        event->emit(&m_active);
}

void GUIManager::setEditorMode(Mode::Tag mode)
{
    if (mode == Mode::None || mode == m_mode)
        return;
    m_mode = mode;
}

void GUIManager::storeCameraPosition()
{
    if (const Camera2D* camera = the<RenderManager>()->directorsCam()) {
        m_storedCameraPosition = camera->position();
        m_storedCameraZoom = camera->zoom();
    }
}

void GUIManager::restoreCameraPosition()
{
    if (Camera2D* camera = the<RenderManager>()->directorsCam()) {
        camera->setPosition(m_storedCameraPosition);
        camera->setTargetPosition(m_storedCameraPosition, true);
        camera->setZoom(m_storedCameraZoom, true);
    }
}

bool GUIManager::box2dEditModeActive() const { return m_active && Singleton<Korrin>::instance()->paused(); }

} // namespace KRN
