#pragma once

#include "Tarnvale/creatures/mammal/TerrainRaycaster.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <string>

namespace KRN {
class Box2dBody;
class Box2dDistanceJoint;
class Box2dFixture;
class InverseKinemator;
class Node;
class PhysicsAnimator;
} // namespace KRN

namespace KorrinGames {

class BipedStateMachine;
class Grabber;

// A two-legged physics rig that walks procedurally, steered by one gamepad.
// Each limb has an IK chain following an invisible target node the biped
// moves; a standing foot is pinned to the ground by the distance joint on
// its "foot" node; the standing leg keeps the torso upright; R2/L2 push the
// torso towards the walking speed, Cross crouches, the sticks move the arms
// and L1/R1 grip with them. When the mass centre drifts beyond
// "stepThreshold" from the balance point between the feet, the biped steps
// by itself. Its phases are the states of the BipedStateMachine on the same
// node, whose transitions call the four queries below.
//
// Rig (found at LevelStarted): IK chains below the node whose full names
// contain "leg"/"arm" and "front"/"back", "foot" nodes (full name with
// "front"/"back") carrying a PhysicsAnimator and a Box2dDistanceJoint, the
// torso's body and fixture on the node. Missing leg, foot, torso or machine
// parts are reported once (a warning notice) and leave the biped inert;
// arms are optional.
class Biped : public KRN::Component {
    KRN_COMPONENT(Biped, KRN::Component, KRN::UpdateStage::TickFirst | KRN::UpdateStage::DebugDraw)
public:
    enum Bodypart { FrontLeg = 0, BackLeg = 1, FrontArm = 4, BackArm = 5, NoPart = -1 };

    struct Def : KRN::Component::Def {
        int gamepadId = 0;
        float stepThreshold = 1.0f;
        KRN::V2f stanceHeightFactor{0.99f, 0.6f}; // x standing, y crouching
        float stanceAngle = 0.3f;                 // radians from the vertical
        float stepCurveFactor = 0.1f;             // radians
        float stepHeightFactor = 1.0f;            // leg lengths
        float massCenterOffset = 0.1f;            // weight of the foot with the smaller x
        float movementForceFactor = 1.0f;
        float walkVelocity = 1.0f;
        float balanceLostFactor = 0.7f; // leg lengths
        float maxGripForce = 5.0f;
        KRN::V4f velocityStepMapping{1.0f, 10.0f, 0.25f, 0.6f};
        KRN::V2f footRaycastSettings{0.5f, 2.0f};
    };

    // What the gamepad asks for in one tick.
    struct Controls {
        float walk = 0.0f;   // R2 minus L2: 1, 0 or -1
        bool crouch = false; // Cross
        KRN::V2f sticks[2] = {KRN::V2f(0.0f), KRN::V2f(0.0f)}; // left: front arm, right: back arm
        bool grip[2] = {false, false};                          // L1: front arm, R1: back arm
    };

