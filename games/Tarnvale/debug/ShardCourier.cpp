/*
 * Counts game time and, once per interval, looks for one object that fits the node's container and
 * announces it through the node's "onEnter" event. Storing the object is left to whatever handles
 * that event.
 */
#include "Tarnvale/debug/ShardCourier.h"

#include "Korrin/Korrin.h"
#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <vector>

namespace KorrinGames {

using namespace KRN;

void ShardCourier::declareProperties(ComponentProperties<ShardCourier>& p)
{
    p.field("interval", &ShardCourier::interval, &Def::interval, "min=0.1 ");
}

void ShardCourier::update(UpdateStage::Enum)
{
    m_waited += float(Singleton<Korrin>::instance()->dt());
    if (m_waited < interval)
        return;
    // The wait restarts from zero whether or not anything is delivered, and time beyond the
    // interval is not carried over.
    m_waited = 0.0f;
    deliver();
}

Node* ShardCourier::deliver()
{
    auto* container = owner()->getComponent<UniqueObjectContainer>();
    if (!container || container->full())
        return nullptr;
    std::vector<Component*> objects;
    ComponentManager::getComponents(objects, UniqueObject::_info.type);
    for (Component* c : objects) {
        auto* object = static_cast<UniqueObject*>(c);
        Node* node = object->owner();
        // Skips the courier's own node, inactive nodes, other templates and objects already
        // stored; the first one left is sent, at most one per call.
        if (node == owner() || !node->active() || object->templateName() != container->templateName() ||
            container->isStored(object))
            continue;
        Singleton<EventManager>::instance()->getEvent(owner(), "onEnter")->emit(node);
        return node;
    }
    return nullptr;
}

KRN_REGISTER_COMPONENT(ShardCourier)

} // namespace KorrinGames
