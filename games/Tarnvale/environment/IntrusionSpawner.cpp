/*
 * Turns the enter and leave events of a same-named Trigger into spawned effects. An entry may park
 * a one-off spawn in the single pending slot, and it spawns a stay node at once, recorded in a map
 * under the intruder's handle. Each update moves those followers to their intruders, rescales
 * their emission by speed, then empties the pending slot. A leaving or vanished intruder goes
 * through stopSpawner, which leaves the follower's end to a delayed task. Nodes are kept across
 * frames as handles and looked up at each use.
 */
#include "Tarnvale/environment/IntrusionSpawner.h"

#include "Tarnvale/environment/TriggerListening.h"
#include "components/box2d/Box2dBody.h"
#include "components/flow/Spawner.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(IntrusionSpawner)

namespace {

// The target of the followers' end tasks: it holds nothing, so a task
// outliving the spawner still works.
struct IntrusionFollowerEnd {
    void destroy(KRN::PoolHandle follower)
    {
        // The handle is looked up when the task runs, not when it is made, so a follower already
        // destroyed by then is left alone.
        if (KRN::Node* node = KRN::NodeManager::getNode(follower))
            KRN::NodeManager::destroy(node, false);
    }
};
IntrusionFollowerEnd intrusionFollowerEnd;

// An intruder without a body of its own counts as at rest.
float intrusionSpeedOf(const KRN::Box2dBody* body) { return body ? body->velocityLength() : 0.0f; }

KRN::Box2dBody* intrusionBodyOf(const KRN::Node* node)
{
    return static_cast<KRN::Box2dBody*>(
        node->getComponentByType(KRN::Box2dBody::_info.type, true, KRN::EmptySymbol, false, false));
}

} // namespace

void IntrusionSpawner::declareProperties(KRN::ComponentProperties<IntrusionSpawner>& p)
{
    p.field<KRN::PropertyType::Name>("enterSpawnerName", &IntrusionSpawner::enterSpawnerName, &Def::enterSpawnerName);
    p.field<KRN::PropertyType::Name>("staySpawnerName", &IntrusionSpawner::staySpawnerName, &Def::staySpawnerName);
    p.field<KRN::PropertyType::Name>("leaveSpawnerName", &IntrusionSpawner::leaveSpawnerName, &Def::leaveSpawnerName);
    p.field("velocityThresholdEnter", &IntrusionSpawner::velocityThresholdEnter, &Def::velocityThresholdEnter,
            "step=0.1 min=0");
    p.field("velocityThresholdLeave", &IntrusionSpawner::velocityThresholdLeave, &Def::velocityThresholdLeave,
            "step=0.1 min=0");
    p.field("useVelocityDependence", &IntrusionSpawner::useVelocityDependence, &Def::useVelocityDependence);
    p.field("minVelocity", &IntrusionSpawner::minVelocity, &Def::minVelocity);
    p.field("maxVelocity", &IntrusionSpawner::maxVelocity, &Def::maxVelocity);
    p.field("gpuParticles", &IntrusionSpawner::gpuParticles, &Def::gpuParticles);
    p.ro("intruderSpeed", &IntrusionSpawner::intruderSpeed, " readonly=true ");
}

IntrusionSpawner::~IntrusionSpawner() = default;

void IntrusionSpawner::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_followers.clear();
        m_pending = false;
        m_pendingName = KRN::Symbol();
        m_intruderSpeed = 0.0f;
        m_reportedSpawner = false;
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded || !owner())
        return;
    // The trigger of exactly this name (an unnamed one for an unnamed spawner).
    for (KRN::Component* c : owner()->components())
        if (c->info() && c->info()->type == KRN::Trigger::_info.type && c->name() == name()) {
            listenToTrigger<IntrusionSpawner, &IntrusionSpawner::onEnter, &IntrusionSpawner::onLeave>(
                static_cast<KRN::Trigger*>(c), this);
            // The first match ends the search, so a second Trigger of the same name is not
            // listened to.
            return;
        }
}

