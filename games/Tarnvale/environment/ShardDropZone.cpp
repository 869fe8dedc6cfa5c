/*
 * Pulls shards that enter an area through two states, Approaching and Settling, and then stores
 * them under the pedestal's UniqueObject. onEnter adds a record and wakes the component, update
 * applies the forces and advances the states, store books the shard and sends the events, and
 * onLeave drops the record. The component sleeps again once m_dropped is empty. Listeners run in
 * the middle of these steps and may destroy the zone or the shard, so both are looked up again by
 * handle after an event before they are used.
 */
#include "Tarnvale/environment/ShardDropZone.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/ShardProgressCircle.h"
#include "Tarnvale/gameplay/Shard.h"
#include "components/box2d/Box2dBody.h"
#include "components/flow/UniqueObject.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ShardDropZone)

namespace {

// Emits the global event of that name, not one bound to a node.
void dropZoneSend(const char* name, void* payload) { the<EventManager>()->getEvent(Symbolize(name))->emit(payload); }

} // namespace

void ShardDropZone::declareProperties(ComponentProperties<ShardDropZone>& p)
{
    p.field("dampingRange", &ShardDropZone::dampingRange, &Def::dampingRange);
    p.field("torqueFactor", &ShardDropZone::torqueFactor, &Def::torqueFactor, "step=0.5 min=0");
    p.field("timeToFinish", &ShardDropZone::timeToFinish, &Def::timeToFinish, "step=0.5 min=0 max=10");
    p.field("timeToInactivate", &ShardDropZone::timeToInactivate, &Def::timeToInactivate, "step=0.5 min=0 max=10");
    p.field("timeToNextLevel", &ShardDropZone::timeToNextLevel, &Def::timeToNextLevel, "step=0.5 min=0 max=10");
    // Goes through the setter, so that a change also reaches the overlay.
    p.accessor("enabled", &ShardDropZone::enabled, &ShardDropZone::setEnabled, &Def::enabled);
    p.field("velocityThresholds", &ShardDropZone::velocityThresholds, &Def::velocityThresholds);
    p.field("forceFactors", &ShardDropZone::forceFactors, &Def::forceFactors);
    p.field("distanceThresholds", &ShardDropZone::distanceThresholds, &Def::distanceThresholds);
    p.field("daytimeDelta", &ShardDropZone::daytimeDelta, &Def::daytimeDelta, "step=0.1 min=0 max=24");
    p.accessor("daytimeFadeDuration", &ShardDropZone::daytimeFadeDuration, &ShardDropZone::setDaytimeFadeDuration,
               &Def::daytimeFadeDuration, "step=0.5 min=0 max=100");
    p.callback("debugMerge", &ShardDropZone::debugMerge).unsaved();
    p.ro<PropertyType::U32>("numShardsStored", &ShardDropZone::numShardsStored).unsaved();
}

void ShardDropZone::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    Node* node = owner();
    switch (stage) {
    case InitStage::Allocated:
        m_enabled = false;
        m_complete = m_reported = false;
        m_attract = m_circle = m_overlay = m_object = PoolHandle();
        m_dropped.clear();
        m_fullTasks.clear();
        break;
    case InitStage::DefApplied:
        // Same source as the number of triangles in the ring, so capacity and ring size agree.
        m_capacity = ShardProgressCircle::shardsPerArea();
        break;
    case InitStage::SceneLoaded: {
        if (!node)
            break;
        listenOnOwnNode<ShardDropZone, &ShardDropZone::onEnter>(this, "attractTo_onEnter");
        listenOnOwnNode<ShardDropZone, &ShardDropZone::onLeave>(this, "attractTo_onExit");
        Node* attract = node->getChild(Symbolize("attractTo"), false);
        Node* circleNode = attract ? attract->getChild(Symbolize("progressCircle"), false) : nullptr;
        auto* circle = circleNode ? circleNode->getComponent<ShardProgressCircle>() : nullptr;
        auto* object = node->getComponent<UniqueObject>();
        m_attract = attract ? attract->handle : PoolHandle();
        m_circle = circle ? circle->handle : PoolHandle();
        m_object = object ? object->handle : PoolHandle();
        // Optional: without an active overlay child the handle stays empty and setEnabled only
        // stores its flag.
        Node* overlayNode = node->getChild(Symbolize("overlay"), false);
        auto* sprite = overlayNode && overlayNode->active() ? overlayNode->getComponent<SpriteRenderer>() : nullptr;
        m_overlay = sprite ? sprite->handle : PoolHandle();
        const bool complete = attract && circle && object;
        if (!complete && !m_reported)
            Notices::notify(WarnLevel::Warning,
                            "needs a UniqueObject, a child \"attractTo\" and its child \"progressCircle\" with a "
                            "ShardProgressCircle; it takes no shards",
                            this);
        // Latched, so a second pass through this stage does not repeat the warning.
        m_reported = m_reported || !complete;
        m_complete = complete;
        setActive(false);
        if (object)
            the<UniqueObjectManager>()->registerTemplateStorage("shard", object);
        break;
    }
    default:
        break;
    }
}

