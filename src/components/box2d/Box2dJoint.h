#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <box2d/b2_joint.h>

class b2World;

namespace KRN {

class Box2dBody;
class Node;

// Ties two rigid bodies together with a Box2D joint. It lives on a node (its
// owner), finds body B on the owner and body A on the parent (or by node
// name), computes the anchors from the owner, makes the joint when the scene
// has loaded and remakes it on edits, on "spawned" and on request.
//
// Each concrete class keeps one Box2D joint definition of its own type (the
// saved state the joint is made from) and the live joint, and answers the
// accessor family below; on a type without a setting, getters answer 0,
// false or (0, 0) and setters do nothing.
//
// Units: anchors and lengths in world units here, in Box2D units (times
// PHYSICS_SCALE) in the definition; local anchors are offsets in the body's
// own frame. Reactions are Box2D's, read with the tick frequency 180 as the
// inverse time step.
//
// Bodies are held by handle: a body component that went is a missing body,
// so no joint is ever made on a destroyed Box2D body.
//
// Events on the owner node: "jointDestroyed" (payload: this component) when
// the live joint goes, by destroyJoint or with one of its bodies, except
// while the scene unloads.
class Box2dJoint : public Component {
    KRN_ABSTRACT_COMPONENT(Box2dJoint, Component)
public:
    // The tick frequency, the inverse time step of reactions and motor forces.
    static constexpr float InverseTimeStep = 180.0f;

    struct Def : Component::Def {
        Symbol bodyA;
        Symbol bodyB;
        V2f anchorA{0.0f, 0.0f}; // world units, local to body A
        V2f anchorB{0.0f, 0.0f};
        bool collideConnected = false;
        bool autoCreate = true;
        bool isDestroyed = false;
        bool attachToParent = true;
        bool attachToWorld = true;
        Symbol anchorNode;
        float maxMotorForce = 0.0f;
    };

    static void declareProperties(ComponentProperties<Box2dJoint>& p);

    // Allocated: neutral switches. Created: the owner's body becomes body B
    // (when ownerBodyAsB or no body B is named); saves are listened to.
    // SceneLoaded: bodies resolved, the joint made when autoCreate, the
    // edit events and "spawned" subscribed.
    void init(void* data, InitStage::Enum stage) override;
    // The subclass has reset its definition: the joint goes ("jointDestroyed"
    // unless the scene unloads).
    void deInit() override;

    // ---- The accessor family
    // Before a save dump: the saved values go back into the live joint.
    virtual void onSync(void* payload);
    // Anchor B from the anchor node or the owner's pivot; anchor A derived
    // from it when the class asks for it. A node restored from saved
    // progress keeps its anchors.
    virtual void parseAnchor();
    virtual void setJoint(b2Joint* joint) = 0;
    virtual b2Joint* joint() = 0;
    virtual const b2Joint* joint() const = 0;
    virtual b2JointDef* jointDef() = 0;
    virtual const b2JointDef* jointDef() const = 0;
    virtual void setUseGlobalAnchorA(bool global) { m_useGlobalAnchorA = global; }
    virtual void setUseGlobalAnchorB(bool global) { m_useGlobalAnchorB = global; }
    virtual V2f anchorA() const { return V2f(0.0f, 0.0f); }
    virtual void setAnchorA(V2f) {}
    virtual V2f anchorB() const { return V2f(0.0f, 0.0f); }
    virtual void setAnchorB(V2f) {}
    virtual float savedMaxMotorForce() const { return 0.0f; }
    virtual void setSavedMaxMotorForce(float) {}
    virtual void setMaxMotorForce(float) {}
    virtual float maxMotorForce() const { return 0.0f; }
    virtual void resetMaxMotorForce() {}
    virtual float jointTransformation() const { return 0.0f; }
    virtual float jointSpeed() const { return 0.0f; }
    // Makes the Box2D joint from the definition (anchors parsed first when
    // asked). A live joint is replaced. Nothing inside a physics step.
    virtual void createJoint(bool parseAnchors);
    virtual void flip(bool, bool, bool, bool) {}
    // The editor moved, scaled or re-pivoted the owner: remade when autoCreate.
    virtual void onOwnerEdited(void* payload);
    virtual void onRotationEdited(void* payload);
    virtual bool limitEnabled() const { return false; }
    virtual void setLimitEnabled(bool) {}
    virtual float lowerLimit() const { return 0.0f; }
    virtual void setLowerLimit(float) {}
    virtual float upperLimit() const { return 0.0f; }
    virtual void setUpperLimit(float) {}
    virtual void setLimits(float, float) {}
    virtual bool motorEnabled() const { return false; }
    virtual void setMotorEnabled(bool) {}
    virtual float motorSpeed() const { return 0.0f; }
    virtual void setMotorSpeed(float) {}

