/*
 * Switches posture holding on and off for the physics animators below the owner, and weakens hinge
 * motors when part of the rig is ripped off. No list of animators is kept: each request walks the
 * subtree again and so works on the rig as it is then. Level start connects the rip event first
 * and then turns holding on.
 */
#include "components/box2d/PostureKeeper.h"

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(PostureKeeper)

namespace {

// Every physics animator (exactly that class) of the subtree, in tree order.
std::vector<PhysicsAnimator*> animatorsOf(const Node* node)
{
    std::vector<Component*> found;
    node->getComponents(&found, PhysicsAnimator::_info.type, false, true, true);
    std::vector<PhysicsAnimator*> out;
    for (Component* c : found)
        out.push_back(static_cast<PhysicsAnimator*>(c));
    return out;
}

} // namespace

void PostureKeeper::declareProperties(ComponentProperties<PostureKeeper>& p)
{
    using Self = PostureKeeper;
    p.field("ripTorqueInfluence", &Self::m_ripTorqueInfluence, &Def::ripTorqueInfluence);
    p.wo("keepPosture", &Self::setKeepPosture, "visible=false");
    p.callback("updatePostureTarget", &Self::updatePostureTarget).unsaved();
}

void PostureKeeper::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    Node* node = owner();
    if (stage != InitStage::LevelStarted || !node || !active())
        return;
    EventManager* events = the<EventManager>();
    Event* rip = events->getEvent(node, "rip");
    rip->connectMethod<PostureKeeper, &PostureKeeper::onRip>(this);
    events->addSubscriber(this, rip);
    setKeepPosture(true);
}

void PostureKeeper::setKeepPosture(bool keep)
{
    if (!owner())
        return;
    for (PhysicsAnimator* animator : animatorsOf(owner())) {
        // Turning holding on leaves remote control as it is; turning it off also ends remote
        // control.
        animator->setPreservePosture(keep);
        if (!keep)
            animator->setRemoteControlled(false, false);
    }
}

void PostureKeeper::updatePostureTarget()
{
    if (!owner())
        return;
    for (PhysicsAnimator* animator : animatorsOf(owner()))
        animator->takePostureTargetSnapshot();
}

void PostureKeeper::onRip(void* node)
{
    // Written as a negated comparison so that a NaN influence is turned away too.
    if (!(m_ripTorqueInfluence > 0.0f) || !node)
        return;
    weaken(static_cast<Node*>(node));
}

// Goes depth first through the whole ripped part; a node without an animator or a suitable joint
// does not stop the descent to its children.
void PostureKeeper::weaken(Node* node)
{
    if (auto* animator = static_cast<PhysicsAnimator*>(node->getComponentByType(PhysicsAnimator::_info.type))) {
        Box2dJoint* j = animator->joint();
        // Scales the present limit, so repeated rips multiply: with an influence of 0.1, a limit
        // of 50 becomes 5 and then 0.5. Joints of another type, or without a live Box2D joint, are
        // skipped.
        if (j && j->type() == Box2dRevoluteJoint::_info.type && j->joint())
            j->setMaxMotorForce(m_ripTorqueInfluence * j->maxMotorForce());
    }
    for (Node* child : node->children())
        weaken(child);
}

} // namespace KRN
