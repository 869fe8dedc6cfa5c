/*
 * Looks up the Trigger on its own node once the scene is loaded and answers from it how many nodes
 * are inside.
 */
#include "Tarnvale/creatures/mammal/FoxHole.h"

#include "components/logic/Trigger.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FoxHole)

void FoxHole::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_trigger = nullptr;
    else if (stage == KRN::InitStage::SceneLoaded && owner())
        m_trigger = static_cast<KRN::Trigger*>(owner()->getComponentByType(KRN::Trigger::_info.type, false));
}

KRN::Trigger* FoxHole::trigger() const { return m_trigger.get(); }

int FoxHole::numberInside() const
{
    const KRN::Trigger* trigger = m_trigger.get();
    // The handle is checked on each call, so a trigger removed after loading also gives 0.
    return trigger ? int(trigger->numNodesInside()) : 0;
}

} // namespace KorrinGames
