/*
 * Narrows two events of its node down to those caused by a node with a Shard and answers each with
 * an event of its own. Both handlers are hooked up at Created and work independently: one looks at
 * the owner of the other body in a contact, the other at the node that entered the fire trigger.
 * The burn setting gates the second alone.
 */
#include "Tarnvale/gameplay/ShardCollision.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/gameplay/Shard.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

#include <cmath>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ShardCollision)

void ShardCollision::declareProperties(ComponentProperties<ShardCollision>& p)
{
    // Read from the level, never written back.
    p.field("burn", &ShardCollision::m_burn, &Def::burn).unsaved();
}

void ShardCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Created || !owner())
        return;
    listenOnOwnNode<ShardCollision, &ShardCollision::onPostSolveCollision>(this, "onPostSolveCollision");
    listenOnOwnNode<ShardCollision, &ShardCollision::onFireEnter>(this, "fireTrigger_onEnter");
}

void ShardCollision::onPostSolveCollision(void* payload)
{
    const auto* contact = static_cast<const Box2dContact*>(payload);
    // A contact without another body, or a body without a node, gives null here and is ignored.
    const Node* other = contact && contact->otherBody ? contact->otherBody->owner() : nullptr;
    if (other && other->getComponent<Shard>() && owner())
        the<EventManager>()->emitNodeEvent(owner(), "shardCollision", this);
}

void ShardCollision::onFireEnter(void* payload)
{
    auto* shard = static_cast<Node*>(payload);
    if (!m_burn || !shard || !owner() || !shard->getComponent<Shard>())
        return;
    const auto* burnable = shard->getComponent<Burnable>();
    if (!burnable || !burnable->isBurning())
        return;
    // World positions: for nodes under parents the local ones would mislead.
    V2f d = owner()->worldPosition() - shard->worldPosition();
    // An offset of (3, 4) gives 25 and becomes (0.6, 0.8). The test for zero keeps coinciding
    // nodes from dividing by zero.
    const float squared = glm::dot(d, d);
    if (squared != 0.0f)
        d /= std::sqrt(squared);
    // The payload points at a local variable, so a listener that needs the direction later must
    // copy it.
    the<EventManager>()->emitNodeEvent(owner(), "stunByFire", &d);
}

} // namespace KorrinGames
