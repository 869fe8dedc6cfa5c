#pragma once

#include "Tarnvale/creatures/mammal/TerrainRaycaster.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <vector>

class b2Body;

namespace KRN {
class AnimationController;
class AnimationStateMachine;
class Box2dBody;
class Box2dFixture;
class Node;
class PhysicsAnimator;
class PilotGround;
} // namespace KRN

namespace KorrinGames {

class Grabber;
class MammalStateMachine;

// The locomotion of the ground mammals. The model is a root body with the
// fixture "torsoMain" (and maybe a child "torsoBack") and two wheels hung on
// suspensions: "suspensionFront.wheel" and "[torsoBack.]suspensionBack.wheel".
// Every 0.02 s (TickControl) it casts a ray from each wheel to the ground and
// one ahead in the direction of travel; every tick (TickLogic) it drives the
// root body along the ground's tangent towards the walk or run speed, presses
// it onto the ground, turns the rig round, swims, holds the torso's posture
// through the physics animator's remote keyframe, glues resting wheels to the
// ground ("stickyJoint" on a wheel node) and lets the model pass through soft
// platforms on "needPermeability". The mammal's state machine (one of the
// MammalStateMachine family on the same node) drives it: most branches test
// the current state's name.
//
// Siblings are held by handle, and the ray records keep the hit fixture's
// component handle: a fixture destroyed between two casts counts as no hit.
// A node without one of the required siblings leaves the component inert.
class MammalMovement : public KRN::Component {
    KRN_COMPONENT(MammalMovement, KRN::Component,
                  KRN::UpdateStage::TickControl | KRN::UpdateStage::TickLogic | KRN::UpdateStage::DebugDraw)
public:
    enum Side { Back = 0, Front = 1 };

    struct TerrainInfo {
        bool canStand = false;
        bool touching = false; // wheels only: a post-solve contact during the last 0.1 s
        TerrainRaycaster::Info ray;
    };

    struct Def : KRN::Component::Def {
        float walkSpeed = 10.0f; // world units per second
        float acceleration = 10.0f;
        float deceleration = 10.0f;
        float gripForce = 10.0f;
        float torqueDeadZone = 0.2f; // radians
        float maxRootTorque = 100.0f;
        float jumpVelocity = 10.0f;
        KRN::V2f jumpThreshold{0.0f, 0.0f};
        float groundInclination = 0.6f; // smallest normal.y of standable ground
        float maxGroundDist = 1.0f;     // physics units
        float turnAroundVelocityThreshold = 3.0f;
        float postureFactor = 0.5f;
        float maxJumpPostureAngle = 45.0f; // degrees
        float runSpeedFactor = 1.0f;
        float previewDist = 0.1f;
        float previewDistFall = 0.1f;
        float brakeThreshold = 0.1f;
        float minObstacleMass = 2.0f;
        float stickyDelay = 0.05f; // seconds; negative: never sticky
        float swimSpeed = 10.0f;
        float swimForce = 5.0f;
        float adaptiveGroundInclination = 0.0f;
        float adaptiveGroundDuration = 0.2f; // seconds
    };

    static void declareProperties(KRN::ComponentProperties<MammalMovement>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);


    // ---- Walk speed and ground inclination (current and saved)
    float walkSpeed() const { return m_walkSpeed; }
    // Sets the current and the saved speed.
    void setWalkSpeed(float speed) { m_walkSpeed = m_savedWalkSpeed = speed; }
    // Behaviours change the current speed for a while and restore the saved one.
    void setCurrentWalkSpeed(float speed) { m_walkSpeed = speed; }
    float savedWalkSpeed() const { return m_savedWalkSpeed; }
    void resetWalkSpeed() { m_walkSpeed = m_savedWalkSpeed; }
    float groundInclination() const { return m_groundInclination; }
    // Sets the current and the saved value and pushes it to the bodies.
    void setSavedGroundInclination(float value);
    void setGroundInclination(float value);
    void resetGroundInclination();

    // ---- Flags
    bool nearGround() const { return nearGroundRear() || nearGroundFront(); }
    bool nearGroundFront() const { return m_wheels[Front].canStand; }
    bool nearGroundRear() const { return m_wheels[Back].canStand; }
    // Casts the wheel rays now when none has been cast yet: until the first
    // probe every walker reads as off the ground, wherever it stands.
    void probeGroundIfUnprobed();
    bool groundAhead() const { return m_ahead.ray.hit; }
    bool hasRunSpeed() const;
    bool isBraking() const;
    bool canMove() const;
    // Reading it below the threshold clears the pilot's isJumping.
    bool needsToJump() const;
    void setAnimateRootBody(bool on) { m_animateRootBody = on; }
    bool animateRootBody() const { return m_animateRootBody; }
    bool jumpPending() const { return m_jumpPending; }
    bool inert() const { return m_inert; }

    // ---- Queries of the walking navigation
    bool canStand(KRN::V2f normal) const { return normal.y > m_groundInclination; }
    bool hasObstacle() const;
    KRN::V2f groundPosition() const;
    // How far the root body's origin stands above the lowest point of the
    // wheels, in the rig's own frame as it is now (world units; 0 without a
    // root body or wheels): where the root is when the feet are on a ground
    // point.
    float standHeight() const;
    // How far the wheels reach from the root body's origin along the rig,
    // fore or aft, their radius included, in the rig's own frame (world
    // units; 0 without a root body or wheels): the root this far past an
    // edge has every wheel beyond it.
    float wheelReach() const;
    void getExcludeCollisionGroups(std::vector<u16>& out) const;
    float jumpAngleToApex(KRN::V2f apex) const;
    float jumpVelocityToPoint(KRN::V2f point, float angle) const;
    bool jumpVectorToPoint(KRN::V2f point, float angle, KRN::V2f* out) const;
    bool checkJumpVectorToPoint(KRN::V2f point, float angle, KRN::V2f* out) const;
    // A body of the model (the own node's and its descendants') touches
    // something solid besides the model and what it carries: the model is
    // not in the air.
    bool modelTouchesAnything() const;
    const TerrainInfo& wheel(Side side) const { return m_wheels[side]; }
    const TerrainInfo& ahead() const { return m_ahead; }
    const std::vector<KRN::V2f>& jumpDebugPoints() const { return m_jumpDebugPoints; }
    float jumpVelocity() const { return m_jumpVelocity; }
    float minObstacleMass() const { return m_minObstacleMass; }
    KRN::Box2dFixture* torsoMain() const;
    KRN::Box2dBody* rootBody() const;