void IntrusionSpawner::deInit()
{
    // Followers still running stay: the spawned nodes are the scene's.
    m_followers.clear();
    // A one-off spawn still waiting for its update is dropped here, not carried out.
    m_pending = false;
    Super::deInit();
}

KRN::Component* IntrusionSpawner::spawner(KRN::Symbol name)
{
    if (name.empty() || !owner())
        return nullptr;
    KRN::Component* found = owner()->getComponentByType(KRN::Spawner::_info.type, false, name, false, false);
    // One flag serves all the names: after the first missing spawner is noticed, another stays
    // silent until the Allocated stage clears the flag.
    if (!found && !m_reportedSpawner) {
        m_reportedSpawner = true;
        const std::string text = "no Spawner named \"" + std::string(name.c_str()) + "\"; it spawns nothing";
        KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
    }
    return found;
}

void IntrusionSpawner::scheduleEffect(KRN::Node* intruder, KRN::Symbol spawnerName, float threshold)
{
    if (spawnerName.empty())
        return;
    // A threshold of zero or less lets even a resting intruder through. A positive one must be
    // exceeded: with 10, a speed of 10 spawns nothing. The position is taken now, so the later
    // spawn still appears where the intruder crossed.
    if (threshold <= 0.0f || intrusionSpeedOf(intrusionBodyOf(intruder)) > threshold)
        scheduleSpawnAtPosition(spawnerName, intruder->pivotWorldPosition());
}

void IntrusionSpawner::onEnter(void* payload)
{
    auto* intruder = static_cast<KRN::Node*>(payload);
    if (!intruder)
        return;
    // The threshold governs only the one-off effect; a slow intruder still gets its follower
    // below.
    scheduleEffect(intruder, enterSpawnerName, velocityThresholdEnter);
    auto* stay = static_cast<KRN::Spawner*>(spawner(staySpawnerName));
    if (!stay)
        return;
    std::vector<KRN::PoolHandle> handles;
    stay->spawn(1, &handles);
    KRN::Node* follower = handles.empty() ? nullptr : KRN::NodeManager::getNode(handles.back());
    if (!follower)
        return;
    VisInfo info;
    info.body = intrusionBodyOf(intruder);
    info.gpuParticles = follower->getComponent<KRN::GpuParticleSystem>();
    info.particles = static_cast<KRN::ParticleSystem*>(
        follower->getComponentByType(KRN::ParticleSystem::_info.type, false, KRN::EmptySymbol, false, false));
    info.node = follower->handle;
    // An intruder that has a follower keeps it; the new node stays where it came out.
    const auto [entry, inserted] = m_followers.emplace(intruder->handle, info);
    // The follower starts at the rate for the entry speed without waiting for an update. If the
    // intruder already had an entry, that older follower is adjusted, not the new node.
    adaptEmissionRate(entry->second, intrusionSpeedOf(info.body.get()));
    (void)inserted;
    follower->setPosition(follower->pivotWorldPosition());
    follower->setDirty();
    follower->setBoundingBoxDirty(true, true);
}

void IntrusionSpawner::onLeave(void* payload)
{
    auto* intruder = static_cast<KRN::Node*>(payload);
    if (!intruder)
        return;
    scheduleEffect(intruder, leaveSpawnerName, velocityThresholdLeave);
    const auto entry = m_followers.find(intruder->handle);
    if (entry != m_followers.end())
        stopSpawner(entry);
}

void IntrusionSpawner::scheduleSpawnAtPosition(KRN::Symbol spawnerName, KRN::V2f position)
{
    m_pending = true;
    m_pendingName = spawnerName;
    m_pendingPosition = position;
}

void IntrusionSpawner::spawnAtPosition(KRN::Symbol spawnerName, KRN::V2f position)
{
    // Cleared before the lookup, so a request whose spawner is missing or yields no node is given
    // up, not repeated at each update.
    m_pending = false;
    auto* found = static_cast<KRN::Spawner*>(spawner(spawnerName));
    if (!found)
        return;
    std::vector<KRN::PoolHandle> handles;
    found->spawn(1, &handles);
    KRN::Node* spawned = handles.empty() ? nullptr : KRN::NodeManager::getNode(handles.back());
    if (!spawned)
        return;
    const KRN::Layer::Value layer = owner()->layer();
    spawned->setLayer(layer);
    spawned->inheritLayer(layer);
    spawned->setPosition(position);
    spawned->setDirty();
    spawned->setBoundingBoxDirty(true, true);
}

