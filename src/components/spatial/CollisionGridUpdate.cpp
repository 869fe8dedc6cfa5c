/*
 * Hands a moving node's bounds to the collision grids, so that they test again the cells it left
 * and the cells it now covers. m_applied holds the bounds of the last such pass; update compares
 * them with the present ones, and apply replaces them. The body's sleep and wakeup events switch
 * the per-tick comparison through enabled, while setActive and the apply callback reach the grids
 * without it.
 */
#include "components/spatial/CollisionGridUpdate.h"

#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/spatial/CollisionGrid.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(CollisionGridUpdate)

void CollisionGridUpdate::declareProperties(ComponentProperties<CollisionGridUpdate>& p)
{
    p.field("updateDistance", &CollisionGridUpdate::updateDistance, &Def::updateDistance);
    p.field("updateWhileMoving", &CollisionGridUpdate::updateWhileMoving, &Def::updateWhileMoving);
    p.field("updateOnWakeUp", &CollisionGridUpdate::updateOnWakeUp, &Def::updateOnWakeUp);
    p.field("enabled", &CollisionGridUpdate::enabled, &Def::enabled);
    p.callback("apply", &CollisionGridUpdate::apply).unsaved();
}

void CollisionGridUpdate::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Created)
        return;
    Node* node = owner();
    if (!node)
        return;
    m_applied = node->boundingBox();
    auto* body = static_cast<Box2dBody*>(node->getComponentByType(Box2dBody::_info.type, false, EmptySymbol, false,
                                                                  false));
    // Whatever value enabled had before is replaced here: false without a body, the body's awake
    // state otherwise.
    if (!body) {
        enabled = false;
        return;
    }
    enabled = body->awake();
    EventManager* events = Singleton<EventManager>::instance();
    Event* sleep = events->getEvent(node, "sleep");
    sleep->connectMethod<CollisionGridUpdate, &CollisionGridUpdate::onSleep>(this);
    events->addSubscriber(this, sleep);
    Event* wakeup = events->getEvent(node, "wakeup");
    wakeup->connectMethod<CollisionGridUpdate, &CollisionGridUpdate::onWakeup>(this);
    events->addSubscriber(this, wakeup);
}

void CollisionGridUpdate::setActive(bool on)
{
    Super::setActive(on);
    // The grids are built at SceneLoaded, so before that there are no cells to test again.
    if (initStage() >= InitStage::SceneLoaded)
        apply();
}

void CollisionGridUpdate::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::TickPostPhysics || !enabled || !updateWhileMoving || !owner())
        return;
    const AxisAlignedBox2<float>& now = owner()->boundingBox();
    // Strict and per edge, so growth in place counts too: with a distance of 10, an edge 10 units
    // off stays quiet and one 10.5 off triggers. Slow drift adds up, since m_applied stays put
    // between calls of apply.
    const auto moved = [this](float a, float b) { return std::fabs(a - b) > updateDistance; };
    if (moved(now.min.x, m_applied.min.x) || moved(now.min.y, m_applied.min.y) || moved(now.max.x, m_applied.max.x) ||
        moved(now.max.y, m_applied.max.y))
        apply();
}

void CollisionGridUpdate::apply()
{
    Node* node = owner();
    if (!node)
        return;
    const AxisAlignedBox2<float> now = node->boundingBox();
    // The old box frees cells the node has left, the new one marks those it entered.
    const std::vector<AxisAlignedBox2<float>> boxes{m_applied, now};
    std::vector<Component*> grids;
    ComponentManager::getComponents(grids, CollisionGrid::_info.type);
    for (Component* grid : grids)
        static_cast<CollisionGrid*>(grid)->checkAreas(boxes);
    m_applied = now;
}

void CollisionGridUpdate::onSleep(void*)
{
    // Applied before tracking stops, as the node may come to rest less than updateDistance from
    // m_applied.
    apply();
    enabled = false;
}

void CollisionGridUpdate::onWakeup(void*)
{
    enabled = true;
    if (updateOnWakeUp)
        apply();
}

} // namespace KRN
