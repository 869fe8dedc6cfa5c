/*
 * Runs a sliver through being thrown out, flying back, being caught by an altar and being
 * collected. One task, made at level start, carries the flight home: dispensing queues it with a
 * delay, an altar contact takes it off the queue, and an altar that fills without this sliver
 * queues it again at once. Contacts that are not an altar's sensor go to the base class. The
 * dispensed flag decides what a sync does, and the player and the identity are held by handle,
 * since either may be gone when needed.
 */
#include "Tarnvale/gameplay/orbs/Sliver.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/NodeFilter.h"
#include "components/flow/UniqueObject.h"
#include "components/flow/UniqueObjectContainer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "gameflow/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"

#include <cmath>
#include <cstdlib>

namespace KorrinGames {

namespace {

constexpr float kSliverDegreesToRadians = 0.017453292f;

// A draw of the C library's rand in [0, 1].
float sliverRandom() { return float(double(std::rand()) / 2147483647.0); }

// Turns v from the x axis towards the y axis for positive angles: (1, 0) by 90 degrees becomes (0,
// 1). The length is unchanged, so a direction keeps its speed factor.
KRN::V2f rotated(KRN::V2f v, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The body of the first playable character: the bird a thrown sliver
// takes its motion from.
KRN::Box2dBody* firstCharacterBody()
{
    std::vector<KRN::Component*> found;
    KRN::ComponentManager::getComponents(found, PlayableCharacter::_info.type);
    KRN::Node* bird = found.empty() ? nullptr : found.front()->owner();
    return bird ? bird->getComponent<KRN::Box2dBody>() : nullptr;
}

} // namespace

KRN_REGISTER_COMPONENT(Sliver)

void Sliver::declareProperties(KRN::ComponentProperties<Sliver>& p)
{
    p.field("dispenseTimeout", &Sliver::m_dispenseTimeout, &Def::dispenseTimeout);
    p.field("emissionSpeed", &Sliver::m_emissionSpeed, &Def::emissionSpeed);
    p.field("emissionVariance", &Sliver::m_emissionVariance, &Def::emissionVariance);
}

void Sliver::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_uniqueObject = m_returnTask = KRN::PoolHandle();
        m_wasDispensed = m_identityNoticed = m_playerNoticed = false;
    }
    // The flag is kept even by a sliver the base leaves inert; the same
    // connection as the base's, so it is made once.
    if (stage == KRN::InitStage::Created && owner())
        listenOnOwnNode<Dispensible, &Dispensible::onDispensed>(this, "dispensed");
    if (stage != KRN::InitStage::LevelStarted)
        return;
    // From here on a sync treats the sliver as one lying in the level, until it is dispensed.
    m_wasDispensed = false;
    // The player is held by handle: a bird gone by then gets no sliver back.
    const Health* health = playerHealth();
    const KRN::PoolHandle player = health && health->owner() ? health->owner()->handle : KRN::PoolHandle();
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // A level start can come again, so the earlier task is cancelled before its handle is
    // overwritten; otherwise it could no longer be reached and might still fire.
    tasks->cancel(m_returnTask, true);
    m_returnTask = KRN::createTask<&Sliver::returnTo>(this, player);
    KRN::Node* node = owner();
    KRN::UniqueObject* identity = node ? node->getComponent<KRN::UniqueObject>() : nullptr;
    m_uniqueObject = KRN::handleOf(identity);
    if (node && !identity && !m_identityNoticed) {
        m_identityNoticed = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning, "has no UniqueObject on its node; its collection is not kept",
                             this);
    }
}

void Sliver::deInit()
{
    // At shutdown the task manager may be gone before this component. While it exists, the task
    // must go, because it calls a method of this object.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_returnTask, true);
    m_returnTask = m_uniqueObject = KRN::PoolHandle();
    Super::deInit();
}

KRN::UniqueObject* Sliver::uniqueObject() const { return KRN::resolveComponent<KRN::UniqueObject>(m_uniqueObject); }

// Passes true for a direct attraction, which onBeginContact lets through its attractor check. A
// sliver on its way home can therefore still be collected or caught by an altar.
void Sliver::returnTo(KRN::PoolHandle player)
{
    if (KRN::Node* bird = KRN::NodeManager::getNode(player))
        prepareAttraction(bird, true);
}

// ---- Dispensing

