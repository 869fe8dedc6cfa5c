/*
 * Brings a dead bird back in steps held in m_phase: Idle, Scheduled, Indicating, Positioning. A
 * death hides the bird and schedules m_respawnTask; that calls startIndicating(), which announces
 * the return, and update() then searches frame by frame for a clear spot above the flail or its
 * holder. respawn() restores the bird and emits "revive", which its own handler answers by going
 * back to Idle. With m_manual set the search is left out and the bird returns where it is.
 */
#include "Tarnvale/gameplay/Respawn.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/NoticeOnce.h"
#include "Tarnvale/levels/DuskraceLevel.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "componentsystem/ComponentRef.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "actions/ActionManager.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "actions/RendererActions.h"
#include "gameflow/GameStateManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "components/box2d/Box2dUtils.h"

#include <algorithm>
#include <cmath>

// Two clocks: the delay before the announcement is a task on game time; the
// announcement's length and the shrinking height run on real time, so a
// slowed or paused game does not stretch the placing.

namespace KorrinGames {

namespace {

// Each missing part has its own bit in m_noticed. The values must stay separate powers of two, or
// one notice would silence another.
enum RespawnPart : unsigned {
    RespawnFlail = 1,
    RespawnBody = 2,
    RespawnEffect = 4,
    RespawnSound = 8,
    RespawnGrabber = 16,
    RespawnFlailBody = 32,
};

constexpr float kRespawnHeadroom = 3.0f;     // the tested point lies this far above the placing
constexpr float kRespawnPi = 3.14159265f;

double respawnRealTime() { return the<KRN::GameClock>()->realTime(); }

} // namespace

KRN_REGISTER_COMPONENT(Respawn)

void Respawn::declareProperties(KRN::ComponentProperties<Respawn>& p)
{
    p.field("indicatingDuration", &Respawn::m_indicatingDuration, &Def::indicatingDuration, "step=0.1 min=0 max=10");
    p.field("maxPositioningDuration", &Respawn::m_maxPositioningDuration, &Def::maxPositioningDuration,
            "step=0.1 min=0 max=10");
    p.field("distance", &Respawn::m_distance, &Def::distance, "step=1 min=0 max=30");
    p.field("invincibleDuration", &Respawn::m_invincibleDuration, &Def::invincibleDuration);
    p.field("respawnGlowDuration", &Respawn::m_respawnGlowDuration, &Def::respawnGlowDuration,
            "step=0.3 min=0 max=30");
    p.field("respawnGlowMaxSize", &Respawn::m_respawnGlowMaxSize, &Def::respawnGlowMaxSize, "step=1 min=0 max=500");
}

void Respawn::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_phase = Idle;
        m_respawnTask = KRN::createTask<&Respawn::startIndicating>(this);
        m_glowDoneTask = m_glowAction = KRN::PoolHandle();
        m_suddenDeath = m_quickRespawn = m_manual = m_candidateClear = m_hasRespawned = false;
        m_candidate = KRN::V2f(0.0f, 0.0f);
        m_lastRespawnTime = 0.0f;
        m_effect = m_glow = KRN::PoolHandle();
        m_noticed = 0;
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::Node* node = owner();
        if (!node)
            break;
        KRN::Node* child = node->getChild(KRN::Symbolize("respawnEffect"), false);
        auto* particles = child ? child->getComponent<KRN::ParticleSystem>() : nullptr;
        m_effect = KRN::handleOf(particles);
        present(particles, RespawnEffect, "no child \"respawnEffect\" with a ParticleSystem: no sparks announce it");
        setEffectEnabled(false);
        m_glow = KRN::handleOf(child ? child->getComponent<KRN::SpriteRenderer>(KRN::Symbolize("respawnGlow")) : nullptr);
        KRN::EventManager* events = the<KRN::EventManager>();
        auto connect = [&](KRN::Event* event, auto bind) {
            bind(event);
            events->addSubscriber(this, event);
        };
        const bool chase = Singleton<KRN::GameStateManager>::exists() &&
                           the<KRN::GameStateManager>()->currentLevelKind() == KRN::FixedSymbolize("Chase");
        if (chase) {
            connect(events->getEvent(node, "onOffscreenDeath"),
                    [this](KRN::Event* e) { e->connectMethod<Respawn, &Respawn::onOffscreenDeath>(this); });
            connect(events->getEvent(KRN::Symbolize("onSuddenDeath")),
                    [this](KRN::Event* e) { e->connectMethod<Respawn, &Respawn::onSuddenDeath>(this); });
        }
        connect(events->getEvent(node, "revive"),
                [this](KRN::Event* e) { e->connectMethod<Respawn, &Respawn::revive>(this); });
        setActive(true);
        break;
    }
    default:
        break;
    }
}

