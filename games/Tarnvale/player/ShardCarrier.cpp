/*
 * Reacts to two events of its own node and switches the side effects of carrying a shard on and
 * off. Init connects the handlers once the scene is loaded; each handler first checks the Grabber
 * in the payload, then calls showCarrying, then asks the current level to change or restore the
 * bird's speeds. Grab and release mirror each other, so an effect added to one needs its
 * counterpart in the other.
 */
#include "Tarnvale/player/ShardCarrier.h"

#include "Tarnvale/bird/BirdAnimator.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/levels/DuskraceLevel.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "platform/os/Logger.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ShardCarrier)

void ShardCarrier::declareProperties(KRN::ComponentProperties<ShardCarrier>& p)
{
    p.field("dropFactor", &ShardCarrier::dropFactor, &Def::dropFactor, "step=0.1 min=0 max=10");
    p.field("impulseFactor", &ShardCarrier::impulseFactor, &Def::impulseFactor, "step=0.1 min=0 max=50");
    p.field("maxGlideVelocityFactor", &ShardCarrier::maxGlideVelocityFactor, &Def::maxGlideVelocityFactor,
            "step=0.1 min=0 max=10");
    p.field("maxVelocityFactor", &ShardCarrier::maxVelocityFactor, &Def::maxVelocityFactor, "step=0.1 min=0 max=10");
    p.field("invincible", &ShardCarrier::invincible, &Def::invincible);
}

void ShardCarrier::init(void* data, KRN::InitStage::Enum stage)
{
    // The fields take the defaults of Def before the base class runs, and the two flags are
    // cleared so that a newly allocated component can report again.
    if (stage == KRN::InitStage::Allocated) {
        const Def defaults;
        maxVelocityFactor = defaults.maxVelocityFactor;
        maxGlideVelocityFactor = defaults.maxGlideVelocityFactor;
        impulseFactor = defaults.impulseFactor;
        dropFactor = defaults.dropFactor;
        invincible = defaults.invincible;
        m_reportedNoAnimator = m_reportedNoHealth = false;
    }
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded || !owner())
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    // Each event is connected on its own, so a node that offers only one of them still gets that
    // handler.
    if (KRN::Event* e = events->getEvent(owner(), "targetGrabbed")) {
        e->connectMethod<ShardCarrier, &ShardCarrier::onGrab>(this);
        events->addSubscriber(this, e);
    }
    if (KRN::Event* e = events->getEvent(owner(), "targetReleased")) {
        e->connectMethod<ShardCarrier, &ShardCarrier::onRelease>(this);
        events->addSubscriber(this, e);
    }
}

void ShardCarrier::reportOnce(bool* reported, const char* text)
{
    // Each kind of trouble has its own flag, so one report does not silence the other. The log
    // line is written in any case, the notice only when somebody listens.
    if (*reported)
        return;
    *reported = true;
    KRN_LOG("ShardCarrier: %s (node %s)", text, owner() ? owner()->name().c_str() : "");
    if (KRN::Notices::subscriber())
        KRN::Notices::notify(KRN::WarnLevel::Warning, text, this);
}

void ShardCarrier::showCarrying(bool on)
{
    // A missing animator does not end the call: the invincibility below is still handled.
    if (auto* animator = static_cast<BirdAnimator*>(owner()->getComponentByType(BirdAnimator::_info.type, false)))
        animator->showEffects("huntedEffect", on, true, true);
    else
        reportOnce(&m_reportedNoAnimator, "no BirdAnimator on the node: a carried shard shows no effect");
    if (!invincible)
        return;
    if (auto* health = static_cast<Health*>(owner()->getComponentByType(Health::_info.type, false)))
        health->setInvincible(on);
    else
        reportOnce(&m_reportedNoHealth, "no Health on the node: a carried shard makes nothing invincible");
}

void ShardCarrier::onGrab(void* payload)
{
    const auto* grabber = static_cast<const Grabber*>(payload);
    // The payload is tested for null before it is asked about the shard. The grab asks hasShard,
    // whereas the release asks hadShard.
    if (!active() || !owner() || !grabber || !grabber->hasShard())
        return;
    showCarrying(true);
    // Only the single-player kind of level state changes speeds.
    if (auto* level = dynamic_cast<DuskraceLevel*>(GameLevel::current()))
        level->adaptBirdSpeed(owner(), maxVelocityFactor, maxGlideVelocityFactor, impulseFactor, dropFactor);
}

void ShardCarrier::onRelease(void* payload)
{
    const auto* grabber = static_cast<const Grabber*>(payload);
    if (!active() || !owner() || !grabber || !grabber->hadShard())
        return;
    showCarrying(false);
    // The cast gives null when there is no current level or it is of another kind; then the effect
    // and the invincibility have still been switched off above.
    if (auto* level = dynamic_cast<DuskraceLevel*>(GameLevel::current()))
        level->resetBirdSpeed(owner());
}

} // namespace KorrinGames
