/*
 * Sorts what is inside a magpie's triggers and decides which magpie goes for the first shard.
 * selectTarget() refills the lists and picks this bird's target; update() later reads those lists,
 * computes one winner and writes it into the listed members. The birds therefore coordinate by
 * writing into each other's m_closest, and no common object holds the result.
 * forceClosestToShard() overrides the vote by lowering m_checkClosestMember until the reset task
 * raises it again. The flag is first raised at SceneLoaded, so no election runs before the
 * companions are looked up.
 */
#include "Tarnvale/creatures/bird/MagpieObserver.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/MagpieBrain.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MagpieObserver)

namespace {

// The node's component of exactly that class, or null.
template <class T>
T* magpieObserverExact(const KRN::Node* node)
{
    return node ? static_cast<T*>(node->getComponentByType(T::_info.type, false)) : nullptr;
}

// The live observer behind the handle, or null.
MagpieObserver* magpieObserverAt(KRN::PoolHandle h)
{
    MagpieObserver* m = h.isNull() ? nullptr : KRN::resolveComponent<MagpieObserver>(h);
    // elect() calls owner() on members without a check of its own, so an observer that has no node
    // must be dropped here.
    return m && m->owner() ? m : nullptr;
}

} // namespace

void MagpieObserver::declareProperties(KRN::ComponentProperties<MagpieObserver>& p)
{
    p.ro("isClosestToShard", &MagpieObserver::isClosestToShard).unsaved();
    p.ro("seesShard", &MagpieObserver::seesShard).unsaved();
    p.ro("seesPlayer", &MagpieObserver::seesPlayer).unsaved();
    // The election needs no tick's precision.
    p.setUpdateDelay(KRN::UpdateStage::TickControl, 0.1f);
}

void MagpieObserver::init(void* data, KRN::InitStage::Enum stage)
{
    CreaturesObserver::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_closest = m_player = m_grabber = m_brain = m_resetTask = KRN::PoolHandle();
        m_members.clear();
        m_shards.clear();
        m_checkClosestMember = false;
    } else if (stage == KRN::InitStage::SceneLoaded) {
        m_player = KRN::PoolHandle();
        selectClosest = false; // the order of the intruders decides
        m_closest = KRN::PoolHandle();
        m_checkClosestMember = true;
        m_grabber = KRN::handleOf(magpieObserverExact<Grabber>(owner()));
        m_brain = KRN::handleOf(magpieObserverExact<MagpieBrain>(owner()));
        // The handle outlives a single scene load, so the null check keeps a repeated SceneLoaded
        // from creating a second task; deInit() clears it.
        if (m_resetTask.isNull())
            m_resetTask = KRN::createTask<&MagpieObserver::resetCheckClosestMember>(this);
    }
}

void MagpieObserver::deInit()
{
    if (!m_resetTask.isNull() && Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_resetTask, true);
    m_resetTask = KRN::PoolHandle();
    m_members.clear();
    m_shards.clear();
    m_closest = m_player = KRN::PoolHandle();
    CreaturesObserver::deInit();
}

Grabber* MagpieObserver::grabber() const { return KRN::resolveComponent<Grabber>(m_grabber); }

MagpieBrain* MagpieObserver::brain() const { return KRN::resolveComponent<MagpieBrain>(m_brain); }

KRN::Box2dBody* MagpieObserver::body() const
{
    const Grabber* g = grabber();
    return g && g->owner() ? g->owner()->getComponent<KRN::Box2dBody>() : nullptr;
}

void MagpieObserver::selectTarget()
{
    filterIntruders();
    const std::vector<KRN::Node*> list = intruders();
    // Leaving before the lists are cleared means shards() may still return something, in which
    // case update() goes on electing with the old members.
    if (list.empty()) {
        setTarget(nullptr);
        return;
    }
    m_player = KRN::PoolHandle();
    m_shards.clear();
    // This observer is its own first member, so an election has a candidate even when no other
    // magpie is near.
    m_members.assign(1, handle);
    for (KRN::Node* node : list) {
        // The tags are tested in a fixed order and the first match settles the node: one tagged
        // both magpie and shard counts only as a magpie.
        if (node->hasAnyTags(GameTags::buzzard | GameTags::lynx))
            continue; // a predator: noticed, never a member
        if (node->hasAnyTags(GameTags::magpie)) {
            if (const MagpieObserver* m = magpieObserverExact<MagpieObserver>(node))
                m_members.push_back(m->handle);
        } else if (node->hasAnyTags(GameTags::shard)) {
            m_shards.push_back(node->handle);
        } else if (node->hasAnyTags(GameTags::player)) {
            // With several players inside, the last one in intruder order is kept.
            m_player = node->handle;
        }
    }
    const Grabber* g = grabber();
    // While the shard is held the target is the player, or null when none was seen; other shards
    // in view are ignored.
    if (g && g->hasShard()) {
        setTarget(seenPlayer());
        return;
    }
    const std::vector<KRN::Node*> seen = shards();
    // The call names KRN::Observer directly, so it does not go through a CreaturesObserver version
    // of selectTarget().
    if (seen.empty())
        KRN::Observer::selectTarget();
    else
        setTarget(seen.front());
}