void Sliver::onDispensed(void*)
{
    // Set before the branches below, so a sync also takes back a sliver that was thrown out by a
    // dead player.
    m_wasDispensed = true;
    const Health* health = playerHealth();
    KRN::Box2dBody* carrier = firstCharacterBody();
    if ((!health || !carrier) && !m_playerNoticed) {
        m_playerNoticed = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning,
                             "found no player Health or no playable character with a body; it does not return", this);
    }
    // Without a player it flies as for a dead one.
    if (!health || !carrier || !GameUtils::isAlive(health)) {
        // Any direction on the full circle is possible. This branch returns before the task is
        // queued, which is why such a sliver stays out.
        const float angle = sliverRandom() * 360.0f * kSliverDegreesToRadians;
        emit(KRN::V2f(std::cos(angle), std::sin(angle)) * m_emissionSpeed, true);
        return;
    }
    const KRN::V2f hint = GameUtils::nextProgressDirection();
    // With a variance of 5, a draw of 0 turns the hint by -5 degrees, 0.5 leaves it as it is and 1
    // turns it by +5.
    const float spread = (2.0f * m_emissionVariance * sliverRandom() - m_emissionVariance) * kSliverDegreesToRadians;
    const KRN::V2f direction = rotated(hint, spread);
    // The bird's velocity is added so that the throw is relative to its motion. With a hint of
    // length 1 and no spread, a speed of 50 from a bird flying the same way at 20 gives 70.
    emit(direction * m_emissionSpeed + carrier->velocity(), true);
    // The template's mask and the altars; not the ejection's environment.
    if (KRN::Box2dFixture* f = environmentFixture()) {
        f->resetCollisionMask();
        f->overrideCollisionMask(GameCategories::altar, KRN::Override::Add);
    }
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // The task exists only after LevelStarted; a sliver dispensed before that flies off without a
    // return being queued.
    if (tasks->isValid(m_returnTask))
        tasks->addTask(m_dispenseTimeout, m_returnTask, false, false);
}

// ---- Contact and altars

void Sliver::onBeginContact(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    KRN::Box2dFixture* other = contact ? contact->otherFixture : nullptr;
    KRN::Node* toucher = other ? other->owner() : nullptr;
    KRN::Node* self = owner();
    if (!toucher || !self)
        return;
    // The other fixture's filter is asked about this sliver's node, and a refusal ends the contact
    // before collection or capture is considered.
    if (const KRN::NodeFilter* filter = other->nodeFilter(); filter && !filter->filter(self))
        return;
    // Pulled into an altar: nothing else counts any more.
    if (attractor() && !directAttraction())
        return;
    // While the player is dead neither the base's contact handling nor an altar capture takes
    // place.
    if (!GameUtils::isAlive(playerHealth()))
        return;
    // Both conditions are needed: a solid fixture of the altar category is handled by the base
    // like any other contact.
    if (!(other->collisionCategoryBits() & GameCategories::altar) || !other->sensor()) {
        Dispensible::onBeginContact(payload);
        return;
    }
    // Taken off the queue so the timeout does not pull the sliver away from the altar. It passes
    // false, unlike the cancels in init and deInit, because onAltarFilled queues this same task
    // again.
    the<KRN::TaskManager>()->cancel(m_returnTask, false);
    // Passing false makes this a steered attraction, so the check above ignores further contacts
    // until the sliver is sent back to the bird.
    prepareAttraction(toucher->getChild(KRN::Symbolize("sliverCollisionPath"), false), false);
    if (KRN::Box2dFixture* f = environmentFixture())
        f->overrideExcludeMask(GameCategories::player, KRN::Override::Add);
    listenToAltar(toucher);
}

void Sliver::listenToAltar(KRN::Node* altar)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* filled = events->getEvent(altar, "consumerFilled");
    if (!filled)
        return;
    // Recorded with the manager, so a sliver stored or destroyed before the
    // altar fills is never called.
    filled->disconnect(this);
    // A sliver sent back can be caught by the same altar again. Removing the former link and its
    // record first keeps it to one call per fill.
    events->removeSubscriber(this, filled);
    filled->connectMethod<Sliver, &Sliver::onAltarFilled>(this);
    events->addSubscriber(this, filled);
}

void Sliver::onAltarFilled(void* container)
{
    const auto* altar = static_cast<const KRN::UniqueObjectContainer*>(container);
    // Stored in this altar means it has arrived, so it must not be called back.
    if (altar && altar->isStored(uniqueObject()))
        return;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    if (tasks->isValid(m_returnTask))
        tasks->addTask(0.0f, m_returnTask, false, false);
}

// ---- Collection and saving

void Sliver::onCollected(KRN::Node* collector)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    if (collector)
        events->emitNodeEvent(collector, "sliverCollected", this);
    if (KRN::Node* node = owner())
        events->emitNodeEvent(node, "sliverCollected", this);
    // Consumed after both events, so their listeners run before the identity changes hands, and
    // before the base finishes the collection.
    if (KRN::UniqueObject* identity = uniqueObject())
        the<KRN::UniqueObjectManager>()->consumeObject(identity);
    Dispensible::onCollected(collector);
}

void Sliver::onSync(void* payload)
{
    if (!m_wasDispensed) {
        Dispensible::onSync(payload);
        return;
    }
    // No save holds a sliver in flight: it is the player's again.
    if (KRN::UniqueObject* identity = uniqueObject())
        the<KRN::UniqueObjectManager>()->consumeObject(identity);
    // Comes after the identity is consumed, since that identity is a component looked up through
    // the node's parts and must still resolve.
    KRN::NodeManager::destroy(owner(), false);
}

} // namespace KorrinGames
