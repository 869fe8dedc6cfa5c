/*
 * Binds a node component to a Box2D joint through its whole life. Names and node lookups give body
 * handles; createJoint resolves these into the definition, computes anchors, drops a previous
 * joint and has buildJoint make the new one. A joint ends either through destroyJoint, which asks
 * Box2D to destroy it, or through onJointDestroyed, when Box2D has already done so with a body.
 * Handles, definition and world serial are the shared state: pointers in the definition count only
 * right after syncDefinitionBodies, and a stored joint only while its serial matches the current
 * world.
 */
#include "components/box2d/Box2dJoint.h"

#include "base/Fatal.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/SaveEvents.h"
#include "core/SceneManager.h"
#include "platform/os/Logger.h"

#include <box2d/box2d.h>

#include <cmath>

// Notes on bodies.
//
// The definition's body pointers are not trusted across frames: the bodies
// are kept as handles of their components and written into the definition
// just before use. A body component that went (or whose Box2D body is being
// destroyed right now) resolves to no body, so neither a recreate nor an edit
// can build a joint on a freed body.

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dJoint)

namespace {

float jointScale() { return Box2dManager::PHYSICS_SCALE; }
float jointInvScale() { return Box2dManager::INV_PHYSICS_SCALE; }

// The being-destroyed test matters in onJointDestroyed: the dying body's component may still
// resolve then, yet must count as missing.
Box2dBody* liveBody(PoolHandle handle)
{
    Box2dBody* body = resolveComponent<Box2dBody>(handle);
    if (!body || !body->body() || Box2dManager::isBeingDestroyed(body->body()))
        return nullptr;
    return body;
}

bool unloading()
{
    return Singleton<SceneManager>::instance()->sceneState() == SceneManager::SceneUnloading;
}

// What the save games ask of joints.
Node* connectedNode(const Component* c)
{
    // The cast is unchecked, so callers of these two services must pass a Box2dJoint.
    const Box2dBody* a = static_cast<const Box2dJoint*>(c)->bodyComponentA();
    return a ? a->owner() : nullptr;
}

bool jointExists(const Component* c)
{
    return static_cast<const Box2dJoint*>(c)->joint() != nullptr;
}

} // namespace

void Box2dJoint::declareProperties(ComponentProperties<Box2dJoint>& p)
{
    // Registration also installs the hooks through which the contact listener and the node
    // services reach joints.
    Box2dListener::receivers().onJointDestroyed = [](Box2dJoint* joint) { joint->onJointDestroyed(); };
    NodeServices::PhysicsJoint& services = NodeServices::physicsJoint();
    services.className = ClassName;
    services.connectedNode = &connectedNode;
    services.jointExists = &jointExists;

    using NameSetter = void (Box2dJoint::*)(Symbol);
    // Registered in the order fromDef applies them.
    p.accessor("bodyA", &Box2dJoint::bodyA, static_cast<NameSetter>(&Box2dJoint::setBodyA), &Def::bodyA);
    p.accessor("bodyB", &Box2dJoint::bodyB, static_cast<NameSetter>(&Box2dJoint::setBodyB), &Def::bodyB);
    p.accessor("anchorA", &Box2dJoint::anchorA, &Box2dJoint::setAnchorA, &Def::anchorA, "visible=false");
    p.accessor("anchorB", &Box2dJoint::anchorB, &Box2dJoint::setAnchorB, &Def::anchorB, "visible=false");
    p.accessor("collideConnected", &Box2dJoint::collideConnected, &Box2dJoint::setCollideConnected,
               &Def::collideConnected);
    p.field("autoCreate", &Box2dJoint::m_autoCreate, &Def::autoCreate, "visible=false");
    p.field("isDestroyed", &Box2dJoint::m_isDestroyed, &Def::isDestroyed, "visible=false");
    p.field("attachToParent", &Box2dJoint::m_attachToParent, &Def::attachToParent);
    p.field("attachToWorld", &Box2dJoint::m_attachToWorld, &Def::attachToWorld);
    p.field("anchorNode", &Box2dJoint::m_anchorNode, &Def::anchorNode);
    // Reading gives maxMotorForce, but writing goes to the saved value and not through
    // setMaxMotorForce.
    p.accessor("maxMotorForce", &Box2dJoint::maxMotorForce, &Box2dJoint::setSavedMaxMotorForce, &Def::maxMotorForce,
               "precision=5 min=0 step=0.01");
    p.ro("reactionTorque", &Box2dJoint::reactionTorque);
    p.ro("reactionForceLen", &Box2dJoint::reactionForceLen);
    p.ro("jointSpeed", &Box2dJoint::jointSpeed);
    p.callback("recreate", &Box2dJoint::recreateCallback).unsaved();
    p.callback("destroy", &Box2dJoint::destroyCallback).unsaved();
}

