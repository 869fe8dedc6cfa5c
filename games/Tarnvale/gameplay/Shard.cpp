/*
 * Turns grabs, water and activation into shard events on the same node. The handlers are hooked up
 * at LevelStarted, when the task made at Allocated is also scheduled; setActive reaches the same
 * notifyExistence directly. onAttach and onDetach share one test for the player, and extinct reads
 * and changes the fire through the node's named Burnable properties.
 */
#include "Tarnvale/gameplay/Shard.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"

#include <cstdlib>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Shard)

void Shard::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    Node* node = owner();
    switch (stage) {
    case InitStage::Allocated:
        m_existenceTask = createTask<&Shard::notifyExistence>(this);
        if (node)
            node->addTags(GameTags::shard, false);
        break;
    case InitStage::LevelStarted: {
        if (!node)
            break;
        listenOnOwnNode<Shard, &Shard::onAttach>(this, "onAttach");
        listenOnOwnNode<Shard, &Shard::onDetach>(this, "onDetach");
        listenOnOwnNode<Shard, &Shard::extinct>(this, "onWaterEntered");
        listenOnOwnNode<Shard, &Shard::extinct>(this, "onWaterfallEntered");
        // Where RAND_MAX is 2147483647, r runs from 0 to 1 and the delay below from 0.01 to 0.5; r
        // = 0.5 gives 0.255.
        const float r = float(std::rand()) / 2147483647.0f;
        the<TaskManager>()->addTask(0.01f + 0.49f * r, m_existenceTask, true, false);
        // A group the body already has is kept; a new one is assigned just when it is 0.
        Box2dBody* body = node->getComponent<Box2dBody>();
        if (!body)
            KRN_LOG("Shard: %s has no body; no collision group of its own", node->fullNameText().c_str());
        else if (body->uniqueCollisionGroup() == 0)
            body->assignUniqueCollisionGroup();
        break;
    }
    default:
        break;
    }
}

// The task calls into this component, so it is cancelled before the base class is de-initialised.
void Shard::deInit()
{
    // A task that ran is gone already; cancelling its stale handle does nothing.
    if (Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_existenceTask, true);
    m_existenceTask = PoolHandle();
    Super::deInit();
}

void Shard::setActive(bool active)
{
    Super::setActive(active);
    if (active)
        notifyExistence();
}

void Shard::notifyExistence()
{
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "shardCreated", this);
}

// The grabber counts as the player when it carries a component named "PlayableCharacter". Any
// other grabber, or a null one, is passed over without an event.
void Shard::reportPlayer(void* grabberNode, const char* event)
{
    const auto* grabber = static_cast<const Node*>(grabberNode);
    if (grabber && owner() &&
        ComponentManager::getComponent(FindFixedSymbol("PlayableCharacter"), grabber->components()))
        the<EventManager>()->emitNodeEvent(owner(), event, this);
}

void Shard::onAttach(void* grabberNode) { reportPlayer(grabberNode, "shardTaken"); }
void Shard::onDetach(void* grabberNode) { reportPlayer(grabberNode, "shardReleased"); }

void Shard::extinct(void*)
{
    Node* node = owner();
    // Stays false when the property can't be read, so a shard without a Burnable, like an unlit
    // one, enters water without an event.
    bool burning = false;
    if (!node || !node->getPropertyValue("Burnable", "isBurning", &burning) || !burning)
        return;
    const bool out = false;
    // Copied before the fire is put out, because afterwards the members may be read only once this
    // handle has resolved to the same component.
    const PoolHandle self = handle;
    node->setPropertyValue("Burnable", "isBurning", &out);
    // The fire's listeners may have taken the shard away.
    if (resolveComponent<Shard>(self) == this && owner())
        the<EventManager>()->emitNodeEvent(owner(), "waterExtinguish", this);
}

} // namespace KorrinGames
