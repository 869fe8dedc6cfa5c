/*
 * Steers the owner's body towards the nearest node found in a trigger. The body and trigger are
 * looked up when the component reaches Created and kept as handles, which update resolves again on
 * each tick. The chosen target is also a handle and carries over between ticks, so an update that
 * finds nobody inside still has a direction to pull in.
 */
#include "components/box2d/Box2dPullToNode.h"

#include "components/box2d/ControllerSupport.h"
#include "core/NodeManager.h"

#include <cfloat>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPullToNode)

void Box2dPullToNode::declareProperties(ComponentProperties<Box2dPullToNode>& p)
{
    p.field("acceleration", &Box2dPullToNode::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Box2dPullToNode::m_maxSpeed, &Def::maxSpeed);
    p.accessor("trigger", &Box2dPullToNode::trigger, &Box2dPullToNode::setTrigger, &Def::trigger);
}

void Box2dPullToNode::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_target = PoolHandle();
        m_body = PoolHandle();
        m_triggerComponent = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
        setTrigger(m_trigger);
    }
}

void Box2dPullToNode::setTrigger(Symbol name)
{
    m_trigger = name;
    // Before Created just the name is kept; init calls this again at that stage to do the look-up.
    if (initStage() < InitStage::Created)
        return;
    // No look-up for the empty name: no trigger, whatever was found before.
    m_triggerComponent = name.empty() ? PoolHandle() : Controllers::triggerOf(owner(), name);
}

void Box2dPullToNode::update(UpdateStage::Enum)
{
    Box2dBody* body = Controllers::body(m_body);
    if (!body)
        return;
    const V2f here = owner()->position();
    if (Trigger* trigger = Controllers::trigger(m_triggerComponent)) {
        std::vector<Node*> inside;
        trigger->nodesInside(&inside);
        float best = FLT_MAX;
        for (Node* node : inside) {
            const V2f d = Controllers::worldPosition(node) - here;
            // Squared distances order the nodes as real ones would, without a root: an offset of
            // (3, 4) gives 25 and beats (0, 6) with 36.
            const float distance = glm::dot(d, d);
            if (distance < best) {
                best = distance;
                m_target = node->handle;
            }
        }
    }
    // The handle may outlive its node; when it yields none, the body gets no impulse this tick.
    Node* target = NodeManager::getNode(m_target);
    if (!target)
        return;
    const V2f d = Controllers::direction(Controllers::worldPosition(target) - here);
    // Subtracting the present velocity also cancels sideways motion. With direction (1, 0),
    // maxSpeed 150 and velocity (30, 40), the impulse is (120, -40).
    body->applyImpulseAtCenter(d * m_maxSpeed - body->velocity(), false);
}

} // namespace KRN
