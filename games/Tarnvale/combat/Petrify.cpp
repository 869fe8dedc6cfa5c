/*
 * Turns a bird into a static frozen body and back, and drives the petrifier that starts such
 * freezes. Node events arrive through the listeners set in init; m_petrified tells which half of
 * the cycle runs, and m_lockTime, in game time, holds back the next change. What petrify() does to
 * radius, body, animation and effect, revive() undoes. A petrifier uses the same flag while
 * stunned or burning: its state events set it, and the end of a burn leads to revive(). A shard
 * hit just leaves a request for update().
 */
#include "Tarnvale/combat/Petrify.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdAnimator.h"
#include "componentsystem/ComponentRef.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/CameraTriggered.h"
#include "components/logic/Capacitor.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/PropertyActions.h"
#include "core/stateMachine/State.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace KorrinGames {

namespace {

constexpr float FrozenRadiusScale = 1.5f;
constexpr float CrystalGrowSeconds = 0.7f;
const char* const CrystalParts[] = {"crystalPart01", "crystalPart02", "crystalPart03", "crystalPart04"};

// Uniform in 0..1 from the C library's source, in the order the draws are made.
float unitRandom() { return float(std::rand()) / 2147483647.0f; }

double now() { return the<KRN::GameClock>()->gameTime(); }

KRN::Symbol stateOf(const KRN::Node* node)
{
    KRN::Symbol state;
    node->getPropertyValue("BirdStateMachine", "currentState", &state);
    return state;
}

bool named(KRN::Symbol symbol, const char* name) { return std::strcmp(symbol.c_str(), name) == 0; }

} // namespace

void Petrify::declareProperties(KRN::ComponentProperties<Petrify>& p)
{
    p.field("isPetrifier", &Petrify::m_isPetrifier, &Def::isPetrifier);
    p.field("stateFreezeDurations", &Petrify::m_stateFreezeDurations, &Def::stateFreezeDurations);
    p.field("stunDuration", &Petrify::m_stunDuration, &Def::stunDuration);
    p.field("petrifyMashDuration", &Petrify::m_petrifyMashDuration, &Def::petrifyMashDuration,
            "step=0.1 min=0 max=10");
    p.field("petrifyMashFactor", &Petrify::m_petrifyMashFactor, &Def::petrifyMashFactor, "step=0.25 min=0 max=20");
    p.ro("petrified", &Petrify::petrified);
    p.ro("isPetrifyable", &Petrify::isPetrifyable);
    p.ro("canHasFlail", &Petrify::canHasFlail);
    p.callback("freeze", &Petrify::freezeCallback).unsaved();
    p.callback("revive", &Petrify::reviveCallback).unsaved();
}

void Petrify::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        // Pool slots are reused: nothing of an earlier life stays.
        m_lockTime = 0.0;
        m_thawRequested = m_petrified = false;
        m_noticed.clear();
        m_pulse = m_body = KRN::PoolHandle();
        m_pulseBase = 0.0f;
        m_growDuration = CrystalGrowSeconds;
        return;
    }
    KRN::Node* node = owner();
    if (!node)
        return;
    if (stage == KRN::InitStage::Created) {
        // Looked up once: body() resolves this handle later, so a Box2dBody added to the node
        // afterwards is not picked up.
        m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
        return;
    }
    if (stage != KRN::InitStage::LevelStarted)
        return;
    if (m_isPetrifier) {
        // Its thaw shows ice instead; that sound no longer starts by itself.
        const KRN::Symbol none;
        node->setPropertyValue("SoundEvent", "depetrify", "playEvent", &none);
    }
    // The flag is read once here: switching "isPetrifier" later adds no stun or burn handling. A
    // petrifier hears the two death events as well, but petrify() turns it away.
    listenOnOwnNode<Petrify, &Petrify::onCatch>(this, "petrifyTrigger_onEnter");
    listenOnOwnNode<Petrify, &Petrify::onFreezeEvent>(this, "onOffscreenDeath");
    listenOnOwnNode<Petrify, &Petrify::onFreezeEvent>(this, "onPetrifyDeath");
    listenOnOwnNode<Petrify, &Petrify::hitByShard>(this, "shardCollision");
    if (m_isPetrifier) {
        listenOnOwnNode<Petrify, &Petrify::enterStunned>(this, "enterStunned");
        listenOnOwnNode<Petrify, &Petrify::exitStunned>(this, "exitStunned");
        listenOnOwnNode<Petrify, &Petrify::enterBurn>(this, "enterBurn");
        listenOnOwnNode<Petrify, &Petrify::exitBurn>(this, "exitBurn");
    }
}

