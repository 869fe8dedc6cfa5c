/*
 * Plays out what a hit does to its node. onDamaged passes the hit on through events, grants
 * invincibility and recovery by damage kind, then branches on whether the node is still alive. A
 * surviving player gets a short hit sequence and a dying one a long death sequence, while other
 * nodes get a single deferred event. The build functions nest time scale, camera, sound and body
 * steps into the death sequence. Created has to run first for the companion handles, and
 * SceneLoaded attaches the handlers.
 */
#include "Tarnvale/gameplay/DamageDirector.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/DirectorSteps.h"
#include "Tarnvale/gameplay/Health.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentRef.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "actions/ActionManager.h"
#include "actions/CameraActions.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/PropertyActions.h"
#include "actions/SoundActions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"

#include <algorithm>

// The hit and death sequences are action sequences on real time. The body
// steps they reach are tasks of this director, made once and killed in
// deInit together with every sequence it started, so nothing the action
// manager still holds calls a director or body that has gone.

namespace KorrinGames {

namespace {

namespace A = KRN::Actions;

// The companions a missing one is noticed for, one bit each.
enum DirectorCompanion : unsigned {
    // The values are separate powers of two, so m_noticed can hold several: 1 + 4 = 5 means Health
    // and the collision sound were both reported.
    HealthCompanion = 1,
    BodyCompanion = 2,
    CollisionSoundCompanion = 4,
    DeathOverlayCompanion = 8,
    FinalFadeCompanion = 16,
    CameraCompanion = 32,
};

// Start and end factor are the same, so the time scale stays flat for the duration instead of
// fading.
A::ActionBase* holdTimeScale(float duration, float factor) { return new A::ChangeTimeScale(duration, factor, factor); }

// Asks for the event without a node, which makes it a global one. The payload is null, so
// listeners do not learn from it who sent it.
void sendGlobal(const char* event)
{
    if (KRN::Event* e = the<KRN::EventManager>()->getEvent(KRN::Symbolize(event)))
        e->emit(nullptr);
}

} // namespace

void DamageDirector::declareProperties(KRN::ComponentProperties<DamageDirector>& p)
{
    p.field("flashDuration", &DamageDirector::m_flashDuration, &Def::flashDuration, "step=0.1 min=0 max=10");
    p.field("timeScaleFadeDuration", &DamageDirector::m_timeScaleFadeDuration, &Def::timeScaleFadeDuration,
            "step=0.1 min=0 max=10");
    p.field("dyingTimeScale", &DamageDirector::m_dyingTimeScale, &Def::dyingTimeScale, "step=0.1 min=0 max=0.3");
    p.field("totalHitDuration", &DamageDirector::m_totalHitDuration, &Def::totalHitDuration,
            "step=0.1 min=0 max=10");
    p.field("totalDyingDuration", &DamageDirector::m_totalDyingDuration, &Def::totalDyingDuration,
            "step=0.1 min=0 max=10");
    p.field("damageFramedrops", &DamageDirector::m_damageFramedrops, &Def::damageFramedrops, "step=1 min=0 max=10");
    p.field("healFramedrops", &DamageDirector::m_healFramedrops, &Def::healFramedrops, "step=1 min=0 max=10");
    p.ro("deathPosition", &DamageDirector::deathPosition);
    p.callback("damage", &DamageDirector::damage);
}

void DamageDirector::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    switch (stage) {
    case KRN::InitStage::Allocated:
        // Pool slots are reused: nothing of an earlier life stays.
        m_isPlayer = false;
        m_health = m_body = m_crashFeather = m_damageSequence = m_deathSequence = KRN::PoolHandle();
        m_stopModelTask = m_lowGravityTask = m_highGravityTask = m_spinTask = m_dampSpinTask = KRN::PoolHandle();
        m_sequences.clear();
        m_deathPosition = KRN::V2f(0.0f, 0.0f);
        // A new life in this slot reports its own missing companions again.
        m_noticed = 0;
        break;
    case KRN::InitStage::Created: {
        m_damageSequence = m_deathSequence = KRN::PoolHandle();
        // The component is looked up by its type name. The result decides in onDamaged between
        // sequences and plain events, and in onEndDeathSequence whether the save block is lifted.
        m_isPlayer =
            KRN::ComponentManager::getComponent(KRN::FindFixedSymbol("PlayableCharacter"), node->components()) !=
            nullptr;
        m_health = KRN::handleOf(node->getComponent<Health>());
        m_body = KRN::handleOf(node->getComponent<KRN::Box2dBody>());
        present(health(), HealthCompanion, "has no Health beside it: it grants no invincibility");
        present(body(), BodyCompanion, "has no Box2dBody: hits neither stop nor move it");
        m_crashFeather = KRN::PoolHandle();
        if (KRN::Node* feathers = node->getChild(KRN::Symbolize("crashFeather"), false)) {
            if (auto* system = feathers->getComponent<KRN::ParticleSystem>()) {
                KRN::Color4f color(0.0f, 0.0f, 0.0f, 0.0f);
                node->getPropertyValue("PlayableCharacter", "color", &color);
                feathers->setPropertyValue("ParticleSystem", "color", &color);
                // The feathers wait switched off, already in the character's colour, until
                // triggerCrashEffects enables them.
                system->setEnabled(false);
                m_crashFeather = system->handle;
            }
        }
        break;
    }
    case KRN::InitStage::SceneLoaded:
        // Kept single: a node carried into the next level runs this again.
        listenOnOwnNode<DamageDirector, &DamageDirector::onDamaged>(this, "damaged");
        listenOnOwnNode<DamageDirector, &DamageDirector::onHealed>(this, "healed");
        listenOnOwnNode<DamageDirector, &DamageDirector::onRevived>(this, "revive");
        listenOnOwnNode<DamageDirector, &DamageDirector::onEndDamageSequence>(this, "endDamageSequence");
        listenOnOwnNode<DamageDirector, &DamageDirector::onEndDeathSequence>(this, "endDeathSequence");
        listenGlobal<DamageDirector, &DamageDirector::onEndDeathSequence>(this, "playerRevived");
        break;
    default:
        break;
    }
}

