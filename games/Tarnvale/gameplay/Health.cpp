/*
 * Keeps a node's health and turns "damage", "heal" and "revive" into health changes and the events
 * that announce them. Both onDamage and heal note the low and critical states, change m_health,
 * and then send the threshold events for what was crossed. The alive tag is added at SceneLoaded
 * and on revive, and removed when damage takes health to zero. Invincibility is a flag tested by
 * onDamage, and one reusable task, created at SceneLoaded, clears it after startInvincible.
 */
#include "Tarnvale/gameplay/Health.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>

namespace KorrinGames {

void Health::declareProperties(KRN::ComponentProperties<Health>& p)
{
    p.field("healthMax", &Health::m_healthMax, &Def::healthMax);
    p.field("health", &Health::m_health, &Def::health);
    // Writing this property calls heal(), so the written value is added to the health and does not
    // replace it.
    p.wo("heal", &Health::heal, "visible=false");
    p.ro("invincible", &Health::invincible);
    p.ro("alive", &Health::alive);
    p.ro("low", &Health::low);
    p.ro("critical", &Health::critical);
    p.field("criticalThresholdFactor", &Health::m_criticalThresholdFactor, &Def::criticalThresholdFactor,
            "step=0.05 min=0 max=1");
    p.field("lowThresholdFactor", &Health::m_lowThresholdFactor, &Def::lowThresholdFactor, "step=0.05 min=0 max=1");
    p.ro("coins", &Health::coins);
    p.ro("coinsMax", &Health::coinsMax);
    p.callback("kill", &Health::kill);
}

void Health::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        // Pool slots are reused: nothing of an earlier life stays.
        m_invincible = false;
        m_hasDamageDirector = false;
        m_invincibleTask = KRN::PoolHandle();
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::Node* node = owner();
        // The saved health only counts for a node restored from progress.
        if (!node->loadedFromDump())
            m_health = m_healthMax;
        m_invincible = false;
        // Looked up once and remembered for onDamage, so a director added to the node afterwards
        // is not noticed until the next SceneLoaded.
        m_hasDamageDirector =
            KRN::ComponentManager::getComponent(KRN::FindFixedSymbol("DamageDirector"), node->components()) != nullptr;
        // A node carried over from the last level may still have its task; a new one is made only
        // when the handle is no longer valid.
        if (!the<KRN::TaskManager>()->isValid(m_invincibleTask))
            m_invincibleTask = KRN::createTask<&Health::endInvincible>(this);
        if (alive())
            node->addTags(GameTags::alive, false);
        // Again for a node carried over from the last level, whose unload
        // dropped every event.
        listen(active());
        break;
    }
    case KRN::InitStage::LevelStarted:
        // Health restored below a threshold never crosses it in onDamage, so the state is
        // announced here once.
        if (alive()) {
            if (low())
                send("healthLow", this);
            if (critical())
                send("healthCritical", this);
        }
        break;
    default:
        break;
    }
}

void Health::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_invincibleTask, true);
    m_invincibleTask = KRN::PoolHandle();
    Super::deInit();
}

void Health::setActive(bool active)
{
    Super::setActive(active);
    listen(active);
}

void Health::listen(bool on)
{
    KRN::Node* node = owner();
    if (!node)
        return;
    // A signal binds an object once, so connecting again changes nothing;
    // the subscription record is kept single the same way.
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* damage = events->getEvent(node, "damage");
    KRN::Event* heal = events->getEvent(node, "heal");
    KRN::Event* revive = events->getEvent(node, "revive");
    if (on) {
        damage->connectMethod<Health, &Health::onDamage>(this);
        heal->connectMethod<Health, &Health::onHeal>(this);
        revive->connectMethod<Health, &Health::onRevive>(this);
    }
    for (KRN::Event* e : {damage, heal, revive}) {
        if (!on)
            e->disconnect(this);
        events->removeSubscriber(this, e);
        if (on)
            events->addSubscriber(this, e);
    }
}

void Health::send(const char* event, void* payload) { the<KRN::EventManager>()->emitNodeEvent(owner(), event, payload); }

