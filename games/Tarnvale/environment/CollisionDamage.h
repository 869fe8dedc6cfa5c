#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// Hurts its node when something hits it hard. The CollisionEvent on the node
// decides which collisions count; each of its events becomes a Kinetic
// Damage sent to the own node as "damage". When the thing that hit is what
// the player holds or last held (a thrown object still counts), and the
// node's root is a creature with a health that can be hurt, the record goes
// first to the hitting node as "playerDealtDamage" and then out as the
// global event of that name.
//
// Without a CollisionEvent (of the stored name) at SceneLoaded the level
// designer gets one notice and the component stays unconnected. A later
// connection does not remove an earlier one.
class CollisionDamage : public KRN::Component {
    KRN_COMPONENT(CollisionDamage, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float amount = 1.0f;
        float impactHealthFactor = -1.0f; // above 0: amount x factor x impact
        float angularImpulse = 1.0f;
        float linearImpulseFactor = 2.0f; // times the contact normal
        float recoverDuration = 1.0f;
        KRN::Symbol collisionEventComponent; // empty: the node's first CollisionEvent
    };

    static void declareProperties(KRN::ComponentProperties<CollisionDamage>& p);

    // Allocated: no grabber. SceneLoaded: connects. LevelStarted: the
    // player's Grabber.
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    // Stores the name; from Created on also connects to that component's event.
    void setCollisionEventComponent(KRN::Symbol name);

    // The collision event's handler (payload: CollisionEvent::Contact).
    void onEvent(void* contact);

private:
    float m_amount = 1.0f;
    float m_impactHealthFactor = -1.0f;
    float m_angularImpulse = 1.0f;
    float m_linearImpulseFactor = 2.0f;
    float m_recoverDuration = 1.0f;
    KRN::Symbol m_collisionEventComponent;

    KRN::PoolHandle m_grabber; // the player's
    bool m_notified = false;
};

} // namespace KorrinGames
