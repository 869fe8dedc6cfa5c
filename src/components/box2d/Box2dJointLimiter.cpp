/*
 * Polls one joint per update and compares its position and speed with remembered flags, so an
 * event marks a change and is not sent again on each frame. The target is kept as a handle and
 * resolved anew for each use, even between two events of one update, because receivers can run
 * code that removes the joint. Jamming stores the joint's limits before closing them on the
 * present position; unjamming, which deactivation also triggers, writes them back.
 */
#include "components/box2d/Box2dJointLimiter.h"

#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dJointLimiter)

void Box2dJointLimiter::declareProperties(ComponentProperties<Box2dJointLimiter>& p)
{
    using Self = Box2dJointLimiter;
    p.field("threshold", &Self::m_threshold, &Def::threshold, "min=0 ");
    p.accessor<PropertyType::Name>("target", &Self::target, &Self::setTarget, &Def::target);
    p.field("lowerLimitListen", &Self::m_lowerLimitListen, &Def::lowerLimitListen);
    p.field("upperLimitListen", &Self::m_upperLimitListen, &Def::upperLimitListen);
    p.ro("lowerLimitReached", &Self::lowerLimitReached, "readonly=true");
    p.ro("upperLimitReached", &Self::upperLimitReached, "readonly=true");
    p.ro("jammed", &Self::jammed, "readonly=true");
    p.field("movingThreshold", &Self::m_movingThreshold, &Def::movingThreshold, "min=0 ");
    p.field("movingListen", &Self::m_movingListen, &Def::movingListen);
    p.callback("jam", &Self::jam).unsaved();
    p.callback("unjam", &Self::unjam).unsaved();
}

void Box2dJointLimiter::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        // A component initialised again must not inherit flags from its earlier use: a stale
        // m_jammed would let unjam write old limits to a new target.
        m_jammed = m_moving = m_lowerLimitReached = m_upperLimitReached = false;
        m_target = PoolHandle();
    }
}

void Box2dJointLimiter::deInit()
{
    m_target = PoolHandle();
    Super::deInit();
}

void Box2dJointLimiter::setActive(bool active)
{
    // Must run before the base class changes the state, while active() still gives the old value.
    // The parameter hides the method of the same name, hence this->.
    if (!active && this->active() && m_jammed)
        unjam();
    Super::setActive(active);
}

void Box2dJointLimiter::setTarget(Symbol name)
{
    Node* node = owner();
    // Cleared before the owner check, so a call without a node leaves no earlier target behind.
    m_target = PoolHandle();
    if (!node)
        return;
    m_target = handleOf(node->getComponentByType(Box2dJoint::_info.type, true, name, true, false));
}

Box2dJoint* Box2dJointLimiter::targetJoint() const { return resolveComponent<Box2dJoint>(m_target); }

Symbol Box2dJointLimiter::target() const
{
    const Box2dJoint* j = targetJoint();
    return j ? j->name() : EmptySymbol;
}

float Box2dJointLimiter::position(const Box2dJoint* joint)
{
    if (joint->type() == Box2dRevoluteJoint::_info.type || joint->type() == Box2dPrismaticJoint::_info.type)
        return joint->jointTransformation();
    return 0.0f;
}

void Box2dJointLimiter::jam()
{
    Box2dJoint* j = targetJoint();
    if (!j || !j->joint())
        return;
    // The limits are read before setLimits overwrites them. At position 0.4 both limits become
    // 0.4, and switching them on leaves the joint no range to move in.
    m_savedLimitEnabled = j->limitEnabled();
    m_savedUpperLimit = j->upperLimit();
    m_savedLowerLimit = j->lowerLimit();
    const float p = position(j);
    j->setLimits(p, p);
    j->setLimitEnabled(true);
    m_jammed = true;
}

void Box2dJointLimiter::unjam()
{
    // Without an earlier jam there is nothing to give back.
    if (!m_jammed)
        return;
    // If the joint is gone there is nothing to restore, and only the flag is cleared.
    if (Box2dJoint* j = targetJoint()) {
        j->setLimits(m_savedLowerLimit, m_savedUpperLimit);
        j->setLimitEnabled(m_savedLimitEnabled);
    }
    m_jammed = false;
}

void Box2dJointLimiter::update(UpdateStage::Enum)
{
    Box2dJoint* j = targetJoint();
    Node* node = owner();
    if (!j || !j->joint() || !node)
        return;
    EventManager* events = the<EventManager>();
    float p = position(j);
    const bool wasLower = m_lowerLimitReached;
    const bool wasUpper = m_upperLimitReached;

    // With lower limit -1 and threshold 0.01, position -0.995 counts as reached, as -0.99 >=
    // -0.995. The flag follows the position even with listening off, so turning listening on
    // inside the band sends nothing until the joint has left and come back.
    m_lowerLimitReached = j->lowerLimit() + m_threshold >= p;
    if (!wasLower && m_lowerLimitReached && m_lowerLimitListen)
        events->emitNodeEvent(node, "lowerLimitReached", &p);
    // A handler may have removed the joint.
    j = targetJoint();
    if (!j)
        return;
    m_upperLimitReached = p > j->upperLimit() - m_threshold;
    if (!wasUpper && m_upperLimitReached && m_upperLimitListen)
        events->emitNodeEvent(node, "upperLimitReached", &p);
    j = targetJoint();
    if (!j)
        return;

    const float s = j->jointSpeed();
    if (!m_moving) {
        // At threshold 0.5 a speed of 0.6 or -0.6 starts the motion, while exactly 0.5 neither
        // starts nor stops it. With movingListen off, m_moving keeps its last value.
        if (m_movingListen && (s > m_movingThreshold || s < -m_movingThreshold)) {
            events->emitNodeEvent(node, "jointMoving", this);
            m_moving = true;
        }
        return;
    }
    if (m_movingListen && -m_movingThreshold < s && s < m_movingThreshold) {
        events->emitNodeEvent(node, "jointStopped", this);
        m_moving = false;
    }
}

} // namespace KRN