// The delayed "pedestalFull" events carry this zone as payload, so those still pending are
// cancelled before it goes. The TaskManager may already be gone at this point, hence the check.
void ShardDropZone::deInit()
{
    m_dropped.clear();
    if (Singleton<TaskManager>::exists())
        for (PoolHandle task : m_fullTasks)
            the<TaskManager>()->cancel(task, true);
    m_fullTasks.clear();
    Super::deInit();
}

// Gate for every activation: a request to switch on passes only when the zone is enabled and its
// layout is complete, while a request to switch off goes straight through. onEnter can therefore
// ask for activation without testing either flag.
void ShardDropZone::setActive(bool active) { Super::setActive(active && m_enabled && m_complete); }

void ShardDropZone::setEnabled(bool enabled)
{
    m_enabled = enabled;
    SpriteRenderer* sprite = overlay();
    if (!sprite)
        return;
    sprite->owner()->setActive(enabled);
    sprite->setSize(enabled ? V2f(80.0f, 80.0f) : V2f(1.0f, 1.0f));
    sprite->setAlpha(enabled ? 0.2f : 0.0f);
}

void ShardDropZone::setDaytimeFadeDuration(float seconds)
{
    m_daytimeFadeDuration = seconds;
    // No receiver is part of the game yet; a level may add one.
    if (Node* daytime = Node::find(Symbolize("daytime")))
        daytime->setPropertyValue("Daytime", "fadeDuration", &seconds);
}

UniqueObject* ShardDropZone::uniqueObject() const { return resolveComponent<UniqueObject>(m_object); }
Node* ShardDropZone::attractNode() const { return NodeManager::getNode(m_attract); }
SpriteRenderer* ShardDropZone::overlay() const { return resolveComponent<SpriteRenderer>(m_overlay); }
ShardProgressCircle* ShardDropZone::progressCircle() const { return resolveComponent<ShardProgressCircle>(m_circle); }

// The count lives in the UniqueObjectManager under the pedestal's info, not in this component;
// m_dropped has no part in it. Without a UniqueObject it is 0.
unsigned ShardDropZone::numShardsStored() const
{
    const UniqueObject* object = uniqueObject();
    return object ? the<UniqueObjectManager>()->numStoredTemplateObjects(object->info(), "shard") : 0u;
}

// Sends the event at once, whatever the number of stored shards.
void ShardDropZone::debugMerge() { dropZoneSend("pedestalFull", this); }

// A missing body gives 0, which would pass a distance test, so callers must check the body first,
// as update does.
float ShardDropZone::moveShardTo(Box2dBody* body, V2f target, float force)
{
    Node* node = body ? body->owner() : nullptr;
    if (!node)
        return 0.0f;
    const V2f d = target - node->worldPosition();
    const float dist = glm::length(d);
    // Practically on the target: there is no direction to normalise, and the division by dist
    // below would blow up.
    if (dist <= 0.000001f)
        return dist;
    // Blend from far to near damping: 0 from 15 units outwards, 1 from 3 units inwards. With
    // dampingRange (1, 5), a distance of 9 gives t = 0.5 and a damping of 3.
    const float t = std::clamp((15.0f - dist) / 12.0f, 0.0f, 1.0f);
    body->setLinearDamping(dampingRange.x + (dampingRange.y - dampingRange.x) * t);
    body->applyForceAtCenter(d / dist * force, true);
    return dist;
}

// Slot numbers are child indices of the circle's node. A slot past the last triangle, as for
// shards beyond capacity, falls back to the attraction point.
V2f ShardDropZone::slotTarget(unsigned slot) const
{
    ShardProgressCircle* circle = progressCircle();
    if (circle && slot < circle->numTriangles())
        return circle->owner()->children()[slot]->worldPosition();
    Node* attract = attractNode();
    return attract ? attract->worldPosition() : owner()->worldPosition();
}

// Starts at the stored count and steps over slots claimed by shards still on their way. With one
// shard stored and another settling in slot 1, the result is 2. It can exceed the number of
// triangles; slotTarget copes with that.
unsigned ShardDropZone::freeSlot() const
{
    unsigned slot = numShardsStored();
    auto taken = [this](unsigned s) {
        return std::any_of(m_dropped.begin(), m_dropped.end(), [s](const DroppedShard& r) {
            return r.state == ShardState::Settling && !r.stored && r.slot == s;
        });
    };
    while (taken(slot))
        ++slot;
    return slot;
}