    // ---- Operations
    void jump();
    void setPermeable(bool on, float duration);
    void setSticky(Side side, bool on);
    bool isSticky(Side side) const { return m_sticky[side]; }
    void checkStickyConditions(Side side);
    void resetGroundCollision(Side side);
    bool allowPermeability() const;

    // ---- Event handlers
    void onPostSolveCollision(void* contact);
    void onSync(void* payload);
    void onStateChanged(void* payload);
    void onNeedPermeability(void* payload);
    void onPathPointReached(void* payload);
    void onEnterLand(void* payload);
    void onEnterJump(void* payload);

    float acceleration = 10.0f;
    float deceleration = 10.0f;
    float gripForce = 10.0f;
    float torqueDeadZone = 0.2f;
    float maxRootTorque = 100.0f;
    KRN::V2f jumpThreshold{0.0f, 0.0f};
    float maxGroundDist = 1.0f;
    float turnAroundVelocityThreshold = 3.0f;
    float postureFactor = 0.5f;
    float maxJumpPostureAngle = 45.0f;
    float runSpeedFactor = 1.0f;
    float previewDist = 0.1f;
    float previewDistFall = 0.1f;
    float brakeThreshold = 0.1f;
    float stickyDelay = 0.05f;
    float swimSpeed = 10.0f;
    float swimForce = 5.0f;
    float adaptiveGroundInclination = 0.0f;
    float adaptiveGroundDuration = 0.2f;

private:
    // The siblings of one update, all resolved; false when a required one is gone.
    struct Parts {
        KRN::AnimationStateMachine* stateMachine = nullptr;
        KRN::PilotGround* pilot = nullptr;
        KRN::Box2dBody* body = nullptr;
        KRN::Box2dFixture* torso = nullptr;
        KRN::AnimationController* controller = nullptr;
        KRN::PhysicsAnimator* animator = nullptr;
        KRN::Box2dFixture* wheelFixture[2] = {nullptr, nullptr};
        KRN::Box2dBody* wheelBody[2] = {nullptr, nullptr};
    };
    bool resolve(Parts& parts) const;
    bool initSuspension(const char* path, Side side);
    void probeGround(const Parts& parts);
    void tickLogic(const Parts& parts);
    void walkingForce(const Parts& parts, Side side, bool moving);
    // inTheAir: the posture of a leap or a fall, which waits until the model touches nothing.
    void airbornePosture(const Parts& parts, float factor, bool inTheAir);
    void groundPosture(const Parts& parts, const char* state);
    void debugDraw(const Parts& parts);
    void setStickyOn(int side) { setSticky(Side(side), true); }
    void resetGroundCollisionTask(int side) { resetGroundCollision(Side(side)); }
    void setPermeableOff() { setPermeable(false, 0.0f); }
    // The hit fixture's node while the fixture lives.
    static KRN::Node* hitNode(const TerrainRaycaster::Info& ray);
    KRN::Box2dFixture* wheelFixture(Side side) const;
    // The wheels' bounding box in the root body's frame (world units); false
    // without a root body or wheels.
    bool wheelBox(KRN::V2f& lower, KRN::V2f& upper) const;
    Grabber* grabber() const;
    KRN::PilotGround* pilot() const;

    float m_walkSpeed = 10.0f;
    float m_savedWalkSpeed = 10.0f;
    float m_groundInclination = 0.6f;
    float m_savedGroundInclination = 0.6f;
    float m_jumpVelocity = 10.0f;
    float m_minObstacleMass = 2.0f;
    bool m_animateRootBody = false;
    bool m_jumpPending = false;
    bool m_probeToggle = false;
    bool m_probed = false;
    bool m_inert = false;
    float m_permeableDuration = 0.5f;
    bool m_sticky[2] = {false, false};
    TerrainInfo m_wheels[2];
    TerrainInfo m_ahead;
    mutable std::vector<KRN::V2f> m_jumpDebugPoints;
    // modelTouchesAnything's lists, kept so that its every-tick call does not allocate.
    struct TouchScratch {
        std::vector<KRN::Component*> components;
        std::vector<b2Body*> bodies;
    };
    mutable TouchScratch m_touchScratch;

    KRN::PoolHandle m_stickyTask[2];
    KRN::PoolHandle m_groundCollisionTask[2];
    KRN::PoolHandle m_permeableTask;
    KRN::PoolHandle m_inclinationTask;

    KRN::ComponentRef<MammalStateMachine> m_stateMachine;
    KRN::ComponentRef<KRN::PilotGround> m_pilot;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<KRN::Box2dFixture> m_torso;
    KRN::ComponentRef<KRN::Box2dFixture> m_torsoBack;
    KRN::ComponentRef<KRN::AnimationController> m_controller;
    KRN::ComponentRef<KRN::PhysicsAnimator> m_animator;
    KRN::ComponentRef<Grabber> m_grabber;
    KRN::ComponentRef<KRN::Box2dFixture> m_wheelFixture[2];
};

} // namespace KorrinGames
