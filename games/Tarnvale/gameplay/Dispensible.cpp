/*
 * Throws a small physics item out, lets it settle, then flies it to the player and removes it on
 * touch. Node events drive the stages: onSpawned leads to emit, which changes the fixture's
 * filters and leaves finalizeEmission and onSleep to put them back. onBeginContact first calls
 * prepareAttraction, whose target update then chases, and on a later solid contact queues a task
 * that ends in onCollected. The stages share m_attractor, which tells a waiting item from a flying
 * one, and the environment fixture's masks. Body and fixture are resolved from handles at each
 * use, so the methods return early once either is gone.
 */
#include "Tarnvale/gameplay/Dispensible.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/Health.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/NodeFilter.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdlib>

namespace KorrinGames {

namespace {

// Below this length a vector has no usable direction; see directionOf.
constexpr float kDispensibleZeroLength = 1e-6f;
constexpr float kDegreesToRadians = 0.017453292f;
// The same bits are added by emit and taken out by prepareAttraction, so a thrown item meets the
// level and a flying one does not.
constexpr uint16_t kEjectionCollision = GameCategories::environment | GameCategories::dynamic;
constexpr uint16_t kEjectionPassThrough = GameCategories::player | GameCategories::sliver;

// A draw of the C library's rand in [0, 1], both ends included.
double dispensibleRandom() { return double(std::rand()) / 2147483647.0; }

// The unit vector along d, so (3, 4) gives (0.6, 0.8). A near-zero d gives the zero vector instead
// of a division by zero, whose NaN would otherwise reach the body's velocity.
KRN::V2f directionOf(KRN::V2f d)
{
    const float length = glm::length(d);
    return length < kDispensibleZeroLength ? KRN::V2f(0.0f, 0.0f) : d / length;
}

// Removes a collected item at the end of the frame. It holds the item and
// the collector by handle: an item removed meanwhile (a container took it,
// its spawner's life time ran out) is left alone, and a collector gone by
// then is handed over as null.
struct DispensibleCollection {
    void run(KRN::PoolHandle item, KRN::PoolHandle collector)
    {
        // onCollected is virtual, so a subclass's override runs here too.
        if (Dispensible* dispensible = KRN::resolveComponent<Dispensible>(item))
            dispensible->onCollected(KRN::NodeManager::getNode(collector));
    }
};
// The task is bound to this static object and not to the item, so it can still run after the item
// is gone and find that out from the handle.
DispensibleCollection s_dispensibleCollection;

} // namespace

KRN_REGISTER_COMPONENT(Dispensible)

void Dispensible::declareProperties(KRN::ComponentProperties<Dispensible>& p)
{
    p.field("acceleration", &Dispensible::m_acceleration, &Def::acceleration);
    p.field("maxSpeed", &Dispensible::m_maxSpeed, &Def::maxSpeed);
    p.field("forceFactor", &Dispensible::m_forceFactor, &Def::forceFactor);
    p.field("gravityScale", &Dispensible::m_gravityScale, &Def::gravityScale);
    p.field("spawnTimeout", &Dispensible::m_spawnTimeout, &Def::spawnTimeout);
    p.field("spawnerSpeedFactor", &Dispensible::m_spawnerSpeedFactor, &Def::spawnerSpeedFactor);
    p.field("spawnSpeedRange", &Dispensible::m_spawnSpeedRange, &Def::spawnSpeedRange);
    p.field("ignoreFullyHealed", &Dispensible::m_ignoreFullyHealed, &Def::ignoreFullyHealed);
    p.field("ignoreLives", &Dispensible::m_ignoreLives, &Def::ignoreLives);
}

void Dispensible::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        // Pool slots are reused: nothing of an earlier life stays.
        m_playerHealth = m_body = m_environmentFixture = m_attractor = m_emissionTask = KRN::PoolHandle();
        // False also means steered, but the flag is read only while there is an attractor, and
        // prepareAttraction sets both together.
        m_directAttraction = false;
        break;
    case KRN::InitStage::Created: {
        KRN::Node* node = owner();
        if (!node)
            break;
        // Both companions are required before anything is connected: leaving here means no event
        // handlers, no save subscription and no ejection task.
        auto* b = static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false));
        KRN::Box2dFixture* f = node->getComponent<KRN::Box2dFixture>(KRN::Symbolize("environment"));
        if (!b || !f) {
            KRN::Notices::notify(KRN::WarnLevel::Warning,
                                 "needs a Box2dBody and a Box2dFixture named \"environment\" on its node; it stays inert",
                                 this);
            break;
        }
        m_body = b->handle;
        m_environmentFixture = f->handle;
        listenOnOwnNode<Dispensible, &Dispensible::onDispensed>(this, "dispensed");
        listenOnOwnNode<Dispensible, &Dispensible::onSpawned>(this, "spawned");
        listenOnOwnNode<Dispensible, &Dispensible::onBeginContact>(this, "environment_onBeginContact");
        subscribeGlobalSave(true);
        f->setUseBeginContactEvent(true);
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // One task is made per life and scheduled again by each emit, so an ejection creates no
        // new task.
        if (!tasks->isValid(m_emissionTask))
            m_emissionTask = KRN::createTask<&Dispensible::finalizeEmission>(this);
        m_attractor = KRN::PoolHandle();
        m_directAttraction = false;
        // Pre-solve events are needed only to let the player pass through an item it may not pick
        // up, so items without either setting do not ask for them.
        if (m_ignoreFullyHealed || m_ignoreLives) {
            listenOnOwnNode<Dispensible, &Dispensible::onPreSolveCollision>(this, "onPreSolveCollision");
            b->setUsePreSolveEvent(true);
        }
        break;
    }
    case KRN::InitStage::LevelStarted: {
        // Only an attraction switches the homing flight on.
        setActive(false);
        KRN::Node* player = SingleplayerSession::getPlayerNode();
        // The Health is looked up here only. With no player node the handle stays empty, and
        // ignorePickup then refuses every toucher.
        m_playerHealth = KRN::handleOf(player ? player->getComponent<Health>() : nullptr);
        break;
    }
    default:
        break;
    }
}

