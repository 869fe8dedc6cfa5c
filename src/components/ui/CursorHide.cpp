/*
 * Turns the component's active state into hide requests to the input manager. m_hiding remembers
 * whether the last request was to hide, so deInit withdraws one only if it still stands.
 */
#include "components/ui/CursorHide.h"

#include "core/Node.h"
#include "input/InputManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(CursorHide)

void CursorHide::request(bool hide)
{
    // Without an input manager the request is dropped, so deInit does not depend on one still
    // existing.
    if (Singleton<InputManager>::exists())
        Singleton<InputManager>::instance()->hideCursor(hide);
}

void CursorHide::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated)
        m_hiding = false;
    else if (stage == InitStage::SceneLoaded && owner() && !owner()->active())
        setActive(false);
}

void CursorHide::setActive(bool active)
{
    Component::setActive(active);
    m_hiding = active;
    request(active);
}

void CursorHide::deInit()
{
    // The input manager keeps the request past the level otherwise.
    if (m_hiding)
        request(false);
    m_hiding = false;
    Component::deInit();
}

} // namespace KRN
