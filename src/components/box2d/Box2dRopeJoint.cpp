/*
 * Limits how far a body can move from an anchor, and reports overload as an event. For a
 * self-configuring rope, creation is held back until the level starts; then configureFromChain
 * walks the owner's hinges towards the root, sets body A, the anchors and the length, and creates
 * the joint. Other ropes are built from their loaded values. Lengths are held in Box2D metres with
 * the stretch included and converted at the accessors. Once a joint lives, update compares it with
 * the two rip thresholds and leaves the reaction to listeners.
 */
#include "components/box2d/Box2dRopeJoint.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <box2d/box2d.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <set>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dRopeJoint)

namespace {

// Shared by init and deInit, so allocation and teardown leave the same definition behind.
b2DistanceJointDef ropeDefaults()
{
    b2DistanceJointDef def;
    def.localAnchorA.Set(-1.0f, 0.0f);
    def.localAnchorB.Set(1.0f, 0.0f);
    return def;
}

} // namespace

void Box2dRopeJoint::declareProperties(ComponentProperties<Box2dRopeJoint>& p)
{
    using Self = Box2dRopeJoint;
    // Registered in the order fromDef applies them: the stretch before the length.
    p.accessor("stretchFactor", &Self::stretchFactor, &Self::setStretchFactor, &Def::stretchFactor);
    p.accessor("ripStretchFactor", &Self::ripStretchFactor, &Self::setRipStretchFactor, &Def::ripStretchFactor);
    p.accessor("ripReactionForce", &Self::ripReactionForce, &Self::setRipReactionForce, &Def::ripReactionForce);
    p.accessor("maxLength", &Self::maxLength, &Self::setMaxLength, &Def::maxLength);
    p.field("autoConfigure", &Self::m_autoConfigure, &Def::autoConfigure);
}

void Box2dRopeJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_joint = nullptr;
        m_def = ropeDefaults();
        m_ownerBodyAsB = false;
        m_maxLength = 0.0f;
        m_stretchFactor = 1.0f;
        m_ripStretchFactor = m_ripReactionForce = 0.0f;
        m_autoConfigure = true;
        break;
    case InitStage::DefApplied:
        // The rope's other end is the chain's root, not the parent.
        if (m_autoConfigure)
            m_attachToParent = false;
        break;
    // The chain can be measured at this stage because the walk needs hinges whose Box2D joints
    // already exist.
    case InitStage::LevelStarted:
        if (m_autoConfigure)
            configureFromChain();
        break;
    default:
        break;
    }
}

void Box2dRopeJoint::deInit()
{
    m_def = ropeDefaults();
    m_maxLength = 0.0f;
    Super::deInit();
}

void Box2dRopeJoint::storeDef(Def& def)
{
    // Undoes the multiplication made in setMaxLength: a length of 10 with stretch 1.2 is held as
    // 12 and written as 10. With a factor of 0 there is nothing to divide by, so the held length
    // is written as it is.
    def.maxLength = m_stretchFactor != 0.0f ? maxLength() / m_stretchFactor : maxLength();
}

// ---- Anchors and length

float Box2dRopeJoint::maxLength() const { return m_maxLength * Box2dManager::INV_PHYSICS_SCALE; }

void Box2dRopeJoint::setMaxLength(float length)
{
    // The factor is multiplied in at this point, so it has to be set before the length: factor 1.5
    // and length 10 store 15 world units, converted to metres.
    if (finiteValue(length, "rope length"))
        setStoredMaxLength(length * m_stretchFactor * Box2dManager::PHYSICS_SCALE);
}

void Box2dRopeJoint::setStoredMaxLength(float metres)
{
    if (!finiteValue(metres, "rope length"))
        return;
    m_maxLength = metres;
    if (m_joint) {
        // Box2D keeps its minimum below the maximum itself.
        m_joint->SetMaxLength(metres);
        // The length is read back from the joint because Box2D may have adjusted the maximum it
        // was given.
        m_joint->SetLength(m_joint->GetMaxLength());
    }
}

void Box2dRopeJoint::setStretchFactor(float factor)
{
    if (finiteValue(factor, "stretch factor"))
        m_stretchFactor = factor;
}

void Box2dRopeJoint::setRipStretchFactor(float factor)
{
    if (finiteValue(factor, "rip stretch factor"))
        m_ripStretchFactor = factor;
}

void Box2dRopeJoint::setRipReactionForce(float force)
{
    if (finiteValue(force, "rip reaction force"))
        m_ripReactionForce = force;
}

// ---- The chain