// Only the first live shard counts. A magpie observer holding it wins outright, even if it is not
// in m_members; any other holder is ignored and distance decides.
MagpieObserver* MagpieObserver::elect() const
{
    const std::vector<KRN::Node*> seen = shards();
    if (seen.empty())
        return nullptr;
    KRN::Node* shard = seen.front();
    if (const Grabable* grabable = magpieObserverExact<Grabable>(shard))
        if (const KRN::Node* holder = grabable->firstHolder()) {
            // The first holder decides; a magpie holding it is elected.
            MagpieObserver* m =
                holder->hasAnyTags(GameTags::magpie) ? magpieObserverExact<MagpieObserver>(holder) : nullptr;
            if (m && m->owner())
                return m;
        }
    const KRN::V2f at = shard->worldPosition();
    MagpieObserver* best = nullptr;
    float bestDistance = 0.0f;
    for (MagpieObserver* m : members()) {
        const KRN::V2f d = m->owner()->worldPosition() - at;
        // Squared distances order the members just as real ones would, without a root: offsets (3,
        // 4) and (0, 6) give 25 and 36, so the first member wins.
        const float distance = glm::dot(d, d);
        // The strict comparison lets the earlier member win a tie, and as each sorted list starts
        // with its owner, a tie favours the observer that runs the election.
        if (!best || distance < bestDistance) {
            best = m;
            bestDistance = distance;
        }
    }
    return best;
}

void MagpieObserver::update(KRN::UpdateStage::Enum stage)
{
    CreaturesObserver::update(stage);
    if (!m_checkClosestMember)
        return;
    if (shards().empty()) {
        // Clearing the choice makes isClosestToShard() and hasMaster() both false, so with no
        // shard this magpie neither leads nor follows.
        m_closest = KRN::PoolHandle();
        return;
    }
    MagpieObserver* elected = elect();
    for (MagpieObserver* m : members())
        m->setClosestMember(elected);
}

void MagpieObserver::forceClosestToShard(MagpieObserver* m)
{
    m_checkClosestMember = false;
    setClosestMember(m);
    // Once the flag is down, this task is what lets elections resume without an outside call to
    // resetCheckClosestMember().
    if (!m_resetTask.isNull() && Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->addTask(1.0f, m_resetTask, false, false);
    if (m != this)
        return;
    // The flag stops only an observer's own election, so the others must be held as well or their
    // next vote would overwrite the choice here. Each of them receives an m that is not itself and
    // returns at the check above, so the calls go one level deep.
    for (MagpieObserver* other : members())
        if (other != this)
            other->forceClosestToShard(this);
}

bool MagpieObserver::isClosestToShard() const { return closestMember() == this; }

bool MagpieObserver::hasMaster() const
{
    const MagpieObserver* m = closestMember();
    return m && m != this;
}

MagpieObserver* MagpieObserver::closestMember() const { return magpieObserverAt(m_closest); }

void MagpieObserver::setClosestMember(MagpieObserver* member) { m_closest = KRN::handleOf(member); }

std::vector<MagpieObserver*> MagpieObserver::members() const
{
    std::vector<MagpieObserver*> live;
    for (KRN::PoolHandle h : m_members)
        if (MagpieObserver* m = magpieObserverAt(h))
            live.push_back(m);
    return live;
}

// A list set here lasts until the next sorting that finds an intruder. This observer is not added
// on its own; the caller has to include it.
void MagpieObserver::setMembers(const std::vector<MagpieObserver*>& members)
{
    m_members.clear();
    for (MagpieObserver* m : members)
        m_members.push_back(KRN::handleOf(m));
}

// Dead handles are skipped but stay stored, so when the first shard is destroyed the next one
// moves to the front without a new sorting.
std::vector<KRN::Node*> MagpieObserver::shards() const
{
    std::vector<KRN::Node*> live;
    for (KRN::PoolHandle h : m_shards)
        if (KRN::Node* node = KRN::NodeManager::getNode(h))
            live.push_back(node);
    return live;
}

KRN::Node* MagpieObserver::seenPlayer() const { return m_player.isNull() ? nullptr : KRN::NodeManager::getNode(m_player); }

void MagpieObserver::setSeenPlayer(KRN::Node* player) { m_player = player ? player->handle : KRN::PoolHandle(); }

} // namespace KorrinGames