void IntrusionSpawner::adaptEmissionRate(const VisInfo& info, float speed)
{
    if (!useVelocityDependence)
        return;
    KRN::ParticleSystem* particles = info.particles.get();
    // A GPU system on the follower takes precedence: the rate is left alone, even if there is a
    // ParticleSystem too.
    if (info.gpuParticles.get() && KRN::NodeManager::getNode(info.node)) {
        const std::string text = std::string("cannot adapt emissionrate of gpu particle system dynamically! ") +
                                 (owner() ? owner()->fullName().c_str() : "");
        KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
        return;
    }
    if (!particles || !KRN::NodeManager::getNode(info.node))
        return;
    float factor = 1.0f;
    // With the defaults 5 and 100, a speed of 52.5 gives (52.5 - 5) / 95 = 0.5, and a speed of 5
    // or less gives 0, so a resting intruder's follower emits nothing. Equal limits would divide
    // by zero; the factor then stays 1.
    if (minVelocity != maxVelocity)
        factor = std::clamp((speed - minVelocity) / (maxVelocity - minVelocity), 0.0f, 1.0f);
    // Scaled from the saved rate, not the current one, so repeated calls do not compound.
    particles->setEmissionRate(particles->savedEmissionRate() * factor);
}

// Returns the iterator after the erased entry, which update() needs to go on with its walk, since
// erasing invalidates the one passed in.
IntrusionSpawner::Followers::iterator IntrusionSpawner::stopSpawner(Followers::iterator entry)
{
    const VisInfo& info = entry->second;
    if (KRN::NodeManager::getNode(info.node)) {
        // Without particles there is nothing to live out: it goes at once.
        float delay = 0.0f;
        if (const KRN::GpuParticleSystem* gpu = info.gpuParticles.get()) {
            delay = gpu->lifetimeRange.x;
        } else if (KRN::ParticleSystem* particles = info.particles.get()) {
            // A lifetime of 2 with a range of 0.5 keeps the node for 2.5 after its system is
            // disabled.
            delay = particles->lifetime() + particles->lifetimeRange();
            particles->setEnabled(false);
        }
        const KRN::PoolHandle task = KRN::Task1<void, KRN::PoolHandle>::createTask<
            IntrusionFollowerEnd, &IntrusionFollowerEnd::destroy>(&intrusionFollowerEnd, info.node);
        the<KRN::TaskManager>()->addTask(std::max(delay, 0.0f), task, true, false);
    }
    // The entry goes at once although the node may live on, so an intruder that comes back
    // meanwhile gets a new follower.
    return m_followers.erase(entry);
}

void IntrusionSpawner::update(KRN::UpdateStage::Enum)
{
    float maxSpeed = 0.0f;
    for (auto entry = m_followers.begin(); entry != m_followers.end();) {
        KRN::Node* intruder = KRN::NodeManager::getNode(entry->first);
        if (!intruder) {
            // Gone while inside: it left, without an exit effect.
            entry = stopSpawner(entry);
            continue;
        }
        const VisInfo& info = entry->second;
        // A follower destroyed early leaves its entry in place: only the positioning is skipped,
        // and the intruder's speed still counts below.
        if (KRN::Node* follower = KRN::NodeManager::getNode(info.node)) {
            follower->setPosition(intruder->pivotWorldPosition());
            follower->setDirty();
            follower->setBoundingBoxDirty(true, true);
        }
        const float speed = intrusionSpeedOf(info.body.get());
        maxSpeed = std::max(maxSpeed, speed);
        adaptEmissionRate(info, speed);
        ++entry;
    }
    // The fastest of the intruders that have an entry, so 0 when there is none, as without a stay
    // spawner.
    m_intruderSpeed = maxSpeed;
    if (m_pending)
        spawnAtPosition(m_pendingName, m_pendingPosition);
}

} // namespace KorrinGames