void Petrify::deInit()
{
    // The manager may already be gone at shutdown. While it exists, a running pulse has to go, as
    // it keeps writing to the node's Capacitor.
    if (Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_pulse);
    m_pulse = KRN::PoolHandle();
    Super::deInit();
}

void Petrify::update(KRN::UpdateStage::Enum)
{
    if (!m_thawRequested)
        return;
    // Cleared before the attempt, so a hit during the lock time is dropped, not kept for later.
    // Frozen at 10.0 with the default 0.5, a hit at 10.3 does nothing; a new one is needed from
    // 10.5 on.
    m_thawRequested = false;
    revive(nullptr);
}

// onCatch asks this, petrify() does not: the lock after a thaw holds off petrifiers, while a death
// event or the callback can freeze the bird at once.
bool Petrify::isPetrifyable() const { return !m_petrified && !m_isPetrifier && now() >= m_lockTime; }

bool Petrify::canHasFlail() const
{
    bool canFly = false;
    return !m_petrified && !m_isPetrifier && owner() &&
           owner()->getPropertyValue("BirdStateMachine", "canFly", &canFly) && canFly;
}

KRN::Box2dBody* Petrify::body() const { return KRN::resolveComponent<KRN::Box2dBody>(m_body); }

void Petrify::missing(const char* what)
{
    // Compares text, not pointers, since growCrystal passes a temporary string; m_noticed keeps
    // its own copies for the same reason.
    if (std::find(m_noticed.begin(), m_noticed.end(), what) != m_noticed.end())
        return;
    m_noticed.emplace_back(what);
    const std::string text = std::string("has no ") + what + ": that step of freezing or thawing is skipped";
    KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
}

// The scale is absolute, not a factor on the present one, so repeated calls do not add up. The
// path is scaled before the fixtures are reset, as they take their shape from it.
void Petrify::rescaleRadius(float scale)
{
    KRN::Node* path = owner()->getChild(KRN::Symbolize("petrifyRadiusPath"), false);
    if (!path) {
        missing("child 'petrifyRadiusPath'");
        return;
    }
    path->setScale(KRN::V2f(scale, scale));
    path->setDirty();
    path->setBoundingBoxDirty(true, true);
    // The fixtures the path shapes; without one, the node's first. A bird's
    // first fixture may well be a reach or a sensor of another size.
    std::vector<KRN::Component*> fixtures;
    owner()->getComponents(&fixtures, KRN::Box2dFixture::_info.type, true, false, true);
    bool rebuilt = false;
    for (KRN::Component* c : fixtures) {
        auto* fixture = static_cast<KRN::Box2dFixture*>(c);
        if (named(fixture->pathNode(), "petrifyRadiusPath")) {
            fixture->resetFixtures();
            rebuilt = true;
        }
    }
    if (!rebuilt && !fixtures.empty())
        static_cast<KRN::Box2dFixture*>(fixtures.front())->resetFixtures();
}

void Petrify::showEffect(const char* name, bool on)
{
    if (auto* animator = owner()->getComponent<BirdAnimator>())
        animator->showEffects(name, on, true, true);
    else
        missing("BirdAnimator");
}

void Petrify::stopBody()
{
    if (KRN::Box2dBody* b = body())
        b->setVelocity(KRN::V2f(0.0f, 0.0f));
    else
        missing("Box2dBody");
}