void DamageDirector::deInit()
{
    if (Singleton<KRN::ActionManager>::exists()) {
        KRN::ActionManager* actions = the<KRN::ActionManager>();
        // Sequences go before the tasks they refer to, so no step is left that could ask for a
        // cancelled task.
        for (KRN::PoolHandle sequence : m_sequences)
            actions->removeAction(sequence);
    }
    m_sequences.clear();
    m_damageSequence = m_deathSequence = KRN::PoolHandle();
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        for (KRN::PoolHandle* task :
             {&m_stopModelTask, &m_lowGravityTask, &m_highGravityTask, &m_spinTask, &m_dampSpinTask}) {
            tasks->cancel(*task, true);
            *task = KRN::PoolHandle();
        }
    }
    const KRN::Node* node = owner();
    // Asked before the base deInit, so the answer does not depend on what owner() gives after it.
    const bool player = node && node->hasAnyTags(GameTags::player);
    Super::deInit();
    // Undoes the fades of the death sequences.
    if (player && Singleton<KRN::SoundManager>::exists()) {
        KRN::SoundManager* sound = the<KRN::SoundManager>();
        sound->setVolume(KRN::Symbolize("environment"), 1.0f);
        sound->setVolume(KRN::Symbolize("music"), 1.0f);
    }
}

KRN::Box2dBody* DamageDirector::body() const { return KRN::resolveComponent<KRN::Box2dBody>(m_body); }

Health* DamageDirector::health() const { return KRN::resolveComponent<Health>(m_health); }

// Tells whether the companion is there and reports a missing one once. For bit 2, the first call
// takes m_noticed from 0 to 2; the next finds 2 & 2 set and stays silent.
bool DamageDirector::present(const void* companion, unsigned bit, const char* text)
{
    if (companion)
        return true;
    if (!(m_noticed & bit)) {
        m_noticed |= bit;
        KRN::Notices::notify(KRN::WarnLevel::Warning, text, this);
    }
    return false;
}

void DamageDirector::send(const char* event, void* payload)
{
    the<KRN::EventManager>()->emitNodeEvent(owner(), event, payload);
}

