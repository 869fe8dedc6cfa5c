/*
 * Reads the cheat setting once at SceneLoaded and switches the node off if it is not set;
 * setActive then enforces that stored decision.
 */
#include "Tarnvale/debug/CheatsOnly.h"

#include "Tarnvale/debug/Cheats.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CheatsOnly)

void CheatsOnly::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_enabled = false;
        m_decided = false;
    } else if (stage == KRN::InitStage::SceneLoaded) {
        m_enabled = KRN::Cheats::configured();
        m_decided = true;
        if (!m_enabled && owner())
            owner()->setActive(false);
    }
}

void CheatsOnly::setActive(bool active)
{
    KRN::Component::setActive(active);
    // Switching the node off comes back here with false: no loop.
    if (active && m_decided && !m_enabled && owner())
        owner()->setActive(false);
}

} // namespace KorrinGames
