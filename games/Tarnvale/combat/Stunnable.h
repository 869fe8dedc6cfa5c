#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class Health;

// Makes a physics character react bodily to a hit. "stun" (a Damage*) sets
// the body's dampings at once and keeps the scaled impulses; when the node's
// state machine enters "stunned" or "waterDamage" the body is thrown by them
// (once per stun; a sideways throw spins it along the throw, so on the
// ground it rolls away from the hit whichever way it faces), gravity comes
// back for the whole model and the named body parts collide with the world.
// Leaving those states (for any state but "dead"), or leaving "dead", gives
// the body its own dampings, gravity and filters back. The flag `stunned`, and the node's tag, last from the stun
// to "recover" or "revive"; the component chooses no state itself.
//
// Events on its node: "stun", "recover", "revive", "enterStunned",
// "enterWaterDamage", "exitStunned", "exitWaterDamage", "exitDead"; global:
// "userDataSaved" and "transcendingNodeSaved" (the parts' filters are reset
// on a save while alive). It sends none.
//
// A node without a Box2dBody gets one notice, when a stun or a state change
// first needs it; stuns then change only the flag, the tag and the filters.
class Stunnable : public KRN::Component {
    KRN_COMPONENT(Stunnable, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float hitImpulse = 40.0f;     // times the record's linear impulse
        float angularDamping = 3.0f;  // times the record's angular damping factor
        float linearDamping = 3.0f;   // times the record's linear damping factor
        float angularImpulse = 15.0f; // times the record's angular impulse
        std::vector<KRN::Symbol> worldColliders; // child paths colliding with the world while stunned
        std::vector<KRN::Symbol> worldExcluders; // child paths excluded from it meanwhile
        float deathImpulseAmplifier = 10.0f; // on a node tagged both "player" and "alive"
    };

    static void declareProperties(KRN::ComponentProperties<Stunnable>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    bool stunned() const { return m_stunned; }
    KRN::V2f cachedPosition() const { return m_cachedPosition; }
    float hitImpulse() const { return m_hitImpulse; }
    void setHitImpulse(float impulse) { m_hitImpulse = impulse; }
    float angularImpulse() const { return m_angularImpulse; }
    void setAngularImpulse(float impulse) { m_angularImpulse = impulse; }
    // The impulses the next entry into a stunned state applies.
    KRN::V2f storedLinearImpulse() const { return m_storedLinear; }
    float storedAngularImpulse() const { return m_storedAngular; }
    bool impulsesPending() const { return m_pending; }

    // "stun": scales the record by the component's strengths, then stun().
    void onStun(void* damage);
    // Records a stun with scaled values; a negative (or NaN) damping leaves
    // that damping of the body as it is.
    void stun(KRN::V2f linearImpulse, float angularImpulse, float linearDamping, float angularDamping);
    void enterStunned();
    // enteredState: the KRN::State being entered; into "dead" nothing changes.
    void exitStunned(void* enteredState);
    void exitDead(void* enteredState) { exitStunned(enteredState); }
    // Clears the flag and the tag; the body stays as it is.
    void recover();
    void onSync();
    void applyCachedStunImpulses();
    // The spin a throw applies for the stored one: along a sideways throw
    // (the body rolls away from the hit), else mirrored by the node's scale.
    static float thrownSpin(KRN::V2f linearImpulse, float angularImpulse, KRN::V2f scale);

    // Adds the bits to the first fixture of the part and of every
    // descendant (depth first); a path that names no child is skipped.
    void overrideBodypartCollision(KRN::Symbol path, uint16_t category, uint16_t mask, uint16_t exclude);
    void overrideBodypartCollision(KRN::Node* part, uint16_t category, uint16_t mask, uint16_t exclude);
    void resetBodypartCollision(KRN::Symbol path);
    void resetBodypartCollision(KRN::Node* part);

private:
    void onStunEvent(void* damage) { onStun(damage); }
    void onRecover(void*) { recover(); }
    void onEnter(void*) { enterStunned(); }
    void onSyncEvent(void*) { onSync(); }
    void resetParts();
    // Null without one; the first time with a notice.
    KRN::Box2dBody* body();
    Health* health() const;

    float m_hitImpulse = 40.0f;
    float m_angularDamping = 3.0f;
    float m_linearDamping = 3.0f;
    float m_angularImpulse = 15.0f;
    std::vector<KRN::Symbol> m_worldColliders;
    std::vector<KRN::Symbol> m_worldExcluders;
    float m_deathImpulseAmplifier = 10.0f;
    bool m_stunned = false;
    KRN::PoolHandle m_health;
    KRN::PoolHandle m_body;
    KRN::V2f m_storedLinear{0.0f, 0.0f};
    float m_storedAngular = 0.0f;
    KRN::V2f m_cachedPosition{0.0f, 0.0f};
    bool m_pending = false;
    bool m_bodyNoticed = false;
};

} // namespace KorrinGames