    static void declareProperties(KRN::ComponentProperties<Biped>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // TickFirst: step() with the controls of gamepad "gamepadId"; DebugDraw: the rays, targets and balance.
    void update(KRN::UpdateStage::Enum stage);
    static Controls readControls(int gamepadId);
    // One tick of the walker with these controls.
    void step(const Controls& controls);

    // ---- Queries of the state machine
    bool isStepping() const { return m_stepping != NoPart; }
    bool oneFootOnGround() const;
    bool isLandingOnFeet() const;
    bool hasLostBalance() const;

    // ---- Event handlers
    void onEnterIdle(void*);
    void onEnterWalk(void*) { nextStep(); }
    void onEnterFall(void*);
    void onPostSolveCollision(void* contact);
    void resetGroundCollision(int leg);

    // ---- Readings
    bool inert() const { return m_inert; }
    const std::string& missing() const { return m_missing; }
    // The leg whose foot body has the smaller world x (the front leg on a tie), and the other.
    Bodypart backFoot() const;
    Bodypart frontFoot() const { return backFoot() == BackLeg ? FrontLeg : BackLeg; }
    Bodypart steppingLeg() const { return m_stepping; }
    float direction() const { return m_direction; }
    float legLength() const;
    KRN::V2f balancePoint() const { return m_balance; }
    KRN::V2f stepStart() const { return m_stepStart; }
    KRN::V2f stepDestination() const { return m_stepDestination; }
    KRN::V2f stepEndBalance() const { return m_stepEndBalance; }
    float stanceHeight() const { return m_stanceHeight; }
    // Leg, arm: the node its chain follows.
    KRN::Node* targetNode(Bodypart part) const;
    KRN::InverseKinemator* chain(Bodypart part) const;
    Grabber* grabber(Bodypart arm) const;
    KRN::Box2dDistanceJoint* groundJoint(Bodypart leg) const;
    KRN::Box2dBody* footBody(Bodypart leg) const;
    KRN::PhysicsAnimator* footAnimator(Bodypart leg) const;
    bool contact(Bodypart leg) const { return m_legs[leg].contact; }
    bool placed(Bodypart leg) const { return m_legs[leg].placed; }
    const TerrainRaycaster::Info& footProbe(Bodypart leg) const { return m_legs[leg].probe; }
    const TerrainRaycaster::Info& torsoProbe() const { return m_torsoProbe; }
    KRN::V2f massCenter() const;

    // Pins the leg's foot where its probe hit; nothing without a hit.
    void connectToGround(Bodypart leg);

    int gamepadId = 0;
    float stepThreshold = 1.0f;
    KRN::V2f stanceHeightFactor{0.99f, 0.6f};
    float stanceAngle = 0.3f;
    float stepCurveFactor = 0.1f;
    float stepHeightFactor = 1.0f;
    float massCenterOffset = 0.1f;
    float movementForceFactor = 1.0f;
    float walkVelocity = 1.0f;
    float balanceLostFactor = 0.7f;
    float maxGripForce = 5.0f;
    KRN::V4f velocityStepMapping{1.0f, 10.0f, 0.25f, 0.6f};
    KRN::V2f footRaycastSettings{0.5f, 2.0f};

private:
    struct Limb {
        KRN::ComponentRef<KRN::InverseKinemator> ik;
        KRN::PoolHandle target;
        bool placed = false;
    };
    struct Leg : Limb {
        KRN::ComponentRef<KRN::PhysicsAnimator> foot;
        KRN::ComponentRef<KRN::Box2dDistanceJoint> groundJoint;
        bool contact = false;
        KRN::PoolHandle resetTask;
        TerrainRaycaster::Info probe;
    };
    struct Arm : Limb {
        KRN::ComponentRef<Grabber> grabber;
    };

    void initRig();
    void initIk(Limb& limb, const char* targetName, bool followRoot);
    void report(const std::string& what);
    bool hasJoint(Bodypart leg) const;
    void setTarget(Bodypart part, KRN::V2f position);
    KRN::V2f target(Bodypart part) const;
    void follow(Bodypart part, bool on);
    void placeChainRoot(Bodypart part, KRN::V2f position);
    KRN::V2f chainRootPosition(Bodypart part) const;
    KRN::V2f chainEndPosition(Bodypart part) const;
    // A terrain ray (world units) against everything but the biped's own fixture.
    bool cast(TerrainRaycaster::Info& info, KRN::V2f from, KRN::V2f to) const;
    void updateArmInput(const Controls& controls);
    void probe(float legLength);
    void updateStates(const char* state, float walkInput, KRN::V2f torsoVelocity);
    void updateWalk(KRN::V2f torsoVelocity);
    void updateFootTarget(Bodypart leg, bool falling);
    void nextStep();
    void debugDraw() const;
    Limb& limb(Bodypart part);
    const Limb& limb(Bodypart part) const;

    Leg m_legs[2];
    Arm m_arms[2];
    TerrainRaycaster::Info m_torsoProbe;
    Bodypart m_stepping = NoPart;
    float m_direction = 1.0f;
    KRN::V2f m_balance{0.0f, 0.0f};
    KRN::V2f m_stepStart{0.0f, 0.0f};
    KRN::V2f m_stepDestination{0.0f, 0.0f};
    KRN::V2f m_stepEndBalance{0.0f, 0.0f};
    float m_stanceHeight = 0.0f;
    KRN::V2f m_rayLines[3][2];
    bool m_inert = true;
    std::string m_missing;
    KRN::ComponentRef<KRN::Box2dBody> m_torso;
    KRN::ComponentRef<KRN::Box2dFixture> m_fixture;
    KRN::ComponentRef<BipedStateMachine> m_machine;
};

} // namespace KorrinGames