void Respawn::deInit()
{
    // The glow's action ends by running m_glowDoneTask, so it goes before the task does. Both
    // tasks call methods of this component and must not outlive it.
    if (Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_glowAction);
    m_glowAction = KRN::PoolHandle();
    if (Singleton<KRN::TaskManager>::exists()) {
        the<KRN::TaskManager>()->cancel(m_respawnTask, true);
        the<KRN::TaskManager>()->cancel(m_glowDoneTask, true);
    }
    m_respawnTask = m_glowDoneTask = KRN::PoolHandle();
    Super::deInit();
}

bool Respawn::present(const void* part, unsigned bit, const char* text) const
{
    return noticeOnce(this, m_noticed, part, bit, text);
}

KRN::Box2dBody* Respawn::body() const
{
    KRN::Node* node = owner();
    KRN::Box2dBody* b = node ? node->getComponent<KRN::Box2dBody>() : nullptr;
    present(b, RespawnBody, "its node has no Box2dBody: the bird is neither frozen nor moved");
    return b;
}

KRN::ParticleSystem* Respawn::effect() const { return KRN::resolveComponent<KRN::ParticleSystem>(m_effect); }
KRN::SpriteRenderer* Respawn::glow() const { return KRN::resolveComponent<KRN::SpriteRenderer>(m_glow); }

uint32_t Respawn::characterID() const
{
    uint32_t id = 0;
    if (KRN::Node* node = owner())
        node->getPropertyValue("PlayableCharacter", "characterID", &id);
    return id;
}

KRN::Color4f Respawn::characterColor() const
{
    KRN::Color4f color(1.0f, 1.0f, 1.0f, 1.0f);
    if (KRN::Node* node = owner())
        node->getPropertyValue("PlayableCharacter", "color", &color);
    return color;
}

void Respawn::setShow(bool show)
{
    if (KRN::Node* node = owner())
        node->setPropertyValue("BirdAnimator", "show", &show);
}

void Respawn::setEffectEnabled(bool on)
{
    if (KRN::ParticleSystem* particles = effect())
        particles->setEnabled(on);
}

// A state that is not a DuskraceLevel, or no state manager at all, gives the default. A negative
// value from the level is taken by scheduleRespawn() as no respawn.
float Respawn::levelDelay() const
{
    if (!Singleton<KRN::GameStateManager>::exists())
        return DefaultDelay;
    auto* level = dynamic_cast<DuskraceLevel*>(the<KRN::GameStateManager>()->currentState());
    return level ? level->respawnDuration(characterID()) : DefaultDelay;
}

// ---- Deaths

void Respawn::onOffscreenDeath(void*)
{
    if (KRN::Box2dBody* b = body())
        b->setModelActive(false);
    setShow(false);
    KRN::Node* node = owner();
    if (node)
        node->triggerPropertyCallback("IndicatePosition", "stopIndicating");
    float grace = 0.0f;
    if (node)
        node->getPropertyValue("PlayableCharacter", "outsideSurvivalTime", &grace);
    // Before the first respawn there is no respawn to be quick after.
    const float now = the<KRN::GameClock>()->currentTime();
    // The grace time outside the view does not count against the bird. With the last respawn at
    // 100, a grace of 3 and an invincible time of 5, a death at 107 is quick (5 > 107 - 103 = 4),
    // one at 108 is not (5 > 5 fails).
    m_quickRespawn = m_hasRespawned && m_invincibleDuration > now - (m_lastRespawnTime + grace);
    scheduleRespawn(false);
}

