/*
 * Throws a character's body when it is stunned and restores it afterwards, in two stages. A "stun"
 * event goes through onStun to stun(), which sets dampings, flag and tag at once but parks the
 * impulses under m_pending. When the state machine reports entering "stunned" or "waterDamage",
 * enterStunned changes the parts' collision filters, turns gravity on and spends the parked
 * impulses. exitStunned restores the body, while recover clears flag and tag on events of its own,
 * so the two can end at different times.
 */
#include "Tarnvale/combat/Stunnable.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/gameplay/Health.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/State.h"

#include <cmath>
#include <cstring>

namespace KorrinGames {

namespace {

// Used two ways: as mask bits that let worldColliders hit the world, and as exclude bits that keep
// worldExcluders out of it.
constexpr uint16_t StunWorldBits = GameCategories::environment | GameCategories::dynamic;

} // namespace

void Stunnable::declareProperties(KRN::ComponentProperties<Stunnable>& p)
{
    p.accessor("hitImpulse", &Stunnable::hitImpulse, &Stunnable::setHitImpulse, &Def::hitImpulse);
    p.field("angularDamping", &Stunnable::m_angularDamping, &Def::angularDamping);
    p.field("linearDamping", &Stunnable::m_linearDamping, &Def::linearDamping);
    p.accessor("angularImpulse", &Stunnable::angularImpulse, &Stunnable::setAngularImpulse, &Def::angularImpulse);
    p.field("worldColliders", &Stunnable::m_worldColliders, &Def::worldColliders);
    p.field("worldExcluders", &Stunnable::m_worldExcluders, &Def::worldExcluders);
    p.field("deathImpulseAmplifier", &Stunnable::m_deathImpulseAmplifier, &Def::deathImpulseAmplifier,
            "step=1 min=0 max=100000");
    p.ro("stunned", &Stunnable::stunned);
    p.ro("cachedPosition", &Stunnable::cachedPosition);
}

void Stunnable::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        // Pool slots are reused: nothing of an earlier life stays.
        m_stunned = m_pending = m_bodyNoticed = false;
        m_health = m_body = KRN::PoolHandle();
        m_storedLinear = m_cachedPosition = KRN::V2f(0.0f, 0.0f);
        m_storedAngular = 0.0f;
        return;
    }
    if (stage != KRN::InitStage::Created)
        return;
    KRN::Node* node = owner();
    listenOnOwnNode<Stunnable, &Stunnable::onStunEvent>(this, "stun");
    listenOnOwnNode<Stunnable, &Stunnable::onRecover>(this, "recover");
    // Petrify::revive sends "revive" on its node, so a thaw also ends the stun flag of a bird that
    // has both components.
    listenOnOwnNode<Stunnable, &Stunnable::onRecover>(this, "revive");
    listenOnOwnNode<Stunnable, &Stunnable::onEnter>(this, "enterStunned");
    listenOnOwnNode<Stunnable, &Stunnable::onEnter>(this, "enterWaterDamage");
    listenOnOwnNode<Stunnable, &Stunnable::exitStunned>(this, "exitStunned");
    listenOnOwnNode<Stunnable, &Stunnable::exitStunned>(this, "exitWaterDamage");
    listenOnOwnNode<Stunnable, &Stunnable::exitDead>(this, "exitDead");
    listenGlobal<Stunnable, &Stunnable::onSyncEvent>(this, "userDataSaved");
    listenGlobal<Stunnable, &Stunnable::onSyncEvent>(this, "transcendingNodeSaved");
    m_health = KRN::handleOf(node->getComponent<Health>());
    m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
}

KRN::Box2dBody* Stunnable::body()
{
    KRN::Box2dBody* b = KRN::resolveComponent<KRN::Box2dBody>(m_body);
    // Told when a stun first needs it, so a node that is never stunned stays quiet.
    if (!b && !m_bodyNoticed) {
        m_bodyNoticed = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning, "has no Box2dBody: stuns neither slow nor throw it", this);
    }
    return b;
}

Health* Stunnable::health() const { return KRN::resolveComponent<Health>(m_health); }

void Stunnable::onStun(void* damage)
{
    if (!damage)
        return;
    const Damage& d = *static_cast<const Damage*>(damage);
    // With the default strengths, a linear impulse of (2, 1) becomes (80, 40) and a damping factor
    // of 1 becomes 3. A factor of -1 becomes -3, which makes stun() leave that damping alone.
    stun(d.impulse * m_hitImpulse, m_angularImpulse * d.angularImpulse, m_linearDamping * d.linearDampingFactor,
         m_angularDamping * d.angularDampingFactor);
}

void Stunnable::stun(KRN::V2f linearImpulse, float angularImpulse, float linearDamping, float angularDamping)
{
    if (KRN::Box2dBody* b = body()) {
        // NaN fails both tests: it keeps the damping too.
        if (linearDamping >= 0.0f)
            b->setLinearDamping(linearDamping);
        if (angularDamping >= 0.0f)
            b->setAngularDamping(angularDamping);
    }
    // Overwritten, not summed: of two stuns before the state is entered, the later one throws. A
    // stun during the state waits for the next entry.
    m_storedLinear = linearImpulse;
    m_storedAngular = angularImpulse;
    KRN::Node* node = owner();
    m_cachedPosition = node->worldPosition();
    m_pending = true;
    m_stunned = true;
    node->addTags(GameTags::stunned, false);
}

