#include "components/logic/Activator.h"

#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/gameManagement/UniqueObjectManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Activator)

void Activator::setTargets(const std::vector<Component*>& targets)
{
    m_targets.clear();
    for (Component* c : targets)
        if (c)
            m_targets.push_back(c->handle);
}

void Activator::setAllActive(bool active)
{
    Node* node = owner();
    if (m_targets.empty()) {
        if (!node)
            return;
        if (active) {
            auto* unique = static_cast<UniqueObject*>(node->getComponentByType(UniqueObject::_info.type));
            if (unique && !the<UniqueObjectManager>()->isObjectInLevel(unique))
                return;
        }
        node->setActive(active);
        return;
    }
    // A target freed or taken off its node meanwhile is skipped: switching a
    // freed one would mark its released slot as alive again.
    for (PoolHandle h : m_targets) {
        Component* c = resolveComponent<Component>(h);
        if (c && c != this && c->owner())
            c->setActive(active);
    }
}

} // namespace KRN