void ShardDropZone::update(UpdateStage::Enum)
{
    // A shard destroyed in the area sends no leave.
    std::erase_if(m_dropped, [](const DroppedShard& r) { return !resolveComponent<Box2dBody>(r.body); });
    if (m_dropped.empty()) {
        setActive(false);
        return;
    }
    Node* attract = attractNode();
    if (!attract || !progressCircle() || !uniqueObject())
        return;
    // Kept in a local, because after store this object may no longer exist and its members must
    // not be read.
    const PoolHandle self = handle;
    // Walks by index and reads the size anew each round, since listeners called from store can
    // lead to onEnter or onLeave, which change m_dropped.
    for (size_t i = 0; i < m_dropped.size(); ++i) {
        DroppedShard& record = m_dropped[i];
        if (record.stored)
            continue;
        auto* body = resolveComponent<Box2dBody>(record.body);
        Node* node = body ? body->owner() : nullptr;
        if (!node)
            continue;
        const auto* grabable = node->getComponent<Grabable>();
        // The pull below also acts on a held shard; being held only blocks the step to the next
        // state.
        const bool free = !grabable || !grabable->isGrabbed();
        if (record.state == ShardState::Approaching) {
            // The distance is measured before this tick's force takes effect. With the default
            // thresholds a shard passes on when it is nearer than 5 units and slower than 2.
            const float dist = moveShardTo(body, attract->worldPosition(), forceFactors.x);
            if (node->active() && dist < distanceThresholds.x && body->velocityLength() < velocityThresholds.x &&
                free) {
                // The slot is chosen while the record is still Approaching. Were the state set
                // first, freeSlot would count this record's own default slot 0 as taken and skip
                // it.
                record.slot = freeSlot();
                record.state = ShardState::Settling;
            }
            continue;
        }
        const float dist = moveShardTo(body, slotTarget(record.slot), forceFactors.y);
        // Same tests as above with the second thresholds, by default a stricter speed of 0.5, now
        // measured against the triangle.
        if (node->active() && dist < distanceThresholds.y && body->velocityLength() < velocityThresholds.y && free) {
            store(record, node);
            // The events' listeners may have taken the zone away.
            if (resolveComponent<ShardDropZone>(self) != this)
                return;
        }
    }
}

// Books the shard before any event goes out, so listeners that ask for numShardsStored already see
// it. A shard without a UniqueObject is switched off and shown in the ring but does not raise the
// count.
void ShardDropZone::store(DroppedShard& record, Node* node)
{
    // Set before the events, so update passes over this record from now on. The slot is copied
    // because a listener may change m_dropped and leave the reference dangling.
    record.stored = true;
    const unsigned slot = record.slot;
    const PoolHandle self = handle;
    const PoolHandle shardNode = node->handle;
    UniqueObject* own = uniqueObject();
    if (auto* object = node->getComponent<UniqueObject>(); object && own)
        the<UniqueObjectManager>()->storeTemplateObject(own->info(), object->info());
    EventManager* events = the<EventManager>();
    dropZoneSend("shardReturned", this);
    if (resolveComponent<ShardDropZone>(self) != this)
        return;
    // The global event may have destroyed the shard, so its node is fetched again here, and once
    // more after the node event.
    if ((node = NodeManager::getNode(shardNode)) != nullptr) {
        events->emitNodeEvent(node, "shardReturned", this);
        if (resolveComponent<ShardDropZone>(self) != this)
            return;
        if ((node = NodeManager::getNode(shardNode)) != nullptr)
            node->setActive(false);
    }
    if (ShardProgressCircle* circle = progressCircle())
        circle->setTriangleFull(slot);
    // With a capacity of 3, the second shard ends here, while the third and each later one
    // schedule an event of their own.
    if (numShardsStored() < m_capacity)
        return;
    dropFinishedTasks();
    m_fullTasks.push_back(events->emitEventIn(Symbolize("pedestalFull"), this, timeToFinish));
}

// Forgets tasks that have already run, so the list holds only those deInit may still have to
// cancel.
void ShardDropZone::dropFinishedTasks()
{
    TaskManager* tasks = the<TaskManager>();
    std::erase_if(m_fullTasks, [tasks](PoolHandle task) { return !tasks->isValid(task); });
}

// Only a node with body, Grabable and Shard gets a record, but the event at the end goes out for
// whatever entered, even a null payload.
void ShardDropZone::onEnter(void* entering)
{
    auto* node = static_cast<Node*>(entering);
    auto* body = node ? node->getComponent<Box2dBody>() : nullptr;
    if (body && node->getComponent<Grabable>() && node->getComponent<Shard>()) {
        m_dropped.push_back({body->handle, 0, ShardState::Approaching, false});
        setActive(true);
    }
    dropZoneSend("pedestalActive", this);
}

void ShardDropZone::onLeave(void* leaving)
{
    auto* node = static_cast<Node*>(leaving);
    auto* body = node ? node->getComponent<Box2dBody>() : nullptr;
    const PoolHandle self = handle;
    if (body) {
        auto it = std::find_if(m_dropped.begin(), m_dropped.end(),
                               [body](const DroppedShard& r) { return r.body == body->handle; });
        if (it != m_dropped.end()) {
            // Undoes the damping set by moveShardTo, which would otherwise stay on the shard
            // outside the area.
            body->resetLinearDamping();
            // Removed before the event below, so listeners find the shard already gone from
            // droppedShards.
            m_dropped.erase(it);
            const auto* grabable = node->getComponent<Grabable>();
            if (grabable && grabable->isGrabbed()) {
                dropZoneSend("pedestalInactive", this);
                if (resolveComponent<ShardDropZone>(self) != this)
                    return;
            }
        }
    }
    if (m_dropped.empty())
        setActive(false);
}

} // namespace KorrinGames
