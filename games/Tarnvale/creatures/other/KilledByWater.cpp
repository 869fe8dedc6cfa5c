/*
 * Translates one node event into another: "waterEntered" becomes "damage" on the same node. Health
 * is only read here; lowering it is left to whoever receives the damage.
 */
#include "Tarnvale/creatures/other/KilledByWater.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/gameplay/Health.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(KilledByWater)

void KilledByWater::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_reportedHealth = false;
    } else if (stage == KRN::InitStage::Created) {
        KRN::EventHandle made;
        the<KRN::EventManager>()->rebind<KilledByWater, &KilledByWater::onWaterEntered>(
            this, owner(), &made, KRN::Symbolize("waterEntered"));
    }
}

void KilledByWater::onWaterEntered(void*)
{
    const auto* health = owner() ? static_cast<const Health*>(owner()->getComponentByType(Health::_info.type)) : nullptr;
    if (!health) {
        if (!m_reportedHealth)
            KRN::Notices::notify(KRN::WarnLevel::Warning, "has no Health on its node; water kills nothing", this);
        // Set after the first warning, so a creature that enters water repeatedly is reported
        // once; Allocated clears it.
        m_reportedHealth = true;
        return;
    }
    Damage damage = Damage::defaultDescriptor();
    // A health of 3.7 gives a damage of 3, and one of 0.5 gives 0.
    damage.amount = std::trunc(health->health());
    damage.kind = Damage::Suffocation;
    damage.angularImpulse = 1.0f;
    damage.recoverDuration = 1.3f;
    // The event carries a pointer to a local, so the damage is valid only during this call.
    the<KRN::EventManager>()->emitNodeEvent(owner(), "damage", &damage);
}

} // namespace KorrinGames