void Petrify::petrify(void*)
{
    // A second freeze event while frozen ends here; it would otherwise push m_lockTime further out
    // and restart the crystal.
    if (!active() || m_petrified || m_isPetrifier || !owner())
        return;
    KRN::Node* node = owner();
    rescaleRadius(FrozenRadiusScale);
    if (KRN::Box2dBody* b = body())
        b->setModelBodyType(b2_staticBody);
    else
        missing("Box2dBody");
    if (auto* controller = node->getComponent<KRN::AnimationController>())
        controller->setPause(true);
    // With x at 0.5 a freeze at 12.0 sets 12.5, and a thaw at exactly 12.5 already passes. Lock
    // and flag are set before "freeze" is sent, so its listeners find the bird frozen.
    m_lockTime = now() + m_stateFreezeDurations.x;
    m_petrified = true;
    showEffect("freezeEffect", true);
    growCrystal();
    the<KRN::EventManager>()->emitNodeEvent(node, "freeze", this);
}

void Petrify::growCrystal()
{
    KRN::Node* crystal = owner()->getChildByPath("dynamicEffects.freezeEffect.freezeCrystal");
    if (!crystal)
        missing("crystal 'dynamicEffects.freezeEffect.freezeCrystal'");
    KRN::Node* parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        parts[i] = crystal ? crystal->getChild(KRN::Symbolize(CrystalParts[i]), false) : nullptr;
        if (crystal && !parts[i])
            missing((std::string("crystal part '") + CrystalParts[i] + "'").c_str());
        if (parts[i]) {
            // Shrunk at once, not when the growth starts: a part waiting out its delay would
            // otherwise show at its earlier size.
            parts[i]->setScale(KRN::V2f(0.0f, 0.0f));
            parts[i]->setDirty();
            parts[i]->setBoundingBoxDirty(true, true);
        }
    }
    m_growDuration = CrystalGrowSeconds;
    // The draws are made whatever is missing, so they stay in their order.
    const float size = 0.85f + 0.15f * unitRandom();
    // Braced values are evaluated left to right, so size takes the first draw and the later parts
    // the next three. A first draw of 0.4 gives a size of 0.85 + 0.06 = 0.91. The last delay is at
    // most 0.6, so growth ends within 1.3 seconds.
    const float delays[4] = {0.0f, 0.1f + 0.2f * unitRandom(), 0.1f + 0.4f * unitRandom(),
                             0.1f + 0.5f * unitRandom()};
    auto* all = new KRN::Actions::Parallel();
    for (int i = 0; i < 4; ++i) {
        if (!parts[i])
            continue;
        auto* grow = new KRN::Actions::ScaleNodeTo(parts[i], m_growDuration, KRN::V2f(size, size));
        if (i == 0)
            all->append(grow);
        else
            all->append(new KRN::Actions::Sequence({new KRN::Actions::Delay(delays[i]), grow, nullptr}));
    }
    // Not kept: the action holds its parts by handle and ends by itself.
    the<KRN::ActionManager>()->runAction(all);
}

// Serves both kinds, but a petrifier skips the body and animation steps, as petrify() never froze
// it. False means that nothing was changed, which onCatch relies on.
bool Petrify::revive(KRN::Node* reviver)
{
    if (!m_petrified || now() < m_lockTime || !owner())
        return false;
    KRN::Node* node = owner();
    // The same field now guards the other direction: with y at 1.0, a thaw at 20.0 keeps
    // petrifiers off until 21.0.
    m_lockTime = now() + m_stateFreezeDurations.y;
    m_petrified = false;
    if (!m_isPetrifier) {
        if (auto* controller = node->getComponent<KRN::AnimationController>())
            controller->setPause(false);
        rescaleRadius(1.0f);
        if (KRN::Box2dBody* b = body())
            b->setModelBodyType(b2_dynamicBody);
        else
            missing("Box2dBody");
        // Carries the reviver, which is null after a shard hit or the callback; "revive" below
        // carries the node itself.
        the<KRN::EventManager>()->emitNodeEvent(node, "unfreeze", reviver);
    }
    if (m_isPetrifier)
        showEffect("iceEffect", true);
    else
        showEffect("freezeEffect", false);
    if (auto* camera = node->getComponent<KRN::CameraTriggered>())
        camera->setInsideCamera(true);
    const bool inGame = true;
    node->setPropertyValue("BirdStateMachine", "isInGame", &inGame);
    the<KRN::EventManager>()->emitNodeEvent(node, "revive", node);
    return true;
}