// ---- Life cycle

void Box2dJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        // Super's step writes these switches afresh, so a subclass that wants other values sets
        // them after calling this init, as the gear joint does.
        m_deriveAnchorA = false;
        m_ownerBodyAsB = true;
        m_useGlobalAnchorA = m_useGlobalAnchorB = false;
        m_attachToParent = m_attachToWorld = true;
        m_autoCreate = true;
        m_isDestroyed = false;
        m_bodyA = m_bodyB = m_anchorNode = Symbol();
        m_bodyAHandle = m_bodyBHandle = PoolHandle();
        m_worldSerial = 0;
        break;
    case InitStage::Created:
        if (Node* node = owner()) {
            Box2dBody* own = node->getComponent<Box2dBody>();
            // With m_ownerBodyAsB on, the owner's body replaces even a named body B, and setBodyB
            // overwrites the stored name too. The lookup by name at SceneLoaded then finds the
            // owner again.
            if (own && (m_ownerBodyAsB || m_bodyB.empty()))
                setBodyB(own);
            SaveEvents::listen<Box2dJoint, &Box2dJoint::onSync>(this);
        }
        break;
    case InitStage::SceneLoaded: {
        Node* node = owner();
        if (!node)
            break;
        // Looks the stored name up once more, now that the scene is loaded. A name that finds
        // nothing keeps the earlier handle, because the setters ignore null.
        setBodyB(Node::find(node, m_bodyB));
        // A parent takes precedence over the stored name of body A. If the parent has no body, the
        // name is not looked up here and body A stays as it was.
        if (m_attachToParent && node->parent()) {
            if (Box2dBody* parentBody = node->parent()->getComponent<Box2dBody>())
                setBodyA(parentBody);
        } else {
            setBodyA(Node::find(node, m_bodyA));
        }
        // The saved isDestroyed mark keeps a joint that was destroyed earlier from coming back on
        // load. Only a component that passes this test hears "spawned".
        if (m_autoCreate && !m_isDestroyed) {
            createJoint(true);
            EventManager* events = Singleton<EventManager>::instance();
            Event* spawned = events->getEvent(node, "spawned");
            spawned->connectMethod<Box2dJoint, &Box2dJoint::onSpawned>(this);
            events->addSubscriber(this, spawned);
        }
        // Connected whatever autoCreate says, since onOwnerEdited tests the switch when the edit
        // happens.
        connectEvents();
        break;
    }
    default:
        break;
    }
}

void Box2dJoint::deInit()
{
    destroyJoint(false);
    SaveEvents::stopListening(this);
    m_bodyAHandle = m_bodyBHandle = PoolHandle();
    Super::deInit();
}

void Box2dJoint::connectEvents()
{
    EventManager* events = Singleton<EventManager>::instance();
    auto connect = [this, events](const char* name, bool rotation) {
        Event* e = events->getEvent(owner(), name);
        if (rotation)
            e->connectMethod<Box2dJoint, &Box2dJoint::onRotationEdited>(this);
        else
            e->connectMethod<Box2dJoint, &Box2dJoint::onOwnerEdited>(this);
        events->addSubscriber(this, e);
    };
    connect("onPositionEdited", false);
    connect("onScaleEdited", false);
    connect("onPivotEdited", false);
    connect("onRotationEdited", true);
}

