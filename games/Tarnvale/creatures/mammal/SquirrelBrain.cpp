/*
 * Adds the state "defend" to the GameBrain graph, along with the squirrel's transitions for
 * grabbing, waking, retrying and defending. Everything is built inside wire(), after the base
 * wiring whose states it links. Parts the node lacks are gathered in the wiring helper while the
 * remaining rows are still built, and are reported at the end.
 */
#include "Tarnvale/creatures/mammal/SquirrelBrain.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/creatures/mammal/MammalBrainWiring.h"
#include "components/ai/Observer.h"
#include "components/logic/Trigger.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SquirrelBrain)

void SquirrelBrain::init(void* data, KRN::InitStage::Enum stage)
{
    // Reset ahead of the base call, so the base works on cleared members from the first stage on.
    if (stage == KRN::InitStage::Allocated) {
        m_defend = nullptr;
        m_reportedMissing = false;
    }
    GameBrain::init(data, stage);
    if (stage == KRN::InitStage::Created && owner())
        owner()->addTags(GameTags::mammal | GameTags::creature | GameTags::squirrel, false);
}

void SquirrelBrain::deInit()
{
    GameBrain::deInit(); // the machine takes "defend" with it
    m_defend = nullptr;
}

void SquirrelBrain::wire()
{
    GameBrain::wire();
    if (!m_machine)
        return;
    MammalBrainWiring w(owner());

    auto* released = new KRN::PropertyTransition(m_routine, false); // 1
    w.read(released, "Grabber", "hasTarget", false);
    w.read(released, "Navigate", "targetReached", true);
    m_accomplished->addTransition(released);
    auto* wake = new KRN::PropertyTransition(m_routine); // 2
    w.read(wake, "Navigate", "isNearTarget", false);
    m_resting->addTransition(wake);
    auto* retry = new KRN::PropertyTransition(m_routine); // 3
    // Only a creature that can get lost needs it.
    w.read(retry, "ObserveUnreachableTargetBehaviour", "tryAgain", true, nullptr, wireLost);
    m_lost->addTransition(retry);
    // The counterpart of row 1: holding a target leads to "accomplished" from three states, and
    // losing it is one of the conditions read for the way back to "routine".
    auto* grabbed = new KRN::PropertyTransition(m_accomplished); // 4
    w.read(grabbed, "Grabber", "hasTarget", true);
    m_alarm->addTransition(grabbed);
    m_alert->addTransition(grabbed);
    m_routine->addTransition(grabbed);

    // Must exist before rows 5 and 7, which use it as target and as origin.
    m_defend = new KRN::State("defend", true, owner());
    m_defend->setParent(m_conscious);
    registerState(m_defend);
    // The object already sits in "resting", so this condition binds there as well: waking from
    // rest also requires that the squirrel is not suspicious.
    w.read(wake, "WorldView", "suspicious", false); // 6: row 2, now also for "defend"
    m_defend->addTransition(wake);

    const KRN::Observer* observer = w.exact<KRN::Observer>();
    const KRN::Trigger* shards = w.named<KRN::Trigger>("shardObserverTrigger");
    if (!observer)
        w.lack("Observer");
    if (!shards)
        w.lack("Trigger \"shardObserverTrigger\"");
    // Shared by rows 5 and 7 with opposite expected values, so the way into "defend" and the way
    // back cannot both hold for the same observation.
    auto playerIntruder = [](const KRN::Observer& o) { return o.intruderHasTag(GameTags::player); };
    // Entering needs both parts, leaving by row 7 only the observer. With an observer but no shard
    // trigger, "defend" keeps its exits but gets no entry here.
    if (observer && shards) {
        auto* defend = new KRN::PropertyTransition(m_defend); // 5
        defend->addCondition(mammalBrainCall(observer, playerIntruder, true));
        defend->addCondition(mammalBrainCall(shards, [](const KRN::Trigger& t) { return t.hasIntruders(); }, false));
        m_accomplished->addTransition(defend);
        m_alert->addTransition(defend);
        m_alarm->addTransition(defend);
    }
    if (observer) {
        // Depends on the player alone: something entering the shard trigger later blocks a new
        // entry but does not end "defend" through this row.
        auto* back = new KRN::PropertyTransition(m_accomplished); // 7
        back->addCondition(mammalBrainCall(observer, playerIntruder, false));
        m_defend->addTransition(back);
    }
    w.report(this, &m_reportedMissing);
}

} // namespace KorrinGames
