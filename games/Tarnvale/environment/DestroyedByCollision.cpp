/*
 * Measures each post-solve contact of the node against a threshold and, at the first one that
 * reaches it, stops listening, may stun the striker and queues the node for removal. The order
 * matters: listening ends before the stun event goes out, and the node is looked up again after
 * it.
 */
#include "Tarnvale/environment/DestroyedByCollision.h"

#include "Tarnvale/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dUtils.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <box2d/box2d.h>

namespace KorrinGames {

void DestroyedByCollision::declareProperties(KRN::ComponentProperties<DestroyedByCollision>& p)
{
    p.field("collisionStrength", &DestroyedByCollision::m_collisionStrength, &Def::collisionStrength);
    p.field("stunOnDestruction", &DestroyedByCollision::m_stunOnDestruction, &Def::stunOnDestruction);
}

void DestroyedByCollision::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_listening = false;
    } else if (stage == KRN::InitStage::Created) {
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* postSolve = events->getEvent(owner(), "onPostSolveCollision");
        postSolve->connectMethod<DestroyedByCollision, &DestroyedByCollision::onCollision>(this);
        events->addSubscriber(this, postSolve);
        m_listening = true;
    }
}

void DestroyedByCollision::onCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    // A contact without points carries no normal impulse to read, so index 0 below needs a count
    // of at least 1.
    if (!m_listening || !contact || !contact->contact || !contact->impulse || contact->impulse->count < 1)
        return;
    KRN::Node* node = owner();
    auto* own = static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false));
    KRN::Box2dBody* other = own ? KRN::Box2dUtils::otherBody(own, contact->contact) : contact->otherBody;
    if (!other)
        return;
    const float strength = contact->impulse->normalImpulses[0] / other->mass();
    // An impulse of 3000 from a mass of 2 gives 1500, which just meets the default. A positive
    // impulse over a mass of 0 gives infinity and passes, while the negated test turns away a NaN.
    if (!(strength >= m_collisionStrength))
        return;
    // Reacts once: no more listening, whatever the stun below sets off.
    m_listening = false;
    KRN::EventManager* events = the<KRN::EventManager>();
    if (KRN::Event* postSolve = events->getEvent(node, "onPostSolveCollision")) {
        postSolve->disconnect(this);
        events->removeSubscriber(this, postSolve);
    }
    const KRN::PoolHandle self = node->handle;
    KRN::Node* striker = other->owner();
    if (m_stunOnDestruction && striker && striker->getComponentByType(Health::_info.type, false)) {
        b2WorldManifold manifold;
        contact->contact->GetWorldManifold(&manifold);
        KRN::V2f normal(manifold.normal.x, manifold.normal.y);
        // The payload points to a local variable, so a handler that needs the normal later must
        // copy it.
        events->emitNodeEvent(striker, "stunByEnvironment", &normal);
    }
    // A stun handler may have taken the node away already.
    node = KRN::Node::get(self);
    if (!node)
        return;
    // Box2D locks its world during contact callbacks and bodies cannot be destroyed there, so the
    // removal is queued.
    KRN::NodeManager::delayedDestroy(node, true);
}

KRN_REGISTER_COMPONENT(DestroyedByCollision)

} // namespace KorrinGames
