/*
 * Populates a home as soon as its node is created, then hands the home's name to the creatures,
 * which look the node up by that name themselves.
 */
#include "Tarnvale/creatures/other/Housing.h"

#include "Tarnvale/creatures/AlarmedByIntruder.h"
#include "Tarnvale/creatures/other/Dweller.h"
#include "components/flow/Spawner.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Housing)

void Housing::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Created)
        house();
}

void Housing::house()
{
    if (!owner())
        return;
    // Collected before anything spawns, so the walk over components() is finished when spawn runs.
    std::vector<KRN::Spawner*> spawners;
    for (KRN::Component* c : owner()->components())
        if (c && c->type() == KRN::Spawner::_info.type)
            spawners.push_back(static_cast<KRN::Spawner*>(c));
    const KRN::Symbol home = owner()->fullName();
    std::vector<KRN::PoolHandle> spawned; // shared: a later spawner's pool counts the earlier ones' nodes
    for (KRN::Spawner* spawner : spawners) {
        if (spawner->amount() == 0)
            continue;
        spawner->spawn(0, &spawned);
        // The list is shared, so earlier nodes are told again: with spawners of 2 and 3 the passes
        // cover 2 and then 5 nodes. Repeating the same name changes nothing.
        for (KRN::PoolHandle handle : spawned) {
            KRN::Node* node = KRN::NodeManager::getNode(handle);
            if (!node)
                continue;
            if (auto* alarm = static_cast<AlarmedByIntruder*>(
                    node->getComponentByType(AlarmedByIntruder::_info.type, false)))
                alarm->setTriggerNodeName(home);
            // This resolves the home at once, and the Dweller looks it up again at its own
            // SceneLoaded.
            if (auto* dweller = static_cast<Dweller*>(node->getComponentByType(Dweller::_info.type, false)))
                dweller->setHousingName(home);
        }
    }
}

} // namespace KorrinGames
