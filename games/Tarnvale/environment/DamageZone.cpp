/*
 * Turns the enter and leave events of a trigger into "damage" events on the root of the node that
 * entered. An entry either hits at once or files a task under the root in m_pending; the task runs
 * damageLater, which passes the node to damage, and damage arms the same task again while the
 * entry is there. A leave removes the entry and so ends the repeats. Pre-solve contacts fill
 * m_normals beside this, and damage takes the push direction from there. The init stages build on
 * each other: the inert flag set at Created stops the trigger lookup at SceneLoaded.
 */
#include "Tarnvale/environment/DamageZone.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/PlayerCredit.h"
#include "Tarnvale/environment/TriggerListening.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dContact.h"
#include "components/logic/NodeFilter.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

void DamageZone::declareProperties(KRN::ComponentProperties<DamageZone>& p)
{
    p.field("interval", &DamageZone::m_interval, &Def::interval);
    p.field("amount", &DamageZone::m_amount, &Def::amount);
    p.field("recoverDuration", &DamageZone::m_recoverDuration, &Def::recoverDuration);
    p.field("invincibleDuration", &DamageZone::m_invincibleDuration, &Def::invincibleDuration);
    p.field("linearImpulse", &DamageZone::m_linearImpulse, &Def::linearImpulse);
    p.field("angularImpulse", &DamageZone::m_angularImpulse, &Def::angularImpulse);
    p.field("delay", &DamageZone::m_delay, &Def::delay);
    p.field<DamageKindEnum>("damageType", &DamageZone::m_damageType, &Def::damageType);
    p.field("amountPlayerFactor", &DamageZone::m_amountPlayerFactor, &Def::amountPlayerFactor,
            "step=0.1 min=0 max=100");
}

void DamageZone::makeInert(const char* text)
{
    // The flag also guards the notice, so a second call stays silent. onEnter tests it before it
    // damages or schedules anything.
    if (!m_inert)
        KRN::Notices::notify(KRN::WarnLevel::Warning, text, this);
    m_inert = true;
}

void DamageZone::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    KRN::EventManager* events = the<KRN::EventManager>();
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_bodyDynamic = false;
        m_inert = false;
        m_grabber = KRN::PoolHandle();
        m_nodeFilter = KRN::PoolHandle();
        m_pending.clear();
        m_normals.clear();
        break;
    case KRN::InitStage::Created: {
        m_grabber = KRN::PoolHandle();
        auto* body = static_cast<KRN::Box2dBody*>(
            node->getComponentByType(KRN::Box2dBody::_info.type, false, KRN::Symbol(), false, false));
        if (!body) {
            makeInert("no Box2dBody on the node, the zone stays inert");
            break;
        }
        // Read once here: the credit test in damage does not see a later change of the body type.
        m_bodyDynamic = body->bodyType() == b2_dynamicBody;
        body->setUsePreSolveEvent(true);
        KRN::Event* preSolve = events->getEvent(node, "onPreSolveCollision");
        preSolve->connectMethod<DamageZone, &DamageZone::onPreSolveCollision>(this);
        events->addSubscriber(this, preSolve);
        break;
    }
    case KRN::InitStage::SceneLoaded: {
        if (m_inert)
            break;
        // Unnamed: the first Trigger; named: the Trigger of that name, else the last one.
        auto* trigger = static_cast<KRN::Trigger*>(
            node->getComponentByType(KRN::Trigger::_info.type, false, name(), !name().empty(), false));
        if (!trigger) {
            makeInert("no Trigger on the node, the zone stays inert");
            break;
        }
        listenToTrigger<DamageZone, &DamageZone::onEnter, &DamageZone::onExit>(trigger, this);
        if (!name().empty()) {
            const KRN::Component* filter =
                node->getComponentByType(KRN::NodeFilter::_info.type, true, name(), false, false);
            // A null handle stands for "no filter", and onEnter then lets each root through.
            m_nodeFilter = filter ? filter->handle : KRN::PoolHandle();
        }
        break;
    }
    case KRN::InitStage::LevelStarted:
        m_grabber = playerGrabber();
        break;
    default:
        break;
    }
}

void DamageZone::deInit()
{
    // The tasks call back into this component, so they must not outlive it. The task manager
    // itself may already be gone at shutdown, hence the test.
    if (Singleton<KRN::TaskManager>::exists())
        for (const auto& entry : m_pending)
            the<KRN::TaskManager>()->cancel(entry.second, true);
    m_pending.clear();
    m_normals.clear();
    Super::deInit();
}

// Files the normal under the node that owns the touching body, not under its root; damage looks it
// up under the node it is given.
void DamageZone::onPreSolveCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    const KRN::Node* other = contact && contact->otherBody ? contact->otherBody->owner() : nullptr;
    if (!other)
        return;
    // The first normal since the last use wins.
    m_normals.emplace(other->handle, contact->getNormal());
}

