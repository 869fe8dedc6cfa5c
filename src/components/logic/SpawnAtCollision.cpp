/*
 * Connects to the event of a CollisionEvent on the same node and spawns at the point that each
 * contact record carries. The source is chosen when the name is set, from Created on, and the
 * event is then resolved from the source's event name at that moment. m_done records that a
 * collision has been handled, and together with m_once it shuts out later ones.
 */
#include "components/logic/SpawnAtCollision.h"

#include "components/box2d/CollisionEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <string>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(SpawnAtCollision)

void SpawnAtCollision::declareProperties(ComponentProperties<SpawnAtCollision>& p)
{
    p.accessor<PropertyType::Name>("collisionEventComponent", &SpawnAtCollision::collisionEventComponent,
                                   &SpawnAtCollision::setCollisionEventComponent, &Def::collisionEventComponent);
    p.field("once", &SpawnAtCollision::m_once, &Def::once);
    p.field("done", &SpawnAtCollision::m_done, &Def::done);
}

void SpawnAtCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // The name from the definition could not be connected before this stage, so it is set again
    // here.
    if (stage == InitStage::Created)
        setCollisionEventComponent(m_collisionEventComponent);
}

void SpawnAtCollision::setCollisionEventComponent(Symbol name)
{
    m_collisionEventComponent = name;
    Node* node = owner();
    if (initStage() < InitStage::Created || !node)
        return;
    CollisionEvent* source = nullptr;
    // With an empty name the choice must be unambiguous: none or two on the node give a warning
    // with the number found, and nothing is connected.
    if (name.empty()) {
        std::vector<Component*> found;
        node->getComponents(&found, CollisionEvent::_info.type, true, false, true);
        if (found.size() == 1)
            source = static_cast<CollisionEvent*>(found[0]);
        else
            Notices::notify(WarnLevel::Warning,
                            ("needs exactly one CollisionEvent on its node, found " + std::to_string(found.size()))
                                .c_str(),
                            this);
    } else {
        source = static_cast<CollisionEvent*>(node->getComponentByType(CollisionEvent::_info.type, false, name));
        if (!source)
            Notices::notify(WarnLevel::Warning, (std::string("found no CollisionEvent named ") + name.c_str()).c_str(),
                            this);
    }
    if (!source)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* event = events->getEvent(node, source->event().c_str())) {
        event->connectMethod<SpawnAtCollision, &SpawnAtCollision::onCollisionEvent>(this);
        events->addSubscriber(this, event);
    }
}

void SpawnAtCollision::onCollisionEvent(void* payload)
{
    // m_done is a property too, so a spawner can start out already used up. It is set without
    // "once" as well, so turning "once" on after a collision blocks the next one.
    if (m_once && m_done)
        return;
    // Taken before the spawn, since the member may no longer be readable afterwards.
    const PoolHandle self = handle;
    // The contact record holds the spawn position, so without a payload nothing is spawned; the
    // event still counts as done.
    if (payload)
        spawn(static_cast<const CollisionEvent::Contact*>(payload)->point);
    // A listener may have released this component (its slot then poisoned): asked by handle.
    if (ComponentManager::resolveHandle(self) == this)
        m_done = true;
}

} // namespace KRN
