/*
 * Passes a spawner's motion on to the object it has just spawned: init finds the body once the
 * node is created and subscribes to the root's event once the scene has loaded, and onEvent turns
 * the spawner's velocity at that moment into a single impulse.
 */
#include "components/box2d/Box2dPushAtSpawn.h"

#include "components/box2d/ControllerSupport.h"
#include "core/EventManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPushAtSpawn)

void Box2dPushAtSpawn::declareProperties(ComponentProperties<Box2dPushAtSpawn>& p)
{
    p.field("acceleration", &Box2dPushAtSpawn::m_acceleration, &Def::acceleration);
    p.field("massIndependent", &Box2dPushAtSpawn::m_massIndependent, &Def::massIndependent);
}

void Box2dPushAtSpawn::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
    } else if (stage == InitStage::SceneLoaded) {
        EventManager* events = the<EventManager>();
        if (Event* spawned = events->getEvent(owner()->root(), "spawned")) {
            spawned->connectMethod<Box2dPushAtSpawn, &Box2dPushAtSpawn::onEvent>(this);
            events->addSubscriber(this, spawned);
        }
    }
}

// With an acceleration of 0.5 and a spawner moving at (4, 0), the impulse is (2, 0). If either
// body lookup gives null, nothing is applied.
void Box2dPushAtSpawn::onEvent(void* spawnerNode)
{
    Box2dBody* body = Controllers::body(m_body);
    Box2dBody* spawner = Controllers::body(Controllers::bodyOf(static_cast<Node*>(spawnerNode)));
    if (body && spawner)
        body->applyImpulseAtCenter(spawner->velocity() * m_acceleration, m_massIndependent);
}

} // namespace KRN