void Dispensible::deInit()
{
    // The manager can already be gone at shutdown. While it exists the task must be cancelled,
    // since it is bound to this component and would otherwise call into a reused pool slot.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_emissionTask, true);
    m_emissionTask = KRN::PoolHandle();
    subscribeGlobalSave(false);
    m_playerHealth = m_body = m_environmentFixture = m_attractor = KRN::PoolHandle();
    Super::deInit();
}

void Dispensible::subscribeGlobalSave(bool on)
{
    if (!Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    // Items come and go all level long: their record goes with them.
    KRN::Event* saved = on ? events->getEvent(KRN::Symbolize("userDataSaved"))
                           : events->findEvent(KRN::FindSymbol("userDataSaved"));
    if (!saved)
        return;
    // Removed first in both directions, so switching on twice does not leave two entries for this
    // item.
    events->removeSubscriber(this, saved);
    if (on) {
        saved->connectMethod<Dispensible, &Dispensible::onSync>(this);
        events->addSubscriber(this, saved);
    } else {
        saved->disconnect(this);
    }
}

void Dispensible::listenToSleep(bool on)
{
    if (on) {
        listenOnOwnNode<Dispensible, &Dispensible::onSleep>(this, "sleep");
        return;
    }
    // Both halves of the subscription are undone: the handler on the event and the event's entry
    // in the manager.
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* sleep = events->getEvent(owner(), "sleep");
    sleep->disconnect(this);
    events->removeSubscriber(this, sleep);
}

KRN::Box2dBody* Dispensible::body() const { return KRN::resolveComponent<KRN::Box2dBody>(m_body); }

KRN::Box2dFixture* Dispensible::environmentFixture() const
{
    return KRN::resolveComponent<KRN::Box2dFixture>(m_environmentFixture);
}

Health* Dispensible::playerHealth() const { return KRN::resolveComponent<Health>(m_playerHealth); }

KRN::Node* Dispensible::attractor() const { return KRN::NodeManager::getNode(m_attractor); }

// ---- Ejection

void Dispensible::onDispensed(void* payload) { onSpawned(payload); }

void Dispensible::onSpawned(void* spawnerNode)
{
    // The angle is drawn first, then the speed.
    const double angle = (dispensibleRandom() * 360.0 - 180.0) * kDegreesToRadians;
    const KRN::V2f direction(float(std::cos(angle)), float(std::sin(angle)));
    const float x = m_spawnSpeedRange.x;
    const float y = m_spawnSpeedRange.y;
    float speed = float(x + (y - x) * dispensibleRandom());
    const auto* spawner = static_cast<const KRN::Node*>(spawnerNode);
    // A null payload or a spawner without a body skips the slowing, and the item leaves at the
    // full drawn speed.
    if (const KRN::Box2dBody* carrier = spawner ? spawner->getComponent<KRN::Box2dBody>() : nullptr) {
        // The faster the spawner moves, the slower the item leaves it.
        const float t = m_spawnerSpeedFactor == 0.0f
                            ? 1.0f
                            : std::clamp(carrier->velocityLength() / m_spawnerSpeedFactor, 0.0f, 1.0f);
        // With the default range 10 to 30, a draw of 0.5 gives 20. A spawner moving at 10 against
        // a factor of 40 has t = 0.25, which leaves 15; from 40 upwards the item starts at rest. A
        // factor of 0 avoids the division and also gives 0.
        speed *= 1.0f - t;
    }
    emit(direction * speed, true);
}

void Dispensible::emit(KRN::V2f velocity, bool addEnvironmentCollision)
{
    KRN::Box2dBody* b = body();
    KRN::Box2dFixture* f = environmentFixture();
    if (!b || !f)
        return;
    b->setGravityScale(m_gravityScale);
    // Without the flag the collision mask stays as the template has it; the pass-through below is
    // applied in both cases.
    if (addEnvironmentCollision)
        f->overrideCollisionMask(kEjectionCollision, KRN::Override::Add);
    f->overrideExcludeMask(kEjectionPassThrough, KRN::Override::Add);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Two separate ends are set up here: the timer restores gravity and the exclude mask, while
    // the first sleep restores the collision mask. Either may come first, so neither handler
    // relies on the other.
    if (tasks->isValid(m_emissionTask))
        tasks->addTask(m_spawnTimeout, m_emissionTask, false, false);
    listenToSleep(true);
    b->setVelocity(velocity);
}

void Dispensible::finalizeEmission()
{
    // Only puts settings back, so running it again does no harm. That matters because onSync calls
    // it directly without cancelling the timer, and because an attraction leaves the timer
    // pending: a flight begun during the ejection keeps the ejection's gravity until the timer
    // fires.
    KRN::Box2dBody* b = body();
    KRN::Box2dFixture* f = environmentFixture();
    if (!b || !f)
        return;
    f->resetExcludeMask();
    b->setGravityScale(0.0f);
}

void Dispensible::onSleep(void*)
{
    if (KRN::Box2dFixture* f = environmentFixture())
        f->resetCollisionMask();
    // Later sleeps need no handling, so the handler takes itself off until the next emit.
    listenToSleep(false);
}

// ---- Contact

bool Dispensible::ignorePickup(KRN::Node* toucher) const
{
    // The lives test looks at the node that touched the item, while both health tests use the
    // player's Health stored at level start.
    if (m_ignoreLives && GameUtils::hasFullLives(toucher))
        return true;
    const Health* health = playerHealth();
    if (m_ignoreFullyHealed && GameUtils::hasFullHealth(health))
        return true;
    // No player's Health counts as alive.
    return !GameUtils::isAlive(health);
}

void Dispensible::onBeginContact(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    KRN::Box2dFixture* other = contact ? contact->otherFixture : nullptr;
    KRN::Node* toucher = other ? other->owner() : nullptr;
    KRN::Node* self = owner();
    if (!toucher || !self)
        return;
    // The other fixture's own filter may refuse this item; that is settled before any tags are
    // looked at.
    if (const KRN::NodeFilter* filter = other->nodeFilter(); filter && !filter->filter(self))
        return;
    if (!toucher->hasAllTags(GameTags::player | GameTags::alive))
        return;
    const bool sensor = other->sensor();
    const bool attracted = attractor() != nullptr;
    // Four cases follow. A sensor starts the flight if the item is not yet flying, and is ignored
    // if it is; a solid fixture is ignored before the flight and collects the item during it. The
    // pickup test is made only at the start, so a flight under way is not called off when the
    // bird's health fills up.
    if (sensor && !attracted && !ignorePickup(toucher)) {
        prepareAttraction(toucher, true);
        return;
    }
    if (sensor || !attracted)
        return;
    KRN::Box2dFixture* f = environmentFixture();
    // A second solid contact of the same step: the item is collected already.
    if (!f || !f->active())
        return;
    // Switched off before the event goes out, because the inactive fixture is what marks the item
    // as collected for the check above.
    f->setActive(false);
    // Both handles are copied before the event: its listeners may remove either node, and after
    // the emit only these copies are used.
    const KRN::PoolHandle item = handle;
    const KRN::PoolHandle collector = toucher->handle;
    the<KRN::EventManager>()->emitNodeEvent(self, "dispensibleCollected", toucher);
    // Contacts come inside the physics step: the node goes in the task pass.
    the<KRN::TaskManager>()->addTask(
        0.0f, KRN::createTask<&DispensibleCollection::run>(&s_dispensibleCollection, item, collector), true, false);
}

void Dispensible::onPreSolveCollision(void* payload)
{
    const Health* health = playerHealth();
    auto* contact = static_cast<KRN::Box2dContact*>(payload);
    if (!health || !contact || !contact->contact || !contact->otherFixture)
        return;
    KRN::Node* other = contact->otherFixture->owner();
    // Box2D enables a contact again in each step, so this holds for one step only and is repeated
    // for as long as the two overlap. Once ignorePickup turns false, the contact is solid again.
    if (other && other == health->owner() && ignorePickup(other))
        contact->contact->SetEnabled(false);
}

// ---- Homing

void Dispensible::prepareAttraction(KRN::Node* target, bool direct)
{
    m_attractor = target ? target->handle : KRN::PoolHandle();
    m_directAttraction = direct;
    setActive(true);
    KRN::Box2dBody* b = body();
    KRN::Box2dFixture* f = environmentFixture();
    if (!b || !f)
        return;
    // Damping would take speed off in every step and work against the acceleration of the flight.
    b->setLinearDamping(0.0f);
    // The ejection excluded the player, and collection needs a contact with the bird's solid
    // fixture, so that exclusion has to end before the flight.
    f->resetExcludeMask();
    // It flies through the level's geometry.
    f->overrideCollisionMask(kEjectionCollision, KRN::Override::Remove);
}

void Dispensible::update(KRN::UpdateStage::Enum)
{
    KRN::Node* target = attractor();
    if (!target) {
        // The attractor was destroyed: the item drifts on.
        if (m_attractor) {
            // Clearing the handle makes this branch run once. The item counts as unattracted
            // again, so a new sensor contact can start another flight.
            m_attractor = KRN::PoolHandle();
            setActive(false);
        }
        return;
    }
    KRN::Box2dBody* b = body();
    if (!b || !owner())
        return;
    if (m_directAttraction)
        flyDirect(target, b);
    else
        flySteered(target, b);
}

void Dispensible::flyDirect(KRN::Node* target, KRN::Box2dBody* b)
{
    const KRN::M23f& world = target->transformation();
    const KRN::V2f d = KRN::V2f(world[2]) - owner()->position();
    // The cap applies before the acceleration is added. With the defaults a speed of 20 becomes
    // 20.8, and at 150 or more the result is 150.8.
    const float speed = std::min(m_maxSpeed, b->velocityLength()) + m_acceleration;
    // The velocity is replaced outright, so a sideways drift is gone after one tick. Exactly on
    // the target the direction is zero and the item stops, then picks up again from the
    // acceleration alone.
    b->setVelocity(directionOf(d) * speed);
}

void Dispensible::flySteered(KRN::Node* target, KRN::Box2dBody* b)
{
    // onBeginContact asks for the direct flight, so this one runs only when a caller passes direct
    // as false.
    const KRN::V2f direction = directionOf(target->pivotWorldPosition() - b->position());
    const KRN::V2f v = b->velocity();
    const float desired = std::max(m_maxSpeed, glm::length(v) + m_acceleration);
    const KRN::V2f steering = direction * desired - v;
    // A fresh gain between 0 and 2 in each tick, 1 on average, makes the pull uneven. With the
    // default forceFactor of 3 the force is 0 to 6 times the velocity difference.
    const float k = float(2.0 * dispensibleRandom());
    b->applyForceAtCenter(steering * k * m_forceFactor, true);
}

// ---- Removal and saving

void Dispensible::onCollected(KRN::Node*)
{
    // The event "dispensibleCollected" has already gone out by now, so an override changes what
    // happens to the node, not who hears of the collection.
    KRN::Node* node = owner();
    if (!node)
        return;
    // In edit mode a node of a scene file only goes dark, so the edited level
    // still holds it; anything made at run time goes.
    if (KRN::EditMode::on() && !node->scope().empty())
        node->setActive(false);
    else
        KRN::NodeManager::destroy(node, false);
}

void Dispensible::onSync(void*)
{
    KRN::Box2dBody* b = body();
    KRN::Box2dFixture* f = environmentFixture();
    if (!b || !f)
        return;
    finalizeEmission();
    // The attractor is kept, so an item saved in direct flight starts again from rest: its next
    // speed is the acceleration alone, 0.8 by default.
    b->setVelocity(KRN::V2f(0.0f, 0.0f));
    f->resetCollisionMask();
    f->setActive(true);
}

} // namespace KorrinGames
