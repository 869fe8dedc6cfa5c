/*
 * Runs one check at SceneLoaded in two lookups, the second needing the first: the component type
 * by its name, then a component of that type on the node. If either fails, the component is
 * deactivated.
 */
#include "components/audio/DebugMusic.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KRN {

void DebugMusic::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    Component* capacitor = nullptr;
    const u32 type = ComponentManager::typeSafe(FindFixedSymbol("CapacitorBipole"));
    if (type != ComponentManager::unregisteredType)
        if (Node* music = NodeManager::getNode(FindSymbol("dynamicMusic")))
            capacitor = music->getComponentByType(type, true);
    if (!capacitor)
        setActive(false);
}

KRN_REGISTER_COMPONENT(DebugMusic)

} // namespace KRN
