#pragma once

#include "Tarnvale/environment/Water.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace KorrinGames {

// Whether a swimmer ignores touching that node: a water (exactly that
// class) or a grabber, the player, that holds or chases it.
inline bool isWaterOrGrabber(const KRN::Node* node)
{
    if (!node)
        return false;
    if (node->getComponentByType(Water::_info.type, false))
        return true;
    const u32 grabberType = KRN::ComponentManager::typeSafe("Grabber");
    return grabberType != KRN::ComponentManager::unregisteredType && node->getComponentByType(grabberType, true);
}

} // namespace KorrinGames