void Box2dJoint::onSync(void*) { resetMaxMotorForce(); }

void Box2dJoint::onOwnerEdited(void*)
{
    if (m_autoCreate)
        recreate(true);
}

// A separate virtual, so that a subclass can answer rotation differently from the other edits.
void Box2dJoint::onRotationEdited(void* payload) { onOwnerEdited(payload); }

void Box2dJoint::onSpawned(void*) { recreate(true); }

// ---- Bodies

void Box2dJoint::setBodyA(Box2dBody* body)
{
    if (!body)
        return;
    m_bodyAHandle = body->handle;
    if (body->owner())
        m_bodyA = body->owner()->fullName();
    // Holds until the next syncDefinitionBodies, which rewrites it from the handle; createJoint
    // starts with that.
    jointDef()->bodyA = body->body();
}

void Box2dJoint::setBodyB(Box2dBody* body)
{
    if (!body)
        return;
    m_bodyBHandle = body->handle;
    if (body->owner())
        m_bodyB = body->owner()->fullName();
    jointDef()->bodyB = body->body();
}

void Box2dJoint::setBodyA(Node* node)
{
    if (node)
        setBodyA(node->getComponent<Box2dBody>());
}

void Box2dJoint::setBodyB(Node* node)
{
    if (node)
        setBodyB(node->getComponent<Box2dBody>());
}

void Box2dJoint::setBodyA(Symbol name)
{
    // Stored before the lookup, so a name whose node does not exist yet can still be resolved at
    // SceneLoaded. When a body is found, the node's full name replaces it.
    m_bodyA = name;
    setBodyA(Node::find(owner(), name));
}

void Box2dJoint::setBodyB(Symbol name)
{
    m_bodyB = name;
    setBodyB(Node::find(owner(), name));
}

Box2dBody* Box2dJoint::bodyComponentA() const { return liveBody(m_bodyAHandle); }
Box2dBody* Box2dJoint::bodyComponentB() const { return liveBody(m_bodyBHandle); }

b2Body* Box2dJoint::box2dBodyA() const
{
    Box2dBody* body = bodyComponentA();
    return body ? body->body() : nullptr;
}

b2Body* Box2dJoint::box2dBodyB() const
{
    Box2dBody* body = bodyComponentB();
    return body ? body->body() : nullptr;
}

void Box2dJoint::syncDefinitionBodies()
{
    b2JointDef* def = jointDef();
    def->bodyA = box2dBodyA();
    def->bodyB = box2dBodyB();
}

Symbol Box2dJoint::otherBody(const char* name) const { return Symbolize(name) == m_bodyA ? m_bodyB : m_bodyA; }

Box2dBody* Box2dJoint::otherBody(Box2dBody* body) const
{
    Box2dBody* a = bodyComponentA();
    if (!a)
        return nullptr;
    // Any body other than A, including null, gets A as the answer; only A itself gets B.
    return a != body ? a : bodyComponentB();
}

void Box2dJoint::attachBodyAToWorld()
{
    if (Box2dBody* ground = bodyComponent(Box2dManager::worldBody())) {
        // Sets the handle and the definition but leaves the stored name alone, unlike setBodyA.
        // Without a ground component body A stays null and createJoint gives up.
        m_bodyAHandle = ground->handle;
        jointDef()->bodyA = ground->body();
    }
}

// ---- Shared checks

bool Box2dJoint::usableStrength(float value)
{
    // The sign test alone would let positive infinity through. Zero passes; -0.5 and NaN are
    // refused.
    if (std::isfinite(value) && value >= 0.0f)
        return true;
    KRN_REFUSE("broken motor strength (%f)", double(value));
    return false;
}

bool Box2dJoint::finiteValue(float value, const char* what)
{
    if (std::isfinite(value))
        return true;
    KRN_REFUSE("broken %s (%f)", what, double(value));
    return false;
}