bool Health::alive() const { return m_health > 0.0f; }

// With a maximum of 3 and a factor of 0.25 the limit is 0.75: 0.7 is low, 0.75 is not.
bool Health::low() const { return m_health < m_healthMax * m_lowThresholdFactor; }

// With a maximum of 3 and a factor of 0.1, health of about 0.3 or less is critical. Zero health
// passes too, which is why the senders also ask alive().
bool Health::critical() const { return m_health <= m_healthMax * m_criticalThresholdFactor; }

float Health::coins() const { return float(SingleplayerSession::progressData.coins); }

void Health::heal(float amount)
{
    // Sent before the test for full health, so listeners hear of a heal even when it changes
    // nothing.
    send("healthReceived", this);
    if (!(m_health < m_healthMax))
        return;
    const bool wasLow = low();
    const bool wasCritical = critical();
    const float before = m_health;
    m_health = std::min(m_health + amount, m_healthMax);
    // Negative for a gain: going from 1 to 2 sends -1. The payload points to a local variable, so
    // a listener must not keep it.
    float change = before - m_health;
    send("healed", &change);
    if (m_health >= m_healthMax)
        send("fullyHealed", this);
    // With a maximum of 3 and default factors, healing from 0.5 to 1 sends "healthNotLow" but not
    // "healthNotCritical", since 0.5 was above the critical limit.
    if (wasLow && !low())
        send("healthNotLow", this);
    if (wasCritical && !critical())
        send("healthNotCritical", this);
}

void Health::onHeal(void* amount)
{
    if (amount)
        heal(*static_cast<const float*>(amount));
}

void Health::onDamage(void* damage)
{
    if (!damage || !(m_health > 0.0f) || m_invincible)
        return;
    const bool wasLow = low();
    const bool wasCritical = critical();
    m_health = std::max(0.0f, m_health - static_cast<const Damage*>(damage)->amount);
    KRN::Node* node = owner();
    // The tag goes before "damaged" is sent, so its listeners already see a fatally hit node as
    // not alive.
    if (!(m_health > 0.0f))
        node->removeTags(GameTags::alive, false);
    send("damaged", damage);
    // Health is read again here because a "damaged" listener may have raised it in the meantime.
    if (!m_hasDamageDirector && !(m_health > 0.0f))
        the<KRN::EventManager>()->emitEventIn(node, "die", nullptr, 0.0f);
    // Asked after the "damaged" listeners (a damage director among them) ran.
    if (!wasLow && low() && alive())
        send("healthLow", this);
    // One hit can cross both limits: from 1 to 0.2 of 3 sends "healthLow" first, then the two
    // critical events.
    if (!wasCritical && critical() && alive()) {
        send("healthCritical", this);
        send("healthTurnedCritical", this);
    }
}

void Health::kill()
{
    // Taking the usual damage path means that an invincible or dead node ignores this as it would
    // any hit.
    Damage damage = Damage::defaultDescriptor();
    damage.amount = 1000.0f;
    damage.kind = Damage::Scratch;
    onDamage(&damage);
}

void Health::setInvincible(bool on)
{
    // Set before sending, so a listener that asks invincible() gets the new value.
    m_invincible = on;
    KRN::Node* node = owner();
    send(on ? "invincible" : "vincible", node);
}

void Health::startInvincible(float seconds)
{
    setInvincible(true);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Cancelled with false, unlike in deInit, because the same task is added again below. A new
    // call replaces the remaining time: with 2 seconds left, a call with 5 ends 5 seconds from
    // now, not 7.
    tasks->cancel(m_invincibleTask, false);
    if (alive())
        tasks->addTask(seconds, m_invincibleTask, false, false);
}

void Health::onRevive(void*)
{
    // Going through heal() sends the usual healing and threshold events. They go out before the
    // alive tag is back, as heal() does not touch the tag.
    heal(m_healthMax - m_health);
    m_invincible = false;
    owner()->addTags(GameTags::alive, false);
}

KRN_REGISTER_COMPONENT(Health)

} // namespace KorrinGames
