/*
 * Turns a call of "bite" into a "damage" event on the held victim and a later opening of the grip.
 * bite() arms m_release, whose task calls release() on the pilot; while that task is pending it
 * also locks out further bites. For a player the timer is not armed, so each call can bite again.
 */
#include "Tarnvale/behaviours/BiteBehaviour.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/PilotBase.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BiteBehaviour)

void BiteBehaviour::declareProperties(KRN::ComponentProperties<BiteBehaviour>& p)
{
    p.field("biteDamage", &BiteBehaviour::biteDamage, &Def::biteDamage);
    p.field("postBitePreReleaseDuration", &BiteBehaviour::postBitePreReleaseDuration, &Def::postBitePreReleaseDuration);
    p.field("disembowelDuration", &BiteBehaviour::disembowelDuration, &Def::disembowelDuration);
    p.callback("bite", &BiteBehaviour::bite, "visible=false").unsaved();
}

void BiteBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Behaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        biteDamage = 20.0f;
        postBitePreReleaseDuration = 1.0f;
        disembowelDuration = 3.0f;
        m_release.bind<&BiteBehaviour::release>(this);
    }
}

void BiteBehaviour::deInit()
{
    // The task calls back into this object, so it is killed before the base is torn down.
    m_release.free();
    KRN::Behaviour::deInit();
}

void BiteBehaviour::release()
{
    if (KRN::PilotBase* p = pilot())
        p->setIsGrabbing(false);
}

void BiteBehaviour::bite()
{
    Grabber* grabber = owner() ? owner()->getComponent<Grabber>() : nullptr;
    if (!hasNeeds({{"Grabber", grabber != nullptr}, {"PilotBase", pilot() != nullptr}}) || !grabber->hasTarget())
        return;
    Grabable* held = grabber->targetGrabable();
    KRN::Node* victim = held ? held->owner() : nullptr;
    if (!victim)
        return;
    // Read before the event, because the victim may be null afterwards and the timer decision
    // below still needs it.
    const bool player = victim->hasAnyTags(GameTags::player);
    if (GameUtils::isAlive(victim) && !releasePending()) {
        Damage damage = Damage::defaultDescriptor();
        damage.amount = biteDamage;
        damage.kind = Damage::Kinetic;
        damage.angularImpulse = 1.0f;
        damage.linearDampingFactor = damage.angularDampingFactor = 0.0f;
        // A player without a Health has nothing to lose: the bite does not kill.
        const Health* health = player ? victim->getComponent<Health>() : nullptr;
        // Judged on the health before the event: with a damage of 20, a player at 20 is let go,
        // one at 21 stays held.
        if (health && biteDamage >= health->health()) {
            release();
            const KRN::V2f d = victim->worldPosition() - owner()->worldPosition();
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // The impulse is a unit vector away from the biter: an offset of (3, 4) gives (0.6,
            // 0.8). At equal positions there is no direction, and the test avoids a division by
            // zero.
            if (length > 0.0f)
                damage.impulse = KRN::V2f(d.x / length, d.y / length);
        }
        const KRN::PoolHandle victimHandle = victim->handle;
        the<KRN::EventManager>()->getEvent(victim, "damage")->emit(&damage);
        // A listener may have destroyed the victim: gone, it counts as dead.
        victim = KRN::Node::get(victimHandle);
    }
    // A victim already dead skips the damage but still arrives here, so its grip opens after
    // disembowelDuration. The second pending test keeps a release armed meanwhile from being
    // postponed.
    if (!player && !releasePending())
        m_release.schedule(victim && GameUtils::isAlive(victim) ? postBitePreReleaseDuration : disembowelDuration);
}

} // namespace KorrinGames
