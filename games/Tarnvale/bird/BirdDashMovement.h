#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class PhysicsAnimator;
} // namespace KRN

namespace KorrinGames {

class BirdStateMachine;

// The bird's dash attack, run by the state machine as "dash" with the inner
// wind-up "buildupDash". The wind-up runs in slow motion: the bird nearly
// halts (damping 100), turns "preDashAngle" past its target and, after
// "buildupDuration" seconds of game time, "buildupDashFinished" moves the
// machine on. Leaving the wind-up for "dash" shoves the bird at the target;
// the dash ends ("dashFinished") after "maxDistance", below 2 units per
// second or at the first hit in the trigger "dashTrigger", which deals a
// Ballistic "damage" pushing what it meets away by "hitImpulse" (the
// length of the record's push, which the stun of what it meets scales).
// Leaving "dash" stops the bird dead and hands it back to the flying
// movement.
//
// The target is a world point written from outside (the dash behaviour of
// the computer-controlled birds); one never written is the origin.
//
// Companions (body, state machine, physics animator, flying movement) are
// held by handle. A missing one is reported once; the movement then stays
// off and answers canDash false, so the machine never starts a dash it
// cannot finish.
class BirdDashMovement : public KRN::Component {
    KRN_COMPONENT(BirdDashMovement, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float dashImpulse = 100.0f;
        float dashDamping = 5.0f; // kept and saved only
        float maxDistance = 10.0f;
        float preDashAngle = 45.0f;     // degrees
        float buildupDuration = 0.3f;   // seconds of game time
        float buildupTimeScale = 0.1f;
        float damage = 10.0f;
        // Length of a hit's push. A player's stun scales it by 400: the
        // default throws the bird 20 units a second, as a thorn bush does.
        float hitImpulse = 0.05f;
    };
    static void declareProperties(KRN::ComponentProperties<BirdDashMovement>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);
    // Switching on is refused while a companion is missing.
    void setActive(bool active) override;

    bool canDash() const { return m_canDash && m_complete; }
    float dashImpulse() const { return m_dashImpulse; }
    void setDashImpulse(float impulse) { m_dashImpulse = impulse; }
    KRN::V2f dashTarget() const { return m_dashTarget; }
    void setDashTarget(KRN::V2f target) { m_dashTarget = target; }
    KRN::V2f dashStart() const { return m_dashStart; }

    // ---- Handlers
    void enterBuildupDash(void*);
    void exitBuildupDash(void* next);
    void exitDash(void*);
    void hit(void* node);

private:
    KRN::Box2dBody* body() const;
    BirdStateMachine* machine() const;
    KRN::PhysicsAnimator* animator() const;
    KRN::Component* flyingMovement() const;
    bool companionsComplete();
    bool stateIs(const char* name) const;
    void windUp(KRN::Box2dBody* b);
    void emitFinished();
    void emitOnOwner(const char* event, void* payload);

    float m_dashImpulse = 100.0f;
    float m_dashDamping = 5.0f;
    float m_maxDistance = 10.0f;
    float m_preDashAngle = 45.0f;
    float m_buildupDuration = 0.3f;
    float m_buildupTimeScale = 0.1f;
    float m_damage = 10.0f;
    float m_hitImpulse = 0.05f;

    bool m_canDash = true;
    bool m_complete = true;
    bool m_reportedCompanions = false;
    KRN::V2f m_dashStart{0.0f, 0.0f};
    KRN::V2f m_dashTarget{0.0f, 0.0f};
    KRN::PoolHandle m_finishTask;
    KRN::PoolHandle m_body, m_machine, m_animator;
};

} // namespace KorrinGames