void Stunnable::enterStunned()
{
    KRN::Node* node = owner();
    const bool deadPlayer = node->hasAnyTags(GameTags::player) && !node->hasAnyTags(GameTags::alive);
    const uint16_t mask = deadPlayer ? 0 : StunWorldBits;
    // With no collision group set, Box2D needs the mask of each fixture to hold the other's
    // category, so the part gets both. For a dead player the mask is 0 and adds no world bits.
    for (KRN::Symbol path : m_worldColliders)
        overrideBodypartCollision(path, GameCategories::dynamic, mask, 0);
    for (KRN::Symbol path : m_worldExcluders)
        overrideBodypartCollision(path, 0, 0, StunWorldBits);
    KRN::Box2dBody* b = body();
    if (b && !node->hasAnyTags(GameTags::underwater))
        b->setModelGravityScale(1.0f);
    applyCachedStunImpulses();
}

float Stunnable::thrownSpin(KRN::V2f linearImpulse, float angularImpulse, KRN::V2f scale)
{
    // A body on the ground rolls the way it spins: a spin against a sideways
    // throw would roll it back, towards what hit it. So a sideways throw
    // spins it forward along the throw (clockwise to the east), whichever
    // way its rig is flipped.
    if (linearImpulse.x > 0.0f)
        return -std::abs(angularImpulse);
    // With a stored spin of 15, a throw of x = 80 gives -15 and x = -80 gives 15, whatever the
    // stored sign. At x = 0, scales of (-1, 1) and (-1, -1) both give -15.
    if (linearImpulse.x < 0.0f)
        return std::abs(angularImpulse);
    // Thrown straight up or down, or not at all: it tips over backwards, so a
    // mirrored rig (on either axis or both) spins the other way.
    return (scale.x < 0.0f || scale.y < 0.0f) ? -angularImpulse : angularImpulse;
}

void Stunnable::applyCachedStunImpulses()
{
    if (!m_pending)
        return;
    KRN::Box2dBody* b = body();
    if (!b)
        return;
    KRN::Node* node = owner();
    const float amplifier =
        node->hasAllTags(GameTags::player | GameTags::alive) ? m_deathImpulseAmplifier : 1.0f;
    // The direction is chosen from the stored throw, then both impulses get the same factor: at
    // 10, (80, 40) becomes (800, 400).
    b->applyAngularImpulse(thrownSpin(m_storedLinear, m_storedAngular, node->scale()) * amplifier, false);
    b->applyImpulseAtCenter(m_storedLinear * amplifier, true);
    // Cleared once a body has taken the throw, so entering again without a new stun adds none.
    m_pending = false;
}

void Stunnable::exitStunned(void* enteredState)
{
    // A body that dies while stunned stays limp.
    const auto* next = static_cast<const KRN::State*>(enteredState);
    if (next && std::strcmp(next->name().c_str(), "dead") == 0)
        return;
    KRN::Node* node = owner();
    // The dampings undone here were set in stun(), not in enterStunned. A null payload resets too.
    if (KRN::Box2dBody* b = body()) {
        b->resetLinearDamping();
        b->resetAngularDamping();
        if (!node->hasAnyTags(GameTags::underwater))
            b->resetModelGravityScale();
    }
    resetParts();
}

void Stunnable::recover()
{
    m_stunned = false;
    owner()->removeTags(GameTags::stunned, false);
}

void Stunnable::onSync()
{
    // A dead body's parts keep their overrides through a save; a living one loses them even in the
    // middle of a stun.
    if (GameUtils::isAlive(health()))
        resetParts();
}

void Stunnable::resetParts()
{
    // Works from the lists as they are now: a path taken out between entry and exit would keep its
    // overrides.
    for (KRN::Symbol path : m_worldColliders)
        resetBodypartCollision(path);
    for (KRN::Symbol path : m_worldExcluders)
        resetBodypartCollision(path);
}

void Stunnable::overrideBodypartCollision(KRN::Symbol path, uint16_t category, uint16_t mask, uint16_t exclude)
{
    if (KRN::Node* part = path.empty() ? nullptr : owner()->getChildByPath(path.c_str()))
        overrideBodypartCollision(part, category, mask, exclude);
}

void Stunnable::overrideBodypartCollision(KRN::Node* part, uint16_t category, uint16_t mask, uint16_t exclude)
{
    // A copy: a listener of the filter change may reorder the children.
    const std::vector<KRN::Node*> children = part->children();
    // The copy holds plain pointers: a listener may reorder the children but must not destroy one
    // during this walk.
    for (KRN::Node* child : children)
        overrideBodypartCollision(child, category, mask, exclude);
    if (KRN::Box2dFixture* fixture = part->getComponent<KRN::Box2dFixture>()) {
        // Zero bits add nothing, so worldExcluders change just in their exclude mask, and
        // worldColliders keep theirs as it was.
        fixture->overrideCollisionCategory(category, KRN::Override::Add);
        fixture->overrideCollisionMask(mask, KRN::Override::Add);
        fixture->overrideExcludeMask(exclude, KRN::Override::Add);
    }
}

void Stunnable::resetBodypartCollision(KRN::Symbol path)
{
    if (KRN::Node* part = path.empty() ? nullptr : owner()->getChildByPath(path.c_str()))
        resetBodypartCollision(part);
}

void Stunnable::resetBodypartCollision(KRN::Node* part)
{
    const std::vector<KRN::Node*> children = part->children();
    // Takes the same walk as the override, so the fixtures changed there are reached here.
    for (KRN::Node* child : children)
        resetBodypartCollision(child);
    if (KRN::Box2dFixture* fixture = part->getComponent<KRN::Box2dFixture>()) {
        fixture->resetCollisionCategory();
        fixture->resetCollisionMask();
        fixture->resetExcludeMask();
    }
}

KRN_REGISTER_COMPONENT(Stunnable)

} // namespace KorrinGames
