/*
 * Adds the lynx's own transitions to the states that GameBrain provides, and a "cautious" state
 * when the node has a CreaturesObserver. Having a target in the Grabber leads to accomplished, and
 * losing it leads back to routine. The prey trigger moves the lynx between panic and alarm, while
 * the observer's view of an armed intruder moves it between alarm and cautious.
 */
#include "Tarnvale/creatures/mammal/LynxBrain.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "Tarnvale/creatures/mammal/MammalBrainWiring.h"
#include "components/logic/Trigger.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(LynxBrain)

void LynxBrain::declareProperties(KRN::ComponentProperties<LynxBrain>& p)
{
    p.field("attackArmedIntruderHeight", &LynxBrain::attackArmedIntruderHeight, &Def::attackArmedIntruderHeight);
}

void LynxBrain::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        m_cautious = nullptr;
        m_reportedMissing = false;
    }
    GameBrain::init(data, stage);
    if (stage == KRN::InitStage::DefApplied && owner())
        owner()->addTags(GameTags::mammal | GameTags::creature | GameTags::lynx, false);
}

void LynxBrain::deInit()
{
    GameBrain::deInit(); // the machine takes "cautious" with it
    // The state was registered with the machine and is gone by now, so the pointer must not be
    // kept.
    m_cautious = nullptr;
}

void LynxBrain::wire()
{
    // The base wiring comes first, because the transitions below start from and lead to its
    // states.
    GameBrain::wire();
    if (!m_machine)
        return;
    MammalBrainWiring w(owner());

    auto* released = new KRN::PropertyTransition(m_routine); // 1
    w.read(released, "Grabber", "hasTarget", false);
    m_accomplished->addTransition(released);
    auto* retry = new KRN::PropertyTransition(m_routine); // 2
    // Only a creature that can get lost needs it.
    w.read(retry, "ObserveUnreachableTargetBehaviour", "tryAgain", true, nullptr, wireLost);
    m_lost->addTransition(retry);
    auto* grabbed = new KRN::PropertyTransition(m_accomplished); // 3
    w.read(grabbed, "Grabber", "hasTarget", true);
    m_alarm->addTransition(grabbed);

    // Hunting and fleeing both depend on this trigger, so they are added as a pair or not at all;
    // without it the lack is noted for the report at the end.
    if (w.named<KRN::Trigger>("preyTrigger")) {
        auto* hunt = new KRN::PropertyTransition(m_alarm); // 4
        w.read(hunt, "Trigger", "hasIntruders", true, "preyTrigger");
        m_panic->addTransition(hunt);
        auto* flee = new KRN::PropertyTransition(m_panic); // 5
        w.read(flee, "Trigger", "hasIntruders", false, "preyTrigger");
        w.read(flee, "Health", "critical", true);
        m_alarm->addTransition(flee);
    } else {
        w.lack("Trigger \"preyTrigger\"");
    }

    const CreaturesObserver* observer = w.exact<CreaturesObserver>();
    // Without an observer there is no cautious state, and m_cautious stays null.
    if (observer) {
        m_cautious = new KRN::State("cautious", true, owner());
        m_cautious->setParent(m_conscious);
        registerState(m_cautious);
        // The transition already added to alarm is shared, so a catch ends caution in the same
        // way.
        m_cautious->addTransition(grabbed); // 6

        auto armed = [](const CreaturesObserver& o) { return o.intruderHasWeapon(); };
        auto* cautious = new KRN::PropertyTransition(m_cautious); // 7
        cautious->addCondition(mammalBrainCall(observer, armed, true));
        // A height of 0 asks whether the lynx is above the intruder at all, while the way back to
        // alarm asks for attackArmedIntruderHeight.
        cautious->addCondition(
            mammalBrainCall(observer, [](const CreaturesObserver& o) { return o.isAboveIntruder(0.0f); }, false));
        m_alarm->addTransition(cautious);

        const float height = attackArmedIntruderHeight; // copied: later changes do not count
        auto* attack = new KRN::PropertyTransition(m_alarm, false); // 8
        attack->addCondition(mammalBrainCall(observer, armed, false));
        attack->addCondition(mammalBrainCall(
            observer, [height](const CreaturesObserver& o) { return o.isAboveIntruder(height); }, true));
        m_cautious->addTransition(attack);

        auto* calm = new KRN::PropertyTransition(m_routine); // 9
        w.read(calm, "WorldView", "suspicious", false);
        m_cautious->addTransition(calm);
    }
    // Comes last, so that everything found lacking above is gathered first.
    w.report(this, &m_reportedMissing);
}

} // namespace KorrinGames