void Respawn::onSuddenDeath(void*)
{
    // The event is not tied to a node, so characters of other players hear it too and must drop
    // out here.
    if (SingleplayerSession::playerID(characterID()) != 0)
        return;
    // From now on scheduleRespawn() adds no task; the return is left to manualRespawn(), and
    // init() clears the flag at Allocated.
    m_suddenDeath = true;
    if (KRN::Node* node = owner())
        node->triggerPropertyCallback("PlayableCharacter", "acquireStartPosition");
    setEffectEnabled(false);
    manualRespawn(SuddenDeathDelay);
}

void Respawn::revive(void*) { m_phase = Idle; }

void Respawn::scheduleRespawn(bool force)
{
    // A death while a respawn is under way is ignored, so the delay is not started again.
    if (m_phase != Idle)
        return;
    m_phase = Scheduled;
    if (!m_suddenDeath) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        tasks->cancel(m_respawnTask, false);
        const float delay = m_quickRespawn || force ? QuickDelay : levelDelay();
        // A negative delay: dead until "revive".
        if (delay < 0.0f)
            return;
        tasks->addTask(delay, m_respawnTask, false, false);
    }
    the<KRN::EventManager>()->emitNodeEvent(owner(), "respawnStarted", this);
}

// Works from any phase and restarts the delay, unlike scheduleRespawn(), which needs Idle.
// m_manual keeps the place: update() then goes to manualPosition() and no flail is looked for.
void Respawn::manualRespawn(float delay)
{
    m_manual = true;
    if (KRN::Box2dBody* b = body())
        b->setModelActive(false);
    setShow(false);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    tasks->cancel(m_respawnTask, false);
    tasks->addTask(delay, m_respawnTask, false, false);
    m_phase = Scheduled;
    if (KRN::Node* node = owner())
        node->triggerPropertyCallback("IndicatePosition", "stopIndicating");
}

void Respawn::cancelRespawn()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_respawnTask, false);
    // Scheduled with no task pending is a standstill: update() does nothing and scheduleRespawn()
    // refuses, until "revive" or manualRespawn() moves things on.
    m_phase = Scheduled;
    setEffectEnabled(false);
}

// ---- The announcement and the placing

void Respawn::startIndicating()
{
    m_phase = Indicating;
    m_candidateClear = false;
    KRN::Node* node = owner();
    if (!node)
        return;
    const bool inGame = true;
    node->setPropertyValue("BirdStateMachine", "isInGame", &inGame);
    // A manual return stays where it is and is not announced to the node's listeners; the sound
    // and sparks below still come.
    if (!m_manual)
        the<KRN::EventManager>()->emitNodeEvent(node, "onIndicatingRespawn", this);
    auto* sound = node->getComponent<KRN::SoundEvent>(KRN::Symbolize("respawn"));
    if (present(sound, RespawnSound, "no SoundEvent \"respawn\" on its node: the respawn is silent"))
        sound->play(1.0f);
    // Kept as a moment, not a countdown, because positionAbove() also measures the shrinking of
    // the height from it.
    m_indicatingEnd = respawnRealTime() + m_indicatingDuration;
    if (KRN::ParticleSystem* particles = effect()) {
        KRN::Color4f color = characterColor();
        color.a = 0.0f;
        particles->color = color;
        particles->setEnabled(true);
    }
}

void Respawn::update(KRN::UpdateStage::Enum)
{
    if (m_phase != Indicating && m_phase != Positioning)
        return;
    // The phase moves on before the placing, so the bird can be back in the very frame the
    // announcement ends.
    if (m_phase == Indicating && respawnRealTime() >= m_indicatingEnd)
        m_phase = Positioning;
    if (m_manual)
        manualPosition();
    else
        positionAbove();
}