void Petrify::onCatch(void* intruder)
{
    auto* other = intruder ? static_cast<KRN::Node*>(intruder)->getComponent<Petrify>() : nullptr;
    if (!active() || !other || !owner())
        return;
    if (m_isPetrifier) {
        if (m_petrified || other->m_isPetrifier || !other->isPetrifyable())
            return;
        // isPetrifyable knows nothing of the state machine, so burning and stunned birds are
        // spared here.
        const KRN::Symbol state = stateOf(other->owner());
        if (named(state, "burn") || named(state, "stunned"))
            return;
        the<KRN::EventManager>()->emitNodeEvent(other->owner(), "petrifyKill", this);
        stopBody();
        return;
    }
    if (other->m_isPetrifier || !other->m_petrified)
        return;
    // stopBody acts on this bird, not the thawed one, and during the lock time it keeps its speed.
    if (other->revive(owner()))
        stopBody();
}

void Petrify::hitByShard(void*)
{
    // Inside the physics step: the body cannot change type there.
    if (!m_isPetrifier && m_petrified)
        m_thawRequested = true;
}

// Sets the flag directly because petrify() refuses petrifiers; while it is on, onCatch lets birds
// pass.
void Petrify::enterStunned(void*)
{
    m_petrified = true;
    if (auto* capacitor = owner()->getComponent<KRN::Capacitor>())
        capacitor->setActive(false);
    else
        missing("Capacitor");
}

void Petrify::exitStunned(void* enteredState)
{
    const auto* next = static_cast<const KRN::State*>(enteredState);
    // Going on to "burn" keeps the flag, because exitBurn calls revive(), which without it would
    // show no ice and send no "revive". Another state, or a null payload, clears it here.
    if (!next || !named(next->name(), "burn"))
        m_petrified = false;
}

void Petrify::enterBurn(void*)
{
    KRN::Node* node = owner();
    auto* capacitor = node->getComponent<KRN::Capacitor>();
    if (!capacitor) {
        missing("Capacitor");
        return;
    }
    capacitor->setActive(true);
    KRN::ActionManager* actions = the<KRN::ActionManager>();
    // A burn within a running pulse starts over from the speed before it:
    // read mid-pulse, the raised speed would stay raised for good.
    if (actions->getAction(m_pulse)) {
        actions->removeAction(m_pulse);
    } else {
        m_pulseBase = 0.0f;
        node->getPropertyValue("Capacitor", "unchargeSpeed", &m_pulseBase);
    }
    const float from = m_pulseBase;
    // With a speed of 4 and the defaults, the pulse takes 0.75 seconds from 4 to 8 and 0.75 back.
    // A new burn at 6 starts again from 4, the kept base.
    const float peak = m_petrifyMashFactor * from;
    const float half = 0.5f * m_petrifyMashDuration;
    m_pulse = actions->runSequence(
        {new KRN::Actions::PropertyLerp<float>(node, "Capacitor", "unchargeSpeed", half, from, peak),
         new KRN::Actions::PropertyLerp<float>(node, "Capacitor", "unchargeSpeed", half, peak, from), nullptr});
}

// Needs the flag that exitStunned left on; after a burn that did not follow a stun it is off and
// nothing happens.
void Petrify::exitBurn(void*) { revive(nullptr); }

KRN_REGISTER_COMPONENT(Petrify)

} // namespace KorrinGames
