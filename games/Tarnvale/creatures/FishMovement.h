#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class AnimationController;
class AnimationStateMachine;
class Box2dBody;
class Node;
class PhysicsAnimator;
class PilotBase;
class Trigger;
} // namespace KRN

namespace KorrinGames {

// The body of a small fish. In the state "swim" of its FishStateMachine it
// pulls the body's velocity towards the pilot's direction at a speed that
// depends on how steeply the fish heads up or down; a fin stroke (impulse
// along the direction, event "fin") comes after a random pause each time
// "swim" is entered. While alive it tilts the rig (PhysicsAnimator, remote
// keyframe) towards its motion and mirrors the rig when it swims against
// its facing. An intruder in the trigger "fleeTrigger" turns a fish heading
// at it and makes it stroke harder; a fish beyond its horizontal limits and
// heading further out hears "forceTurnAround"; out of water it flops under
// heavier gravity; dead and under water it turns slowly belly-up.
//
// The node needs a Box2dBody, a pilot, the state machine, an
// AnimationController and a PhysicsAnimator (on the node, else on its child
// "torso"); without one of them the component stays inert (unreported).
// Siblings are held by handle.
class FishMovement : public KRN::Component {
    KRN_COMPONENT(FishMovement, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    // The game's tag "fish" (bit 12 of "Tags").
    static constexpr uint64_t FishTag = uint64_t(1) << 12;

    struct Def : KRN::Component::Def {
        KRN::V2f verticalFactor{1.0f, 0.1f}; // speed factor heading straight down (x), up (y)
        float speed = 10.0f;
        KRN::V2f finPause{2.0f, 6.0f};
        KRN::V2f finImpulse{30.0f, 100.0f};
        KRN::V2f zappelPause{0.1f, 1.0f};
        KRN::V2f zappelImpulse{20.0f, 25.0f};
        KRN::V2f horizontalLimits{-1.0f, -1.0f}; // left, right of the start x; negative x: none
        float flipThreshold = 0.2f;
        float postureFactor = 0.5f; // kept, not read
        float inAirGravityScale = 3.0f;
        float diveGravityScale = 1.0f;
        float maxAngle = 0.2f;
    };

    static void declareProperties(KRN::ComponentProperties<FishMovement>& p);
    void applyDef(const Def& def);
    void storeDef(Def& def);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // One fin stroke: "fin", then an impulse along the direction.
    void fin(float factor);
    // One flop against the spin, and the next one scheduled.
    void zappel();

    // Writing sets the live and the saved threshold; the saved one comes
    // back on "userDataSaved" and "transcendingNodeSaved".
    float flipThreshold() const { return m_flipThreshold; }
    void setFlipThreshold(float value) { m_flipThreshold = m_savedFlipThreshold = value; }
    void setLiveFlipThreshold(float value) { m_flipThreshold = value; }
    float savedFlipThreshold() const { return m_savedFlipThreshold; }

    // The speed the swimming force pulls towards, for a unit direction.
    float swimSpeedFor(KRN::V2f direction) const;
    float startX() const { return m_startX; }
    bool inert() const { return m_inert; }
    KRN::PoolHandle finTask() const { return m_finTask; }
    KRN::PoolHandle flopTask() const { return m_flopTask; }

    KRN::V2f verticalFactor{1.0f, 0.1f};
    float speed = 10.0f;
    KRN::V2f finPause{2.0f, 6.0f};
    KRN::V2f finImpulse{30.0f, 100.0f};
    KRN::V2f zappelPause{0.1f, 1.0f};
    KRN::V2f zappelImpulse{20.0f, 25.0f};
    KRN::V2f horizontalLimits{-1.0f, -1.0f};
    float postureFactor = 0.5f;
    float inAirGravityScale = 3.0f;
    float diveGravityScale = 1.0f;
    float maxAngle = 0.2f;

private:
    struct Parts {
        KRN::Box2dBody* body = nullptr;
        KRN::PilotBase* pilot = nullptr;
        KRN::AnimationStateMachine* machine = nullptr;
        KRN::AnimationController* controller = nullptr;
        KRN::PhysicsAnimator* animator = nullptr;
    };
    bool resolve(Parts& parts) const;
    bool inState(const char* name) const;
    // The pilot's direction (none while disabled), normalised.
    KRN::V2f steering() const;
    bool mirrored() const;
    void swimmingForce();
    void tiltAndFacing(const Parts& parts);
    void deadTurn(const Parts& parts);
    void restoreBody(KRN::Box2dBody* body);
    void cancelTask(KRN::PoolHandle task);

    void onEnterSwim(void*);
    void onEnterInAir(void*);
    void onEnterDead(void*);
    void onIntruder(void* node);
    void onSync(void*);
    void finOnce() { fin(1.0f); }

    float m_flipThreshold = 0.2f;
    float m_savedFlipThreshold = 0.2f;
    float m_startX = 0.0f;
    bool m_inert = true;
    KRN::EventHandle m_forceTurnAround;
    KRN::PoolHandle m_finTask;
    KRN::PoolHandle m_flopTask;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<KRN::PilotBase> m_pilot;
    KRN::ComponentRef<KRN::AnimationStateMachine> m_machine;
    KRN::ComponentRef<KRN::AnimationController> m_controller;
    KRN::ComponentRef<KRN::PhysicsAnimator> m_animator;
    KRN::ComponentRef<KRN::Trigger> m_fleeTrigger;
};

} // namespace KorrinGames
