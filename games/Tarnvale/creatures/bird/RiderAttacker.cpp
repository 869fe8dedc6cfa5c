/*
 * Turns a bird's alarm into repeated dashes at a target. Events on its own node choose a target
 * name and hand it to the CatchTarget, or take it away; update() waits for the catcher to report
 * arrival, then sets the heading, the dash point and the dash flag on the sibling components.
 * m_canDash spaces the dashes: update() lowers it and a delayed task raises it again. That task is
 * created at DefApplied and the siblings are looked up at SceneLoaded, before the listeners that
 * use them are registered.
 */
#include "Tarnvale/creatures/bird/RiderAttacker.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/AlarmedByIntruder.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/AiSiblings.h"
#include "Tarnvale/creatures/bird/CatchTarget.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "math/Math.h"

#include <cfloat>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RiderAttacker)

void RiderAttacker::declareProperties(KRN::ComponentProperties<RiderAttacker>& p)
{
    p.field("dashPauseRange", &RiderAttacker::dashPauseRange, &Def::dashPauseRange);
    p.accessor<KRN::PropertyType::Name>("target", &RiderAttacker::target, &RiderAttacker::setTarget, &Def::target);
    p.field("randomizeTarget", &RiderAttacker::randomizeTarget, &Def::randomizeTarget);
}

void RiderAttacker::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_brain = m_catcher = m_stateMachine = m_pilot = m_alarm = KRN::PoolHandle();
        m_dashPauseTask = KRN::PoolHandle();
        m_canDash = true;
    } else if (stage == KRN::InitStage::DefApplied) {
        // The argument true is bound into the task, so the one task can be queued again for each
        // pause.
        m_dashPauseTask = KRN::createTask<&RiderAttacker::setCanDash>(this, true);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        m_brain = KRN::handleOf(node->getComponent<CreatureBrain>());
        m_catcher = KRN::handleOf(node->getComponent<CatchTarget>());
        m_stateMachine = KRN::handleOf(node->getComponent<BirdStateMachine>());
        m_pilot = KRN::handleOf(node->getComponent<Pilot>());
        m_alarm = KRN::handleOf(node->getComponent<AlarmedByIntruder>());
        // The alarm is absent from this list because chooseTarget() manages without it, using the
        // name already in m_target.
        requireSiblings(this, {{m_brain, "CreatureBrain"},
                               {m_catcher, "CatchTarget"},
                               {m_stateMachine, "BirdStateMachine"},
                               {m_pilot, "Pilot"}});
        listenOnOwnNode<RiderAttacker, &RiderAttacker::onEnterAlarm>(this, "enterAlarm");
        listenOnOwnNode<RiderAttacker, &RiderAttacker::onEnterRoutine>(this, "enterRoutine");
        listenOnOwnNode<RiderAttacker, &RiderAttacker::onEnterBuildupDash>(this, "enterBuildupDash");
        listenOnOwnNode<RiderAttacker, &RiderAttacker::onExitDash>(this, "exitDash");
        listenOnOwnNode<RiderAttacker, &RiderAttacker::onIntruderTargetChanged>(this, "intruderTargetChanged");
    }
}

void RiderAttacker::deInit()
{
    the<KRN::TaskManager>()->cancel(m_dashPauseTask, true);
    m_dashPauseTask = KRN::PoolHandle();
    Super::deInit();
}

// A missing brain reads as being in no state: update() then does nothing, while the "not routine"
// test in onExitDash() passes.
bool RiderAttacker::inBrainState(const char* name) const
{
    const CreatureBrain* brain = KRN::resolveComponent<CreatureBrain>(m_brain);
    return brain && brain->currentStateName() == KRN::Symbolize(name);
}

void RiderAttacker::setCatcherTarget(KRN::Symbol name) const
{
    if (CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher))
        catcher->setTarget(name);
}