RopeChainEnd Box2dRopeJoint::getNextElement(Box2dRevoluteJoint* joint, V2f point, float length)
{
    // A chain that closes on itself ends where it comes round again.
    std::set<const Box2dRevoluteJoint*> walked;
    RopeChainEnd end{nullptr, point, length};
    // The order of the tests matters: a null hinge or one without a joint ends the walk before it
    // is recorded, and insert reports false for a hinge already visited, which stops a closed
    // chain from looping forever.
    while (joint && joint->revoluteJoint() && walked.insert(joint).second) {
        Box2dBody* body = bodyComponent(joint->revoluteJoint()->GetBodyA());
        const V2f anchor = joint->globalAnchorA();
        // The new end is built from the old one before replacing it. For hinges at (0, 0), (0, 3)
        // and (4, 3), starting from the first hinge's own anchor, the length grows 0, 3, 7.
        end = RopeChainEnd{body, anchor, end.length + glm::length(anchor - end.anchor)};
        Node* node = body ? body->owner() : nullptr;
        joint = node ? node->getComponent<Box2dRevoluteJoint>() : nullptr;
    }
    return end;
}

RopeChainEnd Box2dRopeJoint::getOtherEnd(Box2dRevoluteJoint* joint, V2f point)
{
    return getNextElement(joint, point, 0.0f);
}

void Box2dRopeJoint::configureFromChain()
{
    Node* node = owner();
    Box2dRevoluteJoint* hinge = node ? node->getComponent<Box2dRevoluteJoint>() : nullptr;
    if (!hinge || !hinge->revoluteJoint())
        return;
    const RopeChainEnd end = getNextElement(hinge, hinge->globalAnchor(), 0.0f);
    // A walk that ends at a body without a component still gives an anchor and a length, but no
    // body; body A then stays as it was.
    if (end.body)
        setBodyA(end.body);
    setStoredMaxLength(end.length * m_stretchFactor * Box2dManager::PHYSICS_SCALE);
    // Anchor B is given in the owner's own frame, from its scaled pivot, while anchor A is the
    // root hinge's world point; each flag is set before its anchor to match.
    setUseGlobalAnchorB(false);
    setAnchorB(node->pivot() * node->worldScale());
    setUseGlobalAnchorA(true);
    setAnchorA(end.anchor);
    // A rope already destroyed is not brought back by the level's start.
    if (autoCreate() && !isDestroyed())
        createJoint(true);
}

// ---- Creation, mirroring, ripping

void Box2dRopeJoint::createJoint(bool)
{
    // At an earlier stage the chain has not been measured, so a joint built then would have
    // neither the right body A nor the right length.
    if (m_autoConfigure && initStage() != InitStage::LevelStarted)
        return;
    Box2dJoint::createJoint(false);
}

b2Joint* Box2dRopeJoint::buildJoint(b2World* world)
{
    b2DistanceJointDef def = m_def;
    def.minLength = 0.0f;
    // The lower bound gives a rope with a stored length of 0 a small positive maximum. With no
    // stiffness and a minimum of 0, the rope can go slack and acts just at its full length.
    def.maxLength = std::max(m_maxLength, b2_linearSlop);
    def.length = def.maxLength;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    return world->CreateJoint(&def);
}

// The angle flag is ignored, since a distance joint has no angles to mirror. A live joint is
// rebuilt because Box2D fixes its anchors on creation.
void Box2dRopeJoint::flip(bool horizontal, bool flipA, bool flipB, bool)
{
    if (flipA)
        mirror(m_def.localAnchorA, horizontal);
    if (flipB)
        mirror(m_def.localAnchorB, horizontal);
    if (liveJoint()) {
        destroyJoint(false);
        createJoint(false);
    }
}

void Box2dRopeJoint::rip()
{
    EventManager* events = Singleton<EventManager>::instance();
    if (owner())
        events->emitNodeEvent(owner(), "ropeRip", bodyComponentB());
    // A listener may have taken body A away.
    if (Box2dBody* a = bodyComponentA(); a && a->owner())
        events->emitNodeEvent(a->owner(), "ropeRip", a);
}

void Box2dRopeJoint::update(UpdateStage::Enum)
{
    // Distances here are in metres between body origins, not anchors: with a maximum of 5 and a
    // factor of 1.2, the rope rips beyond 6.
    if (m_ripStretchFactor > 0.0f && liveJoint()) {
        const b2Body* a = m_joint->GetBodyA();
        const b2Body* b = m_joint->GetBodyB();
        if (b2Distance(a->GetPosition(), b->GetPosition()) > m_joint->GetMaxLength() * m_ripStretchFactor)
            rip();
    }
    // liveJoint is asked again because a listener to the first rip may have destroyed the joint.
    // If it still lives and both thresholds are passed, the events go out twice in one update.
    if (m_ripReactionForce > 0.0f && liveJoint() && reactionForceLen() > m_ripReactionForce)
        rip();
}

} // namespace KRN