// A delay of 0 queues the event instead of running its listeners inside the current handler, so
// onDamaged can finish first.
void DamageDirector::sendAtFrameEnd(const char* event)
{
    the<KRN::EventManager>()->emitEventIn(owner(), event, nullptr, 0.0f);
}

// Sends a fixed scratch of 10 as "damage", not as "damaged", so this class reacts only once
// something answers with "damaged". The descriptor lives on the stack: a listener has to copy what
// it wants to keep.
void DamageDirector::damage()
{
    Damage hit = Damage::defaultDescriptor();
    hit.amount = 10.0f;
    hit.kind = Damage::Scratch;
    hit.recoverDuration = 0.5f;
    hit.invincibleDuration = 0.5f;
    send("damage", &hit);
}

void DamageDirector::onDamaged(void* payload)
{
    if (!payload)
        return;
    // A copy, because the Kinetic case rewrites fields and the sender's descriptor has to stay as
    // it was for other listeners.
    Damage copy = *static_cast<const Damage*>(payload);
    KRN::Node* node = owner();
    Health* h = health();
    KRN::Box2dBody* b = body();
    auto stop = [b] {
        if (b) {
            b->setVelocity(KRN::V2f(0.0f, 0.0f));
            b->setAngularVelocity(0.0f);
        }
    };
    auto invincible = [h](float seconds) {
        if (h)
            h->startInvincible(seconds);
    };
    // Game time: a slow motion slows the recovery too.
    auto recoverLater = [&] {
        // A node killed by the hit gets no "recover", whatever duration the hit carries.
        if (GameUtils::isAlive(h))
            the<KRN::EventManager>()->emitEventIn(node, "recover", this, copy.recoverDuration);
    };
    switch (copy.kind) {
    case Damage::Ballistic:
    case Damage::Electric:
        // Stops the body before "stun" goes out, so a push that a listener applies in answer is
        // not wiped out.
        stop();
        send("stun", &copy);
        send(copy.kind == Damage::Ballistic ? "ballisticDamage" : "electricDamage", this);
        invincible(copy.invincibleDuration);
        recoverLater();
        if (copy.kind == Damage::Ballistic)
            triggerCrashEffects();
        break;
    case Damage::Kinetic:
        // Pushed back, weaker; a killing push keeps its force.
        if (GameUtils::isAlive(h))
            copy.impulse *= -0.15f;
        // These values replace what the sender put in. They travel in the copy, so they have to be
        // set before "stun" is sent.
        copy.angularImpulse = 0.1f;
        copy.linearDampingFactor = copy.angularDampingFactor = -1.0f;
        send("stun", &copy);
        send("kineticDamage", this);
        invincible(copy.invincibleDuration);
        recoverLater();
        triggerCrashEffects();
        break;
    // Scratch and Suffocation bring no stun, invincibility or recovery of their own; Suffocation
    // leaves out the feathers too.
    case Damage::Scratch:
        triggerCrashEffects();
        send("scratchDamage", this);
        break;
    case Damage::Suffocation:
        send("scratchDamage", this);
        break;
    case Damage::Stun:
        send("stun", &copy);
        send("stunDamage", this);
        // A stun with a duration of about zero sends no "recover" at all, while Ballistic,
        // Electric and Kinetic hits would send one without delay.
        if (GameUtils::isAlive(h) && copy.recoverDuration > 1e-6f)
            recoverLater();
        break;
    default:
        break;
    }
    if (GameUtils::isAlive(h)) {
        if (m_isPlayer)
            triggerDamageSequence();
        else
            sendAtFrameEnd("endDamageSequence");
        return;
    }
    // Reached by dead nodes only. Kinds that sent no "stun" above, such as Scratch, still stun a
    // dying node here, and one that is already stunned is not stunned twice.
    const Stunnable* stunnable = node->getComponent<Stunnable>();
    if (stunnable && !stunnable->stunned())
        send("stun", &copy);
    if (m_isPlayer)
        triggerPlayerDeath();
    else
        sendAtFrameEnd("die");
}