    // ---- Bodies
    // With a body: it becomes body A (B) of the next creation, its node's
    // full name the stored name. Null changes nothing; a live joint stays.
    void setBodyA(Box2dBody* body);
    void setBodyB(Box2dBody* body);
    // The node's first body; a node without one changes nothing.
    void setBodyA(Node* node);
    void setBodyB(Node* node);
    // The property setters: the name is stored, then looked up from the owner.
    void setBodyA(Symbol name);
    void setBodyB(Symbol name);
    Symbol bodyA() const { return m_bodyA; }
    Symbol bodyB() const { return m_bodyB; }
    // The bodies of the next (or live) joint; null when missing or gone.
    Box2dBody* bodyComponentA() const;
    Box2dBody* bodyComponentB() const;
    b2Body* box2dBodyA() const;
    b2Body* box2dBodyB() const;
    // bodyB when name is bodyA, else bodyA.
    Symbol otherBody(const char* name) const;
    // The body at the other end from body; null while body A is missing.
    Box2dBody* otherBody(Box2dBody* body) const;

    // ---- Life
    // Destroys the live joint ("jointDestroyed" unless the scene unloads),
    // marks the component destroyed and, when asked, removes it from its node.
    void destroyJoint(bool removeComponent);
    // Destroys a live joint (the component stays), then createJoint.
    void recreate(bool parseAnchors);
    // Box2D destroyed the joint with one of its bodies: the joint and that
    // body are forgotten, "jointDestroyed" is sent unless the scene unloads;
    // the component is not marked destroyed.
    void onJointDestroyed();
    // "spawned": a spawned copy re-anchors where it was placed.
    void onSpawned(void* payload);

    // ---- Settings and readings
    bool collideConnected() const;
    void setCollideConnected(bool collide);
    bool autoCreate() const { return m_autoCreate; }
    void setAutoCreate(bool on) { m_autoCreate = on; }
    bool isDestroyed() const { return m_isDestroyed; }
    bool attachToParent() const { return m_attachToParent; }
    void setAttachToParent(bool on) { m_attachToParent = on; }
    bool attachToWorld() const { return m_attachToWorld; }
    void setAttachToWorld(bool on) { m_attachToWorld = on; }
    Symbol anchorNode() const { return m_anchorNode; }
    void setAnchorNode(Symbol name) { m_anchorNode = name; }
    bool useGlobalAnchorA() const { return m_useGlobalAnchorA; }
    bool useGlobalAnchorB() const { return m_useGlobalAnchorB; }
    bool deriveAnchorA() const { return m_deriveAnchorA; }
    bool ownerBodyAsB() const { return m_ownerBodyAsB; }

    // Box2D's reaction of the live joint; (0, 0) and 0 without one.
    V2f reactionForce() const;
    float reactionForceLen() const;
    float reactionTorque() const;
    // World position (world units) of anchor A (B) on body A (B) as it is
    // now; (0, 0) without that body.
    V2f globalAnchorA() const;
    V2f globalAnchorB() const;

    // out = point in Box2D units; with global, taken into body's frame.
    static void setAnchor(V2f point, const b2Body* body, bool global, b2Vec2* out);

protected:
    // Box2D stops the program on a broken value: these refuse one with a
    // report and answer whether the value may pass.
    static bool usableStrength(float value);
    static bool finiteValue(float value, const char* what);
    // Mirrors a local point about the y axis (horizontal) or the x axis.
    static void mirror(b2Vec2& point, bool horizontal);

    // The Box2D joint from the prepared definition; a class whose definition
    // needs adapting on the way (limits in order, springs) overrides it.
    virtual b2Joint* buildJoint(b2World* world);
    // The live joint of the current world, or null (one of an earlier world
    // is forgotten).
    b2Joint* liveJoint();
    // Body A becomes the world's static body.
    void attachBodyAToWorld();
    // The definition's bodies as the handles resolve now.
    void syncDefinitionBodies();

    bool m_deriveAnchorA = false;
    bool m_ownerBodyAsB = true;
    bool m_useGlobalAnchorA = false;
    bool m_useGlobalAnchorB = false;
    bool m_attachToParent = true;
    bool m_attachToWorld = true;

private:
    void connectEvents();
    void recreateCallback() { recreate(true); }
    void destroyCallback() { destroyJoint(false); }
    void sendJointDestroyed();

    Symbol m_bodyA;
    Symbol m_bodyB;
    PoolHandle m_bodyAHandle;
    PoolHandle m_bodyBHandle;
    Symbol m_anchorNode;
    bool m_autoCreate = true;
    bool m_isDestroyed = false;
    u32 m_worldSerial = 0;
};

} // namespace KRN