void Box2dJoint::mirror(b2Vec2& point, bool horizontal)
{
    // Horizontal turns (2, 3) into (-2, 3); otherwise it becomes (2, -3).
    if (horizontal)
        point.x = -point.x;
    else
        point.y = -point.y;
}

// ---- Anchors

void Box2dJoint::setAnchor(V2f point, const b2Body* body, bool global, b2Vec2* out)
{
    *out = b2Vec2(point.x * jointScale(), point.y * jointScale());
    // GetLocalPoint expects Box2D units, so scaling comes first. For an unrotated body at (10, 0),
    // the scaled point (12, 5) becomes (2, 5). Without a body the point is only scaled.
    if (global && body)
        *out = body->GetLocalPoint(*out);
}

void Box2dJoint::parseAnchor()
{
    Node* node = owner();
    if (!node || node->loadedFromDump())
        return;
    // The pivot is the fallback: it also serves when an anchor node is named but no such child is
    // found.
    V2f p = node->pivot();
    if (!m_anchorNode.empty())
        if (const Node* marker = node->getChild(m_anchorNode, false))
            p = marker->position();
    p *= node->worldScale();
    // The sign comes from the node's own scale, one axis at a time, after the multiplication by
    // the world scale.
    if (node->scale().x < 0.0f)
        p.x = -p.x;
    if (node->scale().y < 0.0f)
        p.y = -p.y;
    // The point is already an offset in the owner's frame, so the global switch goes off before
    // the anchor is set.
    setUseGlobalAnchorB(false);
    setAnchorB(p);
    if (m_useGlobalAnchorA || !m_deriveAnchorA)
        return;
    b2Body* a = box2dBodyA();
    b2Body* b = box2dBodyB();
    if (!a || !b)
        return;
    // Carries anchor B out to the world and into A's frame, so both anchors meet at the bodies'
    // present placement. With unrotated bodies, A at (0, 0) and B at (3, 1), local B (1, 0) is
    // world (4, 1) and thus (4, 1) on A. The accessors speak world units, hence the scaling before
    // and after.
    const V2f anchor = anchorB() * jointScale();
    const b2Vec2 local = a->GetLocalPoint(b->GetWorldPoint(b2Vec2(anchor.x, anchor.y)));
    setAnchorA(V2f(local.x, local.y) * jointInvScale());
}

V2f Box2dJoint::globalAnchorA() const
{
    const b2Body* a = box2dBodyA();
    if (!a)
        return V2f(0.0f, 0.0f);
    const V2f anchor = anchorA() * jointScale();
    const b2Vec2 w = a->GetWorldPoint(b2Vec2(anchor.x, anchor.y));
    return V2f(w.x, w.y) * jointInvScale();
}

V2f Box2dJoint::globalAnchorB() const
{
    const b2Body* b = box2dBodyB();
    if (!b)
        return V2f(0.0f, 0.0f);
    const V2f anchor = anchorB() * jointScale();
    const b2Vec2 w = b->GetWorldPoint(b2Vec2(anchor.x, anchor.y));
    return V2f(w.x, w.y) * jointInvScale();
}

// ---- Creation and destruction

b2Joint* Box2dJoint::liveJoint()
{
    b2Joint* j = joint();
    // A joint made under serial 3 is dropped once the serial is 4. Only the pointer is cleared:
    // its memory went with the old world, so Box2D must not be asked to destroy it.
    if (j && (!Box2dManager::world() || m_worldSerial != Box2dManager::worldSerial())) {
        // The world it lived in is gone, and the joint with it.
        setJoint(nullptr);
        return nullptr;
    }
    return j;
}

b2Joint* Box2dJoint::buildJoint(b2World* world) { return world->CreateJoint(jointDef()); }