void RiderAttacker::chooseTarget()
{
    if (const AlarmedByIntruder* alarm = KRN::resolveComponent<AlarmedByIntruder>(m_alarm)) {
        // In random mode each call draws again, so the target may change at every alarm and after
        // every dash.
        const KRN::Node* intruder = randomizeTarget ? alarm->getRandomIntruder() : alarm->selected();
        if (intruder)
            m_target = intruder->fullName();
    }
    // With no intruder found, m_target still holds the previous choice or the configured name, and
    // that is what the catcher gets.
    setCatcherTarget(m_target);
}

void RiderAttacker::onEnterAlarm(void*)
{
    chooseTarget();
    // The reached distance is overridden for the length of the alarm; onEnterRoutine() undoes it,
    // so the two handlers must stay paired.
    if (FlyToPosition* navigation = owner()->getComponent<FlyToPosition>())
        navigation->setTargetReachedDistance(0.0f);
}

void RiderAttacker::onEnterRoutine(void*)
{
    setCatcherTarget(KRN::Symbol());
    if (FlyToPosition* navigation = owner()->getComponent<FlyToPosition>())
        navigation->resetTargetReachedDistance();
}

// Only the catcher loses the name. m_target keeps it, so onExitDash() can hand a target back once
// the dash is over.
void RiderAttacker::onEnterBuildupDash(void*) { setCatcherTarget(KRN::Symbol()); }

void RiderAttacker::onExitDash(void*)
{
    // The brain may have returned to routine during the dash; choosing now would give the catcher
    // back the target that onEnterRoutine() took away.
    if (!inBrainState("routine"))
        chooseTarget();
}

void RiderAttacker::onIntruderTargetChanged(void*)
{
    // In random mode a change of the selected intruder is ignored, so the drawn one stays until
    // the next alarm or the end of a dash.
    if (!randomizeTarget)
        chooseTarget();
}

void RiderAttacker::update(KRN::UpdateStage::Enum)
{
    if (!inBrainState("alarm"))
        return;
    const CatchTarget* catcher = KRN::resolveComponent<CatchTarget>(m_catcher);
    const BirdStateMachine* machine = KRN::resolveComponent<BirdStateMachine>(m_stateMachine);
    Pilot* pilot = KRN::resolveComponent<Pilot>(m_pilot);
    if (!catcher || !machine || !pilot)
        return;
    // Because a dash lowers m_canDash, the next update in alarm lands here and clears the flag,
    // which is how the button press ends after one update.
    if (!m_canDash || !catcher->targetReached() || machine->isInState(KRN::Symbolize("dash"))) {
        pilot->isDashing = false;
        return;
    }
    pilot->isDashing = true;
    // A target on the very spot gives no direction: the pilot keeps the one it had.
    const KRN::V2f own = owner()->worldPosition();
    KRN::V2f heading = pilot->direction();
    if (KRN::Node* target = catcher->targetNode()) {
        const KRN::V2f offset = target->worldPosition() - own;
        const float length = glm::length(offset);
        if (length > FLT_EPSILON) {
            heading = offset / length;
            pilot->setDirection(heading);
        }
    }
    // The dash movement flies at a point: one unit along that heading.
    const float headingLength = glm::length(heading);
    // The heading is normalised again because the pilot's own direction need not have length one.
    // From (2, 3) to a target at (5, 7) the offset is (3, 4), its length 5 and the heading (0.6,
    // 0.8), so the dash point is (2.6, 3.8). With no heading at all it is the bird's own position.
    if (BirdDashMovement* dash = owner()->getComponent<BirdDashMovement>())
        dash->setDashTarget(headingLength > FLT_EPSILON ? own + heading / headingLength : own);
    m_canDash = false;
    // The pause is interpolated between the two ends of the range: for 1.0 to 1.5, a draw of 0.5
    // gives 1.25 seconds. It runs from the start of the dash, not from its end.
    const float pause = dashPauseRange.x + (dashPauseRange.y - dashPauseRange.x) * KRN::Math<float>::Random(1.0f);
    the<KRN::TaskManager>()->addTask(pause, m_dashPauseTask, false, false);
}

} // namespace KorrinGames
