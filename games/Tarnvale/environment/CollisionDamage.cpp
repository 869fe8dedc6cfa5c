/*
 * Connects a named CollisionEvent on the node to a handler that turns each contact into a Damage
 * record. The connection is made by the name's setter, which init calls once the scene is loaded
 * and which also reconnects on later changes. The handler offers the record to the player's credit
 * first and then sends it to its own node, using the grabber handle fetched at LevelStarted.
 */
#include "Tarnvale/environment/CollisionDamage.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/PlayerCredit.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/CollisionEvent.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/PropertyTypes.h"

#include <string>

namespace KorrinGames {

void CollisionDamage::declareProperties(KRN::ComponentProperties<CollisionDamage>& p)
{
    p.field("amount", &CollisionDamage::m_amount, &Def::amount);
    p.field("impactHealthFactor", &CollisionDamage::m_impactHealthFactor, &Def::impactHealthFactor);
    p.field("angularImpulse", &CollisionDamage::m_angularImpulse, &Def::angularImpulse, "step=0.33 min=0 max=100");
    p.field("linearImpulseFactor", &CollisionDamage::m_linearImpulseFactor, &Def::linearImpulseFactor,
            "step=0.33 min=0 max=100");
    p.field("recoverDuration", &CollisionDamage::m_recoverDuration, &Def::recoverDuration, "step=0.33 min=0 max=100");
    p.accessor<KRN::PropertyType::Name>("collisionEventComponent", &CollisionDamage::collisionEventComponent,
                                        &CollisionDamage::setCollisionEventComponent, &Def::collisionEventComponent);
}

void CollisionDamage::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_grabber = KRN::PoolHandle();
        m_notified = false;
        break;
    case KRN::InitStage::SceneLoaded:
        // Passing the stored name back through the setter makes the connection, because a name set
        // before Created was only stored.
        setCollisionEventComponent(m_collisionEventComponent);
        break;
    case KRN::InitStage::LevelStarted:
        m_grabber = playerGrabber();
        break;
    default:
        break;
    }
}

void CollisionDamage::setCollisionEventComponent(KRN::Symbol name)
{
    m_collisionEventComponent = name;
    KRN::Node* node = owner();
    if (initStage() < KRN::InitStage::Created || !node)
        return;
    auto* source = static_cast<KRN::CollisionEvent*>(
        node->getComponentByType(KRN::CollisionEvent::_info.type, true, name, false, false));
    if (!source) {
        // The flag is cleared only at Allocated, so several wrong names in a row still give a
        // single notice.
        if (!m_notified) {
            m_notified = true;
            const std::string text = name.empty() ? std::string("no CollisionEvent on the node, no damage")
                                                  : "no CollisionEvent named " + std::string(name.c_str()) +
                                                        " on the node, no damage";
            KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
        }
        return;
    }
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* event = events->getEvent(node, source->event().c_str());
    if (!event)
        return;
    event->connectMethod<CollisionDamage, &CollisionDamage::onEvent>(this);
    events->removeSubscriber(this, event); // recorded once
    events->addSubscriber(this, event);
}

void CollisionDamage::onEvent(void* payload)
{
    const auto* contact = static_cast<const KRN::CollisionEvent::Contact*>(payload);
    KRN::Node* node = owner();
    if (!contact || !node)
        return;
    // The record lives on this call's stack, so a listener must copy what it needs and not keep
    // the pointer.
    Damage damage = Damage::defaultDescriptor();
    damage.kind = Damage::Kinetic;
    damage.impulse = contact->normal * m_linearImpulseFactor;
    damage.angularImpulse = m_angularImpulse;
    damage.recoverDuration = m_recoverDuration;
    // With amount 2, factor 0.5 and an impact strength of 10, the damage is 2 * 0.5 * 10 = 10. A
    // factor of 0 or below ignores the impact and gives 2.
    damage.amount = m_amount * (m_impactHealthFactor > 0.0f ? m_impactHealthFactor * contact->impactStrength : 1.0f);

    // Taken before anything is announced, because the raw node pointer may no longer be valid once
    // listeners have run.
    const KRN::PoolHandle own = node->handle;
    KRN::Box2dBody* otherBody = contact->body.get();
    KRN::Node* other = otherBody ? otherBody->owner() : nullptr;
    if (other && creditsPlayer(node->root())) {
        // Roots are compared, so a hit by any part of the held object counts as a hit by that
        // object.
        const KRN::Node* held = lastGrabbedRoot(m_grabber);
        if (held && held == other->root())
            announcePlayerDamage(other, &damage);
    }
    // A listener may have taken the node away.
    if (KRN::Node* self = KRN::Node::get(own))
        the<KRN::EventManager>()->emitNodeEvent(self, "damage", &damage);
}

KRN_REGISTER_COMPONENT(CollisionDamage)

} // namespace KorrinGames
