#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <box2d/b2_body.h>

namespace KRN {

class TickInterpolator;

// Gives its node one Box2D rigid body and keeps the two in step: after every
// physics step (stage TickPostPhysics) an awake body writes its pose into the
// node, or pushes it to the node's TickInterpolator; when the node is placed
// or edited the body follows it. Shapes come from fixture components on the
// same node, joints connect bodies.
//
// Units: positions, velocities, forces and impulses in world units (scaled
// by Box2dManager::PHYSICS_SCALE into Box2D), angles in radians; masses and
// inertias are Box2D's.
//
// A model is the subtree under a node. The model operations recurse through
// child nodes that carry a body and stop at a child without one;
// setModelActive, modelInertia, unwrapAngle and assignUniqueCollisionGroup
// take every body of the whole subtree.
//
// While the game runs, a body's node below another node does not use its
// parent's transform: its own transform is its world transform (the node is
// flattened at Created, unless the editor's physics edit mode is on).
// buildHierarchy rebuilds the parent-relative transforms while a whole model
// moves, flattenHierarchy undoes it.
//
// Guards: a non-finite position, angle, velocity, force, impulse, torque,
// damping or gravity scale is logged ("broken ..." / "instable ...") and
// ignored; so is a force or impulse component above 57005 Box2D units
// (negative ones of any size pass). Changes Box2D refuses inside a step
// (placement, type, enabling) are logged and ignored there.
//
// Events on the node: "sleep" and "wakeup" (payload: this component) when
// the awake state changes; "onPreSolveCollision" and "onPostSolveCollision"
// (payload: a Box2dContact) while switched on.
class Box2dBody : public Component {
    KRN_COMPONENT(Box2dBody, Component, UpdateStage::TickPostPhysics)
public:
    static constexpr float MaxForce = 57005.0f; // Box2D units, per component

    struct Def : Component::Def {
        V2f position{0.0f, 0.0f}; // read from files, never written to them
        float angle = 0.0f;       // likewise
        float gravityScale = 1.0f;
        V2f velocity{0.0f, 0.0f};
        float angularVelocity = 0.0f;
        float linearDamping = 0.0f;
        float angularDamping = 0.0f;
        bool awake = false;
        bool allowSleep = true;
        bool fixedRotation = false;
        bool bullet = false;
        b2BodyType bodyType = b2_dynamicBody; // the enum "BodyType"
        bool usePreSolveEvent = false;
        bool usePostSolveEvent = false;
        bool fixedPosition = false;
        bool ignoreModelCollision = true;
        float semipermeabilityAngle = -1.0f; // read by soft collisions
    };

    static void declareProperties(ComponentProperties<Box2dBody>& p);

    // Allocated: a static, sleeping, enabled body in the world. Created: the
    // node is flattened, the body takes the node's pose, the interpolator is
    // found and jumps there, the model mass is summed, the node is marked
    // dynamic unless the body is static, saves restore the damping and
    // gravity scale. SceneLoaded: a body on a root node gives its model a
    // collision group.
    void init(void* data, InitStage::Enum stage) override;
    // Returns the collision group, destroys the body (right after the step
    // when asked inside one).
    void deInit() override;
    // Only a change: the node's interpolator first, then the component, then
    // the body.
    void setActive(bool active) override;

    void update(UpdateStage::Enum stage);

    b2Body* body() const { return m_body; }
    // Takes another Box2D body (the previous one stays the caller's).
    void setBody(b2Body* body);

    // ---- Pose and motion
    V2f position() const;
    void setPosition(V2f position); // wakes a body that is not static
    float angle() const;
    void setAngle(float angle);
    V2f velocity() const;
    void setVelocity(V2f velocity); // a static body is left alone
    float angularVelocity() const;
    void setAngularVelocity(float velocity);
    // The properties "velocity" and "angularVelocity" (and so the Def): a
    // static body keeps what it is given and moves off with it once its type
    // lets it move, whichever was set first. Read back: the kept value while
    // the body is static, else the body's own.
    V2f declaredVelocity() const;
    void declareVelocity(V2f velocity);
    float declaredAngularVelocity() const;
    void declareAngularVelocity(float velocity);
    float velocityLength() const;
    V2f massCenter() const;
    bool testPoint(V2f point) const;
    bool isFalling() const;

    // Node = body pose (rotation wrapped into -pi..pi); the interpolator jumps there.
    void updateNodeTransformation();
    // Body = the node's world pose; then the bodies of the child nodes, and
    // the parent's body upwards.
    void adaptToNodeTransformation(bool children, bool parents);
    // The node's position, scale and rotation into its saved Def, likewise.
    void adaptDefTransformation(bool children, bool parents);
    // The angle wrapped into -pi..pi; recursive: every body of the subtree.
    void unwrapAngle(bool recursive);

    // ---- Models
    // Moves the model rigidly to p (unflipping a mirrored rig first).
    void setModelPosition(V2f position);
    void setModelVelocity(V2f velocity);
    void setModelAngularVelocity(float velocity);
    void setModelBodyType(b2BodyType type);
    void setModelGravityScale(float scale); // current values only
    void resetModelGravityScale();          // current = saved
    void setModelActive(bool active);
    void buildHierarchy();
    void flattenHierarchy();
    // Box2D units: about the point p (world units), over the whole subtree,
    // each body adding m * |gravity.y| * d.
    float modelInertia(V2f point) const;
    float localInertia(V2f point) const;
    // Mass data of this body, then the model mass of the subtree.
    void updateModelMass();
    // Mass data of this body, then the model masses that count it: from the
    // root down, or from the topmost body above it when a node between has none.
    void resetMassData();