// Prefers the first holder of the flail that has a body, giving its place and velocity. With no
// such holder it is the centre of the flail's box and the flail's own velocity, or rest without a
// body. False only when there is no flail.
bool Respawn::getTargetValues(KRN::V2f* position, KRN::V2f* velocity) const
{
    KRN::Node* flail = KRN::NodeManager::getNode(KRN::Symbolize("flail"));
    if (!present(flail, RespawnFlail, "found no node \"flail\": the bird comes back where it is"))
        return false;
    *velocity = KRN::V2f(0.0f, 0.0f);
    if (const auto* grabable = flail->getComponent<Grabable>())
        for (KRN::Node* grabber : grabable->holders()) {
            const auto* b = grabber->getComponent<KRN::Box2dBody>();
            if (!b)
                continue;
            *position = b->position();
            *velocity = b->velocity();
            return true;
        }
    const KRN::AxisAlignedBox2f& box = flail->boundingBox();
    *position = (box.min + box.max) * 0.5f;
    const auto* own = flail->getComponent<KRN::Box2dBody>();
    if (present(own, RespawnFlailBody, "the \"flail\" has no Box2dBody: the bird comes back at rest"))
        *velocity = own->velocity();
    return true;
}

// Casts a ray from the target to the candidate to collect fixtures on the way; ReportFixture()
// judges them. The test can take m_candidateClear away but never sets it, so the caller sets it to
// true first.
void Respawn::testCandidate(KRN::V2f from)
{
    b2World* world = KRN::Box2dManager::world();
    const b2Vec2 a = KRN::Box2dUtils::worldToPhysics(from);
    const b2Vec2 b = KRN::Box2dUtils::worldToPhysics(m_candidate);
    // Box2D stops the program on a ray without length (a shrunk height lost
    // in a far coordinate) or with broken ends: such a spot counts as clear.
    if (!world || !b2IsValid(a.x) || !b2IsValid(a.y) || !b2IsValid(b.x) || !b2IsValid(b.y) ||
        !((b - a).LengthSquared() > 0.0f))
        return;
    world->RayCast(this, a, b);
}

// Asks whether the candidate lies inside a solid fixture, not whether something is in between: a
// platform the ray passes through does not block the spot. For Box2D -1 skips the fixture and goes
// on, 0 ends the ray, as one hit is enough.
float Respawn::ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float)
{
    if (fixture->GetFilterData().categoryBits == 0 || fixture->IsSensor())
        return -1.0f;
    if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), KRN::Box2dUtils::worldToPhysics(m_candidate))) {
        m_candidateClear = false;
        return 0.0f;
    }
    return -1.0f;
}

