#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <array>
#include <string>
#include <vector>

namespace KRN {
class AnimationController;
class Box2dBody;
class Box2dRevoluteJoint;
class Capacitor;
class NodeAnimator;
class ParticleSystem;
class PhysicsAnimator;
class PropertyAnimator;
} // namespace KRN

namespace KorrinGames {

class BirdFlyingMovement;
class BirdStateMachine;
class Pilot;

// Makes a bird look alive on top of its physics and its keyframe animations,
// through the named children of its node (wings with their blur and ragdoll
// twins, head, neck, legs, feet, contrails, "dynamicEffects"):
// - times the three flap animations to fill the flap duration the flying
//   movement chose and ends each flap phase ("buildupFlapFinished",
//   "doTheFlapFinished", "finishFlapFinished");
// - bends head, neck, legs and feet towards the steering in flight and into
//   a dive pose in "nosedive" and "skydive";
// - flips the animation controller when the bird has turned round and
//   drives the wing animations from the wing ragdolls' joint angles;
// - fades the contrails, tinted with the player character's colour;
// - switches effect subtrees under "dynamicEffects" (fire while burning);
// - swaps the body sprites to an "ice" or "gold" skin and back.
//
// A missing flying movement, state machine, pilot, body or animation
// controller is reported once; the work that needs it is skipped. Without
// flap animations (frame count 0) or flap duration the speed factors stay;
// without a length marker and front-wing animator the phases count as
// finished at once.
class BirdAnimator : public KRN::Component {
    KRN_COMPONENT(BirdAnimator, KRN::Component, KRN::UpdateStage::TickControl | KRN::UpdateStage::FrameAnimate)
public:
    struct Def : KRN::Component::Def {
        float successfulFlapDelayFactor = 2.5f;
        float nosediveFactor = 0.35f;
        float flyBendFactor = 2.0f;
        float flipThreshold = 0.5f;
        bool spriteBased = true;
        bool syncWingsToPhysics = false;
        bool resetSyncWingsOnStateChange = true;
        bool alwaysShowBodyContrail = false;
    };
    static void declareProperties(KRN::ComponentProperties<BirdAnimator>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // TickControl: body steering; FrameAnimate: flip, flap phases, wing sync,
    // body contrail, fire.
    void update(KRN::UpdateStage::Enum stage);

    void showEffects(const char* name, bool on, bool renderers, bool particles);
    void showAllEffects(bool on);
    void show(bool on);
    void specialify(const char* prefix);
    void normalify();
    void iceify() { specialify("ice"); }
    void goldify() { specialify("gold"); }
    void setContrailAlpha(float alpha);
    void setAlwaysShowBodyContrail(bool on);
    bool alwaysShowBodyContrail() const { return m_alwaysShowBodyContrail; }
    void delaySyncWingsToPhysics(bool on);
    void setSyncWingsToPhysics(bool on);
    bool syncWingsToPhysics() const { return m_syncWingsToPhysics; }
    bool isBurning() const { return m_isBurning; }

    // Readings for the flap timing.
    uint32_t flapFrameCount() const { return m_flapFrameCount; }
    uint32_t doTheFlapFrameCount() const { return m_doTheFlapFrameCount; }
    float flapSpeedFactor() const { return m_flapSpeedFactor; }
    float flapHoldTime() const { return m_flapHoldTime; }
    const std::string& skinPrefix() const { return m_skinPrefix; }

    // ---- Handlers
    void onEnterBuildupFlap(void*);
    void onEnterDoTheFlap(void*);
    void onExitDoTheFlap(void*);
    void onEnterFinishFlap(void*);
    void onFlapStarted(void*);
    void onStateChanged(void*);
    void onShowContrail(void*);
    void onHideContrail(void*);
    void onStartBurning(void*);
    void onExitBurn(void*);
    void onEnterDead(void*);
    void onExitIdleGround(void*);

private:
    using AnimatorList = std::vector<KRN::ComponentRef<KRN::NodeAnimator>>;

    void lookUpCompanions();
    void lookUpBodyParts();
    void countFlapFrames();
    void gatherWings();
    void tintContrails();
    void emitOwn(const char* event);
    bool inState(const char* name) const;
    bool leafIs(const char* name) const;
    // The rig faces left (BirdFacing).
    bool mirrored() const;
    // Writes the flap speed factor into the ragdolls and the wing lists.
    void applyFlapSpeed();
    void restartWings(bool onlyStopped);
    void steerBody();
    void controlBodyPart(KRN::NodeAnimator* animator, bool on, float target);
    void flipFacing();
    void endFlapPhases();
    void syncWingsToRagdolls();
    void fadeBodyContrail();
    void scaleFire();
    // The sprites the skins swap, in the order they are visited.
    std::vector<KRN::Component*> skinSprites() const;

    float m_successfulFlapDelayFactor = 2.5f;
    float m_nosediveFactor = 0.35f;
    float m_flyBendFactor = 2.0f;
    float m_flipThreshold = 0.5f;
    bool m_spriteBased = true;
    bool m_syncWingsToPhysics = false;
    bool m_resetSyncWingsOnStateChange = true;
    bool m_alwaysShowBodyContrail = false;

    KRN::ComponentRef<KRN::NodeAnimator> m_headAnimator, m_neckAnimator;
    KRN::ComponentRef<KRN::PropertyAnimator> m_lengthMarker;
    // legBack, legFront, footBack, footFront
    std::array<KRN::ComponentRef<KRN::NodeAnimator>, 4> m_legAnimators;
    AnimatorList m_wingBack, m_wingFront, m_wingBlur;
    // [0] under the front wing, [1] under the back wing
    std::array<KRN::ComponentRef<KRN::ParticleSystem>, 2> m_wingContrails;
    KRN::ComponentRef<KRN::ParticleSystem> m_bodyContrail;
    KRN::ComponentRef<KRN::Capacitor> m_capacitor;
    KRN::PoolHandle m_fireNode;
    KRN::ComponentRef<KRN::AnimationController> m_controller;
    KRN::ComponentRef<KRN::Box2dRevoluteJoint> m_headJoint, m_neckJoint;
    // [0] "wingBackRagdoll", [1] "wingFrontRagdoll"
    std::array<KRN::ComponentRef<KRN::PhysicsAnimator>, 2> m_ragdolls;
    KRN::ComponentRef<BirdStateMachine> m_machine;
    KRN::ComponentRef<Pilot> m_pilot;
    KRN::ComponentRef<BirdFlyingMovement> m_flying;
    KRN::ComponentRef<KRN::Box2dBody> m_body;

    float m_flapSpeedFactor = 1.0f;
    bool m_flapSpeedSet = false;
    float m_flapHoldTime = 0.0f;
    uint32_t m_doTheFlapFrameCount = 0;
    uint32_t m_flapFrameCount = 0;
    KRN::PoolHandle m_finishTask, m_contrailTask, m_syncTask;
    bool m_isBurning = false;
    std::string m_skinPrefix; // empty: the normal skin
    bool m_reportedCompanions = false;
};

} // namespace KorrinGames