// Does nothing for a root without a task, as on a leave when "delay" is 0 or below.
void DamageZone::forget(KRN::PoolHandle root)
{
    const auto it = m_pending.find(root);
    if (it == m_pending.end())
        return;
    the<KRN::TaskManager>()->cancel(it->second, true);
    m_pending.erase(it);
}

void DamageZone::forgetGone()
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (KRN::Node::get(it->first)) {
            ++it;
            continue;
        }
        the<KRN::TaskManager>()->cancel(it->second, true);
        it = m_pending.erase(it);
    }
    // Normals of a node that touched the body but was never damaged are dropped nowhere else
    // before deInit.
    std::erase_if(m_normals, [](const auto& entry) { return KRN::Node::get(entry.first) == nullptr; });
}

void DamageZone::onEnter(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node || m_inert)
        return;
    forgetGone();
    KRN::Node* root = node->root();
    const auto* filter = KRN::resolveComponent<KRN::NodeFilter>(m_nodeFilter);
    if (filter && !filter->filter(root))
        return;
    // One task per root: another part of the same object entering meanwhile starts no second
    // timer.
    if (m_pending.count(root->handle))
        return;
    if (m_delay > 0.0f) {
        // The task carries the entering node besides the root, because damage searches the normals
        // by node. The map entry is needed for repeats: damage re-arms only a task it finds there.
        const KRN::PoolHandle task = KRN::createTask<&DamageZone::damageLater>(this, node->handle, root->handle);
        m_pending[root->handle] = task;
        the<KRN::TaskManager>()->addTask(m_delay, task, false, false);
        return;
    }
    damage(root);
}

void DamageZone::onExit(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node)
        return;
    forget(node->root()->handle);
}

void DamageZone::damageLater(KRN::PoolHandle nodeHandle, KRN::PoolHandle root)
{
    KRN::Node* node = KRN::Node::get(nodeHandle);
    if (!node) {
        // Destroyed inside without a leave: nothing more to hurt.
        forget(root);
        return;
    }
    damage(node);
}

void DamageZone::damage(KRN::Node* node)
{
    if (!node)
        return;
    KRN::Node* root = node->root();
    // Kept as a handle because listeners called below may destroy the root; it is resolved anew
    // after they have run.
    const KRN::PoolHandle rootHandle = root->handle;
    if (active()) {
        Damage record = Damage::defaultDescriptor();
        // With an amount of 2 and a player factor of 0.5, a root tagged as player takes 1 and
        // another root takes 2.
        record.amount = m_amount * (root->hasAnyTags(GameTags::player) ? m_amountPlayerFactor : 1.0f);
        record.kind = m_damageType;
        record.recoverDuration = m_recoverDuration;
        record.invincibleDuration = m_invincibleDuration;
        record.angularImpulse = m_angularImpulse;

        KRN::V2f direction;
        const auto normal = m_normals.find(node->handle);
        if (normal != m_normals.end()) {
            direction = normal->second;
            // Used up by this hit: a repeat needs a newly recorded normal or falls back to the
            // direction from the pivot.
            m_normals.erase(normal);
        } else {
            direction = root->position() - owner()->pivotWorldPosition();
        }
        // A root exactly on the pivot gives a zero vector, which cannot be normalized; the push is
        // then zero. Otherwise (3, 4) becomes (0.6, 0.8), and a linearImpulse of 10 makes it (6,
        // 8).
        if (glm::dot(direction, direction) != 0.0f)
            direction = glm::normalize(direction);
        record.impulse = direction * m_linearImpulse;

        if (!m_grabber.isNull() && creditsPlayer(root)) {
            const KRN::Node* held = lastGrabbedRoot(m_grabber);
            const KRN::PoolHandle self = owner()->handle;
            // The zone rides on what the player holds or threw.
            if (m_bodyDynamic && held && held == owner()->root())
                announcePlayerDamage(owner(), &record);
            // The victim is what the player holds.
            KRN::Node* victim = KRN::Node::get(rootHandle);
            if (held && victim && held == victim)
                announcePlayerDamage(KRN::Node::get(self), &record);
        }
        if (KRN::Node* victim = KRN::Node::get(rootHandle))
            the<KRN::EventManager>()->emitNodeEvent(victim, "damage", &record);
    }
    // Inactive, the timers keep going.
    const auto pending = m_pending.find(rootHandle);
    // With a delay of 0.5 and an interval of 0.1, hits fall due about 0.5, 0.6 and 0.7 s after
    // entry. The lookup follows the events, so a leave they caused ends the repeats. At an
    // interval of 0 the entry remains until the leave, and onEnter keeps ignoring that root. An
    // immediate hit filed no entry and so never repeats.
    if (m_interval > 0.0f && pending != m_pending.end())
        the<KRN::TaskManager>()->addTask(m_interval, pending->second, false, false);
}

KRN_REGISTER_COMPONENT(DamageZone)

} // namespace KorrinGames