    // ---- Forces (world units; the flag multiplies by the model mass or the
    // inertia about the body's origin). Only a dynamic body is affected.
    void applyForceAtCenter(V2f force, bool timesMass);
    // The same without waking: a sleeping body ignores it.
    void applyForceAtCenter(V2f force, bool timesMass, bool wake);
    void applyForce(V2f force, V2f worldPoint, bool timesMass);
    void applyForceAtLocalPosition(V2f force, V2f localPoint, bool timesMass);
    void applyImpulseAtCenter(V2f impulse, bool timesMass);
    void applyImpulseAtLocalPosition(V2f impulse, V2f localPoint, bool timesMass);
    void applyTorque(float torque, bool timesInertia);
    void applyAngularImpulse(float impulse, bool timesInertia);

    // ---- Collision groups and events
    // A fresh group for every fixture of the subtree whose body ignores model
    // collision; nothing without a fixture. The previous group goes back.
    void assignUniqueCollisionGroup();
    // The group of the body's first fixture; 0 without one.
    u16 uniqueCollisionGroup() const;
    bool usePreSolveEvent() const { return m_usePreSolveEvent; }
    void setUsePreSolveEvent(bool on);
    bool usePostSolveEvent() const { return m_usePostSolveEvent; }
    void setUsePostSolveEvent(bool on);
    // The node events the listener sends, or null while switched off.
    Event* preSolveEvent() const { return m_preSolveEvent; }
    Event* postSolveEvent() const { return m_postSolveEvent; }
    // Whether any body has the event switched on: with none, the listener
    // leaves the bodies of a contact untouched.
    static bool anyPreSolveEvent() { return s_preSolveUsers > 0; }
    static bool anyPostSolveEvent() { return s_postSolveUsers > 0; }

    // ---- Settings
    float mass() const;
    float modelMass() const { return m_modelMass; }
    b2BodyType bodyType() const;
    void setBodyType(b2BodyType type);
    bool awake() const;
    void setAwake(bool awake); // false: Box2D's sleep, velocities and forces cleared
    bool allowSleep() const;
    void setAllowSleep(bool allow); // false also wakes the body
    bool fixedRotation() const;
    void setFixedRotation(bool fixed);
    bool bullet() const;
    void setBullet(bool bullet);
    float gravityScale() const;
    void setGravityScale(float scale); // current only
    void setSavedGravityScale(float scale);
    float savedGravityScale() const { return m_savedGravityScale; }
    void resetGravityScale() { setGravityScale(m_savedGravityScale); } // this body only
    float linearDamping() const;
    void setLinearDamping(float damping); // current only
    void setSavedLinearDamping(float damping);
    void resetLinearDamping();
    float angularDamping() const;
    void setAngularDamping(float damping);
    void setSavedAngularDamping(float damping);
    void resetAngularDamping();
    bool fixedPosition() const { return m_fixedPosition; }
    bool ignoreModelCollision() const { return m_ignoreModelCollision; }
    float semipermeabilityAngle() const { return m_semipermeabilityAngle; }
    void setSemipermeabilityAngle(float angle) { m_semipermeabilityAngle = angle; }

    // The node's TickInterpolator found at Created, or null.
    TickInterpolator* tickInterpolator() const;

    // "userDataSaved" and "transcendingNodeSaved": the saved damping and
    // gravity scale come back.
    void onSync(void* payload);

private:
    template <class F>
    void forEachChildBody(F&& f) const;
    // Box2D refuses the change inside a step: logged, true.
    bool refusedWhileStepping(const char* what) const;
    void returnCollisionGroup();
    bool isStatic() const { return !m_body || m_body->GetType() == b2_staticBody; }

    b2Body* m_body = nullptr;
    u32 m_worldSerial = 0;
    PoolHandle m_tickInterpolator;
    Event* m_preSolveEvent = nullptr;
    Event* m_postSolveEvent = nullptr;
    bool m_usePreSolveEvent = false;
    bool m_usePostSolveEvent = false;
    bool m_wasAwake = false;
    bool m_fixedPosition = false;
    bool m_ignoreModelCollision = true;
    float m_semipermeabilityAngle = -1.0f;
    float m_modelMass = 0.0f;
    float m_savedLinearDamping = 0.0f;
    float m_savedAngularDamping = 0.0f;
    float m_savedGravityScale = 1.0f;
    // Velocities declared while the body was static, for its first move.
    V2f m_declaredVelocity{0.0f, 0.0f};
    float m_declaredAngularVelocity = 0.0f;
    bool m_velocityDeclared = false;
    bool m_angularVelocityDeclared = false;
    u16 m_collisionGroup = 0;
    u32 m_collisionGroupEpoch = 0;

    static inline int s_preSolveUsers = 0;
    static inline int s_postSolveUsers = 0;
};

} // namespace KRN
