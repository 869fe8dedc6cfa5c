/*
 * Makes a gear out of two joints that other components own. On each creation it looks up the hinge
 * or slider on the nodes of bodies A and B and hands both to Box2D with the ratio. The base class
 * drives the life cycle and calls buildJoint; the coupled joints reach it through members filled
 * just for that call. They must exist first, so creation waits for LevelStarted.
 */
#include "components/box2d/Box2dGearJoint.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/Node.h"

#include <box2d/box2d.h>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dGearJoint)

namespace {

// The live hinge of the body's node, or else its live slider.
b2Joint* coupledJoint(const Box2dBody* body)
{
    const Node* node = body ? body->owner() : nullptr;
    if (!node)
        return nullptr;
    // A hinge component settles the answer: if its joint is null, so is the result, and the slider
    // is not asked.
    if (Box2dRevoluteJoint* hinge = node->getComponent<Box2dRevoluteJoint>())
        return hinge->joint();
    if (Box2dPrismaticJoint* slider = node->getComponent<Box2dPrismaticJoint>())
        return slider->joint();
    return nullptr;
}

} // namespace

void Box2dGearJoint::declareProperties(ComponentProperties<Box2dGearJoint>& p)
{
    p.accessor("ratio", &Box2dGearJoint::ratio, &Box2dGearJoint::setRatio, &Def::ratio);
}

void Box2dGearJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_joint = nullptr;
        m_def = b2GearJointDef();
        // Must follow Super::init, which has just switched this on. When off, a named body B wins
        // over the owner's.
        m_ownerBodyAsB = false;
        break;
    case InitStage::DefApplied:
        m_attachToParent = false;
        break;
    case InitStage::LevelStarted:
        if (autoCreate() && !isDestroyed())
            createJoint(true);
        break;
    default:
        break;
    }
}

void Box2dGearJoint::deInit()
{
    m_def = b2GearJointDef();
    Super::deInit();
}

void Box2dGearJoint::setRatio(float ratio)
{
    if (!finiteValue(ratio, "gear ratio"))
        return;
    m_def.ratio = ratio;
    if (m_joint)
        m_joint->SetRatio(ratio);
}

void Box2dGearJoint::createJoint(bool)
{
    if (initStage() < InitStage::LevelStarted)
        return;
    m_joint1 = coupledJoint(bodyComponentA());
    m_joint2 = coupledJoint(bodyComponentB());
    // A gear on one joint twice would make Box2D divide by nothing.
    if (m_joint1 && m_joint2 && m_joint1 != m_joint2)
        Box2dJoint::createJoint(false);
    m_joint1 = m_joint2 = nullptr;
}

b2Joint* Box2dGearJoint::buildJoint(b2World* world)
{
    // Works on a copy, so the coupled pointers do not linger in m_def after the call.
    b2GearJointDef def = m_def;
    def.joint1 = m_joint1;
    def.joint2 = m_joint2;
    return world->CreateJoint(&def);
}

} // namespace KRN