void Box2dJoint::createJoint(bool parseAnchors)
{
    b2World* world = Box2dManager::world();
    if (!world)
        return;
    // Box2D cannot add joints while it is stepping, which includes its contact callbacks. The
    // request is dropped, not queued.
    if (world->IsLocked()) {
        KRN_LOG("%s %s: joint creation refused inside a physics step", className().c_str(),
                owner() ? owner()->fullName().c_str() : "");
        return;
    }
    // Both bodies must be settled, the world's static body included, before the anchors are
    // parsed, because parseAnchor reads them to derive anchor A.
    syncDefinitionBodies();
    b2JointDef* def = jointDef();
    if (!def->bodyA) {
        if (!m_attachToWorld)
            return;
        attachBodyAToWorld();
    }
    if (!def->bodyA || !def->bodyB)
        return;
    if (parseAnchors)
        parseAnchor();
    // Box2D joins two different bodies only.
    if (def->bodyA == def->bodyB)
        return;
    // Replaced only after the checks above, so a refused creation leaves the old joint in place.
    // destroyJoint sets the destroyed mark, which is cleared again at the end if Box2D delivers a
    // new joint.
    if (liveJoint())
        destroyJoint(false);
    b2Joint* made = buildJoint(world);
    if (!made)
        return;
    // Leads from the Box2D joint back to this component. The value is a Box2dJoint pointer and
    // must be cast back to exactly that type.
    made->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    setJoint(made);
    m_worldSerial = Box2dManager::worldSerial();
    m_isDestroyed = false;
}

void Box2dJoint::sendJointDestroyed()
{
    if (owner() && !unloading())
        Singleton<EventManager>::instance()->emitNodeEvent(owner(), "jointDestroyed", this);
}

void Box2dJoint::destroyJoint(bool removeComponent)
{
    if (b2Joint* j = liveJoint()) {
        // Forgotten first: whoever hears of its gears finds it gone.
        setJoint(nullptr);
        Box2dManager::destroyJoint(j);
        sendJointDestroyed();
    }
    // Set even when there was no live joint, so that a component without one is also kept from
    // auto-creating at the next load.
    m_isDestroyed = true;
    // Comes last: nothing of this component is touched after the removal.
    if (removeComponent && owner())
        owner()->removeComponent(this, true);
}

void Box2dJoint::recreate(bool parseAnchors)
{
    // Destroys before createJoint runs its checks. If creation is then refused, no joint is left
    // and the destroyed mark stays; if it succeeds, even a joint destroyed earlier is back.
    if (liveJoint())
        destroyJoint(false);
    createJoint(parseAnchors);
}

void Box2dJoint::onJointDestroyed()
{
    // Box2D frees this joint itself, so the pointer is just dropped. If body A is the one going,
    // its handle is cleared and B's kept; a later createJoint then ties B to the world's static
    // body when attachToWorld is on. The event goes out last, so listeners find the definition
    // already updated.
    setJoint(nullptr);
    // The body going now is forgotten with the joint.
    if (!liveBody(m_bodyAHandle))
        m_bodyAHandle = PoolHandle();
    if (!liveBody(m_bodyBHandle))
        m_bodyBHandle = PoolHandle();
    syncDefinitionBodies();
    sendJointDestroyed();
}

// ---- Settings and readings

bool Box2dJoint::collideConnected() const { return jointDef()->collideConnected; }

// Changes the definition only; a live joint keeps its setting until it is remade.
void Box2dJoint::setCollideConnected(bool collide) { jointDef()->collideConnected = collide; }

V2f Box2dJoint::reactionForce() const
{
    const b2Joint* j = joint();
    if (!j)
        return V2f(0.0f, 0.0f);
    // Box2D multiplies the last step's impulse by this rate: an impulse of 0.5 reads as a force of
    // 90.
    const b2Vec2 f = j->GetReactionForce(InverseTimeStep);
    return V2f(f.x, f.y);
}

float Box2dJoint::reactionForceLen() const
{
    const V2f f = reactionForce();
    return std::sqrt(f.x * f.x + f.y * f.y);
}

float Box2dJoint::reactionTorque() const
{
    const b2Joint* j = joint();
    return j ? j->GetReactionTorque(InverseTimeStep) : 0.0f;
}

} // namespace KRN
