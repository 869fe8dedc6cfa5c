/*
 * Steers a body towards a named node by overwriting its velocity each update. The name and the
 * handle found from it are kept apart: setNode may store a name before the scene has loaded, and
 * update works from the handle alone.
 */
#include "components/box2d/Box2dPushToNode.h"

#include "components/box2d/ControllerSupport.h"
#include "core/NodeManager.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPushToNode)

void Box2dPushToNode::declareProperties(ComponentProperties<Box2dPushToNode>& p)
{
    p.field("acceleration", &Box2dPushToNode::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Box2dPushToNode::m_maxSpeed, &Def::maxSpeed);
    p.accessor("target", &Box2dPushToNode::node, &Box2dPushToNode::setNode, &Def::target);
}

void Box2dPushToNode::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = PoolHandle();
        m_targetNode = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner()->root());
    } else if (stage == InitStage::SceneLoaded) {
        setNode(m_target);
    }
}

void Box2dPushToNode::setNode(Symbol name)
{
    m_target = name;
    // Nodes are looked up from SceneLoaded on; init calls setNode again at that stage with the
    // name stored here.
    if (initStage() < InitStage::SceneLoaded)
        return;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_targetNode = node ? node->handle : PoolHandle();
}

void Box2dPushToNode::update(UpdateStage::Enum)
{
    Node* target = NodeManager::getNode(m_targetNode);
    Box2dBody* body = Controllers::body(m_body);
    if (!target || !body)
        return;
    // The cap applies before the acceleration is added: with 130 and 1, a body at 129.5 goes to
    // 130.5, then to 131, and stays there.
    const float speed = std::min(m_maxSpeed, body->velocityLength()) + m_acceleration;
    body->setVelocity(Controllers::direction(Controllers::worldPosition(target) - owner()->position()) * speed);
}

} // namespace KRN