// Lifts the save block set by triggerPlayerDeath. It answers the global "playerRevived" as well as
// "endDeathSequence", because the sequence for a player with lives left does not send the latter.
void DamageDirector::onEndDeathSequence(void*)
{
    if (m_isPlayer)
        sendGlobal("unblockSaveProgress");
}

void DamageDirector::triggerCrashEffects()
{
    auto* feathers = KRN::resolveComponent<KRN::ParticleSystem>(m_crashFeather);
    // A burst that is still emitting is left to finish; a reset here would restart it on hits in
    // quick succession.
    if (!feathers || feathers->isEmitting())
        return;
    KRN::Node* node = feathers->owner();
    // The minus counters the turn of the node the feathers hang on: at a rotation of 30 the angle
    // becomes -30.
    const float angle = -owner()->rotation();
    node->setPropertyValue("ParticleSystem", "angle", &angle);
    feathers->setEnabled(true);
    feathers->reset();
}

// Drops handles the action manager no longer knows before adding the new one, so the list does not
// grow with the number of hits. With two ended sequences and one running, it goes from 3 to 1 and
// then to 2.
void DamageDirector::keepSequence(KRN::PoolHandle sequence)
{
    KRN::ActionManager* actions = the<KRN::ActionManager>();
    std::erase_if(m_sequences, [actions](KRN::PoolHandle h) { return !actions->getAction(h); });
    m_sequences.push_back(sequence);
}

void DamageDirector::triggerDamageSequence()
{
    // Keeps slow motions and shakes from piling up. The test is on the handle, not on whether the
    // sequence still runs, so the handle has to be cleared before another one can start.
    if (!m_damageSequence.isNull())
        return;
    KRN::Camera2D* camera =
        Singleton<KRN::RenderManager>::exists() ? the<KRN::RenderManager>()->defaultCam() : nullptr;
    // Counted in frames of 1/60 second: 6 frames hold the slow motion for 6 / 60 = 0.1 s and shake
    // the camera for 6 / 30 = 0.2 s, twice as long.
    const float frames = m_damageFramedrops;
    // Runs on real time because it changes the time scale itself; on game time its own steps would
    // stretch with the slow motion.
    m_damageSequence = the<KRN::ActionManager>()->runRealtimeSequence(
        {new A::Delay(0.08f),
         new A::Parallel({holdTimeScale(frames / 60.0f, m_dyingTimeScale),
                          new A::ShakeCamera(camera, frames / 30.0f, 3.0f, 0.0f)}),
         new A::ShakeCamera(camera, 0.0f, 0.0f, 0.0f),
         new A::SendComponentEvent(owner(), KRN::Symbolize("endDamageSequence"), this)});
    keepSequence(m_damageSequence);
}

// First body step of the death sequence. Like the four below, it resolves the body when it runs,
// so a body that has gone in the meantime is skipped.
void DamageDirector::stopModel()
{
    if (KRN::Box2dBody* b = body())
        b->setModelVelocity(KRN::V2f(0.0f, 0.0f));
}

void DamageDirector::lowGravity()
{
    if (KRN::Box2dBody* b = body())
        b->setGravityScale(0.1f);
}

void DamageDirector::highGravity()
{
    if (KRN::Box2dBody* b = body())
        b->setGravityScale(2.0f);
}

void DamageDirector::spin()
{
    if (KRN::Box2dBody* b = body())
        b->applyAngularImpulse(7.0f, false);
}

// Comes after spin in buildFall, so the turn given there dies away instead of going on.
void DamageDirector::dampSpin()
{
    if (KRN::Box2dBody* b = body())
        b->setAngularDamping(2.0f);
}

// Kept in world coordinates, so the value does not depend on the parent node; the "deathPosition"
// property hands it out.
void DamageDirector::storeDeathPosition() { m_deathPosition = owner()->worldPosition(); }