void Respawn::positionAbove()
{
    KRN::V2f p(0.0f, 0.0f), v(0.0f, 0.0f);
    if (!getTargetValues(&p, &v)) {
        // Nothing to chase: as after a sudden death, where it is.
        m_manual = true;
        // Waits out the announcement if it still runs; m_manual stays set until the placing, so
        // the next updates go there directly, even if a flail turns up.
        manualPosition();
        return;
    }
    float height = m_distance + kRespawnHeadroom;
    // The height shrinks so that the search ends. With distance 10 and a maximum of 2 seconds it
    // starts at 13, is 6.5 after one second and 0 after two. A maximum of 0 means no shrinking:
    // the bird waits for a clear spot at full height.
    if (m_phase == Positioning && m_maxPositioningDuration != 0.0f) {
        const float elapsed = float(respawnRealTime() - m_indicatingEnd);
        height *= std::clamp(1.0f - elapsed / m_maxPositioningDuration, 0.0f, 1.0f);
    }
    m_candidate = p + KRN::V2f(0.0f, height);
    m_candidateClear = true;
    // At height 0 the spot is taken untested, which is what limits the search to the maximum
    // duration.
    if (height > 0.0f)
        testCandidate(p);
    if (m_phase == Positioning && m_candidateClear) {
        // The test was made at the headroom above the place: a clear height of 6.5 puts the bird
        // 3.5 above the target, one below 3 puts it on the target.
        m_candidate.y = p.y + std::max(height - kRespawnHeadroom, 0.0f);
        if (KRN::Box2dBody* b = body()) {
            b->setModelActive(true);
            b->setModelPosition(m_candidate);
        }
        respawn(v);
        return;
    }
    // Not placed yet: the node follows the candidate, and its sparks show where the bird is about
    // to appear.
    if (KRN::Node* node = owner()) {
        node->setPosition(m_candidate);
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

void Respawn::manualPosition()
{
    if (m_phase != Positioning)
        return;
    if (KRN::Box2dBody* b = body()) {
        b->setModelActive(true);
        b->setVelocity(KRN::V2f(0.0f, 0.0f));
    }
    respawn(KRN::V2f(0.0f, 0.0f));
    // Cleared last, since respawn() reads it to leave angle and direction alone.
    m_manual = false;
}

void Respawn::respawn(KRN::V2f velocity)
{
    KRN::Node* node = owner();
    if (!node)
        return;
    m_lastRespawnTime = the<KRN::GameClock>()->currentTime();
    m_hasRespawned = true;
    setShow(true);
    node->setPropertyValue("Pulser", "pulse", &m_invincibleDuration);
    setEffectEnabled(false);
    // Looked up now: the event of an earlier level is gone with it.
    if (KRN::Event* respawned = the<KRN::EventManager>()->getEvent(KRN::Symbolize("onCharacterRespawn")))
        respawned->emit(node);
    if (!m_manual) {
        const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        const KRN::V2f d = length > 1e-6f ? velocity / length : KRN::V2f(1.0f, 0.0f);
        // acos gives 0 to 180 degrees and loses the sign, so the angle is checked against the
        // direction and negated if it does not fit. Velocity (0, -5) gives d = (0, -1) and 90
        // degrees; the sine is 1, not -1, so it becomes -90. Without velocity d is (1, 0) and the
        // angle 0.
        float degrees = std::acos(std::clamp(d.x, -1.0f, 1.0f)) * 180.0f / kRespawnPi;
        const float radians = degrees * kRespawnPi / 180.0f;
        if (!(std::fabs(std::cos(radians) - d.x) < 0.01f && std::fabs(std::sin(radians) - d.y) < 0.01f))
            degrees = -degrees;
        if (KRN::Box2dBody* b = body()) {
            b->setAngle(degrees * kRespawnPi / 180.0f);
            b->setVelocity(velocity);
            b->setAngularVelocity(0.0f);
        }
        node->setPropertyValue("PilotBase", "direction", &d);
    }
    node->triggerPropertyCallback("IndicatePosition", "indicate");
    if (KRN::SpriteRenderer* g = glow()) {
        const KRN::Color4f color = characterColor();
        g->setVisible(true);
        g->setSize(KRN::V2f(0.0f, 0.0f));
        g->setBlendColor(color);
        namespace A = KRN::Actions;
        KRN::ActionManager* actions = the<KRN::ActionManager>();
        // A glow still running from the last respawn would work on the same sprite, so it is
        // removed first.
        actions->removeAction(m_glowAction);
        if (!the<KRN::TaskManager>()->isValid(m_glowDoneTask))
            m_glowDoneTask = KRN::createTask<&Respawn::endGlow>(this);
        const float size = m_respawnGlowMaxSize;
        // The sprite grows and fades out at the same time, then the task calls endGlow() to hide
        // it.
        m_glowAction = actions->runAction(new A::Sequence(
            {new A::Parallel({new A::Fade(g->handle, m_respawnGlowDuration,
                                          KRN::Color4f(color.r, color.g, color.b, 0.0f), false),
                              new A::EaseOut(new A::Scale(g->handle, m_respawnGlowDuration, KRN::V2f(size, size)),
                                             1.0f)}),
             new A::Task(m_glowDoneTask, false)}));
    }
    // Reaches this component's own revive() too, which sets Idle; without it update() would place
    // the bird again and the next death would be ignored.
    the<KRN::EventManager>()->emitNodeEvent(node, "revive", node);
    auto* grabber = node->getComponent<Grabber>();
    if (present(grabber, RespawnGrabber, "its node has no Grabber: nothing it held is let go") && grabber->hasTarget())
        grabber->releaseTarget(true);
}

void Respawn::endGlow()
{
    m_glowAction = KRN::PoolHandle();
    if (KRN::SpriteRenderer* g = glow()) {
        g->setSize(KRN::V2f(0.0f, 0.0f));
        g->setVisible(false);
    }
}

} // namespace KorrinGames