// The last part of the body track in both death variants. It holds a time scale of 0.5 for 0.5 s
// and returns to 1 over another 0.5 s, so whatever runs before it has to end at 0.5 to avoid a
// jump. The steps get the address of their handle member, through which deInit can cancel the
// tasks.
KRN::Actions::ActionBase* DamageDirector::buildFall()
{
    return new A::Sequence({keptTaskStep<&DamageDirector::highGravity>(this, &m_highGravityTask),
                            keptTaskStep<&DamageDirector::spin>(this, &m_spinTask),
                            keptTaskStep<&DamageDirector::dampSpin>(this, &m_dampSpinTask),
                            new A::SendEvent(owner(), KRN::Symbolize("spawnDeathCollision"), nullptr),
                            holdTimeScale(0.5f, 0.5f), new A::ChangeTimeScale(0.5f, 0.5f, 1.0f)});
}

// Builds the sound and overlay part shared by both death variants. The fades run side by side, so
// the longest one sets when the next step starts: 3.0 and 8.5 give 8.5 s, 2.5 and 0 give 2.5 s. A
// wait of 0 adds no delay.
KRN::Actions::Sequence* DamageDirector::buildDeathSound(float cutoffDuration, float wait)
{
    KRN::Node* overlay = findSceneNode("deathOverlay");
    present(overlay, DeathOverlayCompanion, "found no node \"deathOverlay\": the death shows no overlay");
    auto* sequence = new A::Sequence();
    if (auto* collision = owner()->getComponent<KRN::SoundEvent>(KRN::Symbolize("collision")))
        sequence->append(new A::SetPropertyAction<KRN::Sound::Type>(collision, "soundType", KRN::Sound::sfx));
    // The music's low pass has to be switched in before the cutoff fade below, which would
    // otherwise not be heard.
    sequence->append(new A::BypassLowpass(KRN::Symbolize("music"), false));
    auto* fades = new A::Parallel();
    if (overlay)
        fades->append(new A::FadeInNode(overlay, 1.5f));
    fades->append(new A::FadeGroupVolume(KRN::Symbolize("environment"), 1.5f, 0.0f));
    fades->append(new A::FadeLowpassCutoff(KRN::Symbolize("music"), cutoffDuration, 500.0f, 2000.0f));
    if (wait > 0.0f)
        fades->append(new A::Delay(wait));
    sequence->append(fades);
    return sequence;
}

// The ending without lives: 8.5 s of death sound, then 1.5 s of fading out, so the closing events
// come after 10 s.
KRN::Actions::ActionBase* DamageDirector::buildFinalFadeOut()
{
    KRN::Node* screen = findSceneNode("finalFadeOutScreen");
    present(screen, FinalFadeCompanion, "found no node \"finalFadeOutScreen\": the death does not fade out");
    A::Sequence* sequence = buildDeathSound(3.0f, 8.5f);
    auto* fadeOut = new A::Parallel();
    if (screen)
        fadeOut->append(new A::FadeInNode(screen, 1.5f));
    fadeOut->append(new A::FadeGroupVolume(KRN::Symbolize("master"), 1.5f, 0.0f));
    sequence->append(fadeOut);
    // Sent before the global "death", so onEndDeathSequence lifts the save block before the
    // listeners of "death" run.
    sequence->append(new A::SendComponentEvent(owner(), KRN::Symbolize("endDeathSequence"), this));
    sequence->append(new A::SendEvent(nullptr, KRN::Symbolize("death"), nullptr));
    return sequence;
}

KRN::Actions::ActionBase* DamageDirector::buildDeathSequence()
{
    KRN::Node* node = owner();
    KRN::Camera2D* camera =
        Singleton<KRN::RenderManager>::exists() ? the<KRN::RenderManager>()->getCamera("camera1") : nullptr;
    present(camera, CameraCompanion, "found no camera \"camera1\": the death does not zoom");
    present(node->getComponent<KRN::SoundEvent>(KRN::Symbolize("collision")), CollisionSoundCompanion,
            "has no SoundEvent \"collision\": its sound type stays");
    // Read once while building, after triggerPlayerDeath has sent its events; a later change does
    // not alter a sequence that is already running.
    const bool lives = SingleplayerSession::progressData.lives > 0;
    const bool coins = SingleplayerSession::progressData.coins > 0;
    // zoom starts from the camera's current value, while hold passes the same value as start and
    // end and so just uses up time.
    auto zoom = [camera](float duration, float target) { return new A::ZoomCameraTo(camera, duration, target, true); };
    auto hold = [camera](float duration, float zoom) { return new A::ZoomCameraTo(camera, duration, zoom, zoom, true); };

    auto* sequence = new A::Sequence({new A::ChangeTimeScale(1.0f, 1.0f, 0.3f),
                                      keptTaskStep<&DamageDirector::stopModel>(this, &m_stopModelTask),
                                      keptTaskStep<&DamageDirector::lowGravity>(this, &m_lowGravityTask)});
    if (lives) {
        // The sound track slows time again after 2.5 + 1.0 = 3.5 s. The body track is through
        // after 0.2 + 0.5 + 0.5 = 1.2 s and back at a scale of 1.0, so the two do not fight over
        // the time scale. Lengthening the fall past 3.5 s would break this.
        A::Sequence* sound = buildDeathSound(2.5f, 0.0f);
        sound->append(new A::Delay(1.0f));
        sound->append(new A::Parallel({new A::EaseOut(new A::ChangeTimeScale(2.0f, 1.0f, 0.1f), 1.3f),
                                       new A::SendComponentEvent(node, KRN::Symbolize("dispenseCoinOrbs"), this)}));
        sound->append(new A::SendComponentEvent(nullptr, KRN::Symbolize("death"), this));
        sound->append(new A::EaseOut(new A::ChangeTimeScale(2.0f, 0.1f, 1.0f), 1.3f));
        // The camera track is the longest at 2 + 19 = 21 s, well past the sound track's 7.5 s, and
        // keeps the sequence running that long.
        sequence->append(new A::Parallel(
            {new A::Sequence({new A::ChangeTimeScale(0.2f, 0.3f, 0.5f), buildFall()}),
             new A::Sequence({new A::EaseInOut(zoom(2.0f, 10.0f), 1.0f), hold(19.0f, 10.0f)}), sound}));
        return sequence;
    }
    if (coins)
        sequence->append(new A::SendComponentEvent(node, KRN::Symbolize("dispenseCoinOrbs"), this));
    // Coins stretch the scene while the orbs fly: the fall starts after 0.5 + 2.0 + 0.2 = 2.7 s
    // instead of 1.7 s, and the sound track 1.5 s later.
    const float slowest = coins ? 2.0f : 1.0f;
    const float closeUp = coins ? 3.5f : 1.5f;
    A::ActionBase* sound = coins ? new A::Sequence({new A::Delay(1.5f), buildFinalFadeOut()}) : buildFinalFadeOut();
    // Each time scale step starts where the one before ended: 0.3 to 0.1, held at 0.1, then up to
    // the 0.5 that buildFall expects. With coins, "death" goes out after 1.5 + 10 = 11.5 s, while
    // the camera track lasts 2 + 3.5 + 6 + 10 = 21.5 s.
    sequence->append(new A::Parallel(
        {new A::Sequence({new A::ChangeTimeScale(0.5f, 0.3f, 0.1f), holdTimeScale(slowest, 0.1f),
                          new A::ChangeTimeScale(0.2f, 0.1f, 0.5f), buildFall()}),
         new A::Sequence({new A::EaseInOut(zoom(2.0f, 10.0f), 1.0f), hold(closeUp, 10.0f),
                          new A::EaseIn(zoom(6.0f, 70.0f), 2.0f), zoom(10.0f, 50.0f)}),
         sound}));
    return sequence;
}

void DamageDirector::triggerPlayerDeath()
{
    // Saving is blocked before the other events, so their listeners already run under the block.
    sendGlobal("blockSaveProgress");
    send("die", nullptr);
    sendGlobal(GameUtils::hasLives(owner()) ? "reloadHealth" : "lifeOver");
    sendGlobal("playerDied");
    // The events above go out on each call, but a sequence already on record is not started again
    // and keeps its first death position.
    if (!m_deathSequence.isNull())
        return;
    // Where it died: the push of the killing hit, a moment later, would
    // carry the revival away from it (beside a fire, into a hazard).
    storeDeathPosition();
    m_deathSequence = the<KRN::ActionManager>()->runRealtimeSequence({buildDeathSequence()});
    keepSequence(m_deathSequence);
}

KRN_REGISTER_COMPONENT(DamageDirector)

} // namespace KorrinGames
