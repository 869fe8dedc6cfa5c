/*
 * Runs a grabbing branch as a four-state machine driven by events and three delayed tasks. The
 * grabber's events choose between carrying a shard and holding trash, a release leads to Waiting,
 * and the wait task leads back to Seeking or Carrying. Each change goes through setBranchState,
 * which cancels the old state's timers before it sets the new state's inverse kinematics target
 * and timers. setWaiting wraps it to switch the reach trigger as well. The tasks and subscriptions
 * are created at SceneLoaded, once the required companions are found.
 */
#include "Tarnvale/environment/LivingTreeBranch.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/MissingCompanions.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/WorldView.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/InverseKinemator.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

using namespace KRN;

namespace KorrinGames {

namespace {
// After the release at the end of a trash grab, the wait task comes this
// much later, so the release's own Waiting comes first.
constexpr float trashWaitMargin = 0.1f;
} // namespace

void LivingTreeBranch::declareProperties(ComponentProperties<LivingTreeBranch>& p)
{
    p.accessor("transitPointName", &LivingTreeBranch::transitPointName, &LivingTreeBranch::setTransitPointName,
               &Def::transitPointName);
    p.field("postReleaseTimeout", &LivingTreeBranch::postReleaseTimeout, &Def::postReleaseTimeout);
    p.field("trashGrabDuration", &LivingTreeBranch::trashGrabDuration, &Def::trashGrabDuration);
    p.field("missedHomeTimeout", &LivingTreeBranch::missedHomeTimeout, &Def::missedHomeTimeout);
    p.field("homeReachedDistance", &LivingTreeBranch::homeReachedDistance, &Def::homeReachedDistance);
    p.ro("hasShard", &LivingTreeBranch::hasShard);
}

void LivingTreeBranch::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_branchState = Seeking;
        m_worldView = m_kinemator = m_grabber = m_animationMachine = PoolHandle();
        m_waitTask = m_distanceTask = m_releaseTask = PoolHandle();
        m_reportedMissing = false;
        return;
    }
    Node* own = owner();
    if (stage != InitStage::SceneLoaded || !own)
        return;
    // Set directly, because the companions and tasks that setBranchState works with aren't ready
    // yet. An intruder already in view is therefore followed only from the next entry into
    // Seeking, such as the one "intruderChanged" causes.
    m_branchState = Seeking;
    m_worldView = handleOf(own->getComponent<WorldView>());
    Node* ikNode = own->getChild(Symbolize("ik"), true);
    m_kinemator = handleOf(ikNode ? ikNode->getComponent<InverseKinemator>() : nullptr);
    Node* grabberNode = own->getChild(Symbolize("grabber"), true);
    Grabber* grabber = grabberNode ? grabberNode->getComponent<Grabber>() : nullptr;
    m_grabber = handleOf(grabber);
    m_animationMachine = handleOf(own->getComponent<AnimationStateMachine>());
    // The grabber may find its trigger after this, at its own SceneLoaded.
    const bool reach = grabber && (grabber->trigger() || Grabber::reachTriggerOf(grabberNode));
    // The last entry passes when the grabber itself is missing, so that one gap isn't reported as
    // two. The animation machine is left out because the branch works without it. Returning here
    // leaves the branch with no tasks and no subscriptions, which is what keeps it idle.
    if (!companionsPresent({{worldView() != nullptr, "WorldView"},
                            {kinemator() != nullptr, "InverseKinemator on \"ik\""},
                            {grabber != nullptr, "Grabber on \"grabber\""},
                            {!grabber || reach, "reach trigger \"grabberTrigger\""}},
                           m_reportedMissing, "the branch stays idle", this))
        return;

    // Clears tasks left from an earlier SceneLoaded, whose handles the next lines would overwrite.
    killTasks();
    m_waitTask = createTask<&LivingTreeBranch::endWaiting>(this);
    m_distanceTask = createTask<&LivingTreeBranch::checkTargetDistance>(this);
    m_releaseTask = createTask<&LivingTreeBranch::releaseHeld>(this);

    EventManager* events = the<EventManager>();
    auto listen = [&](Node* node, const char* name, auto connect) {
        Event* event = events->getEvent(node, name);
        connect(event);
        // Removing first keeps a repeated SceneLoaded from subscribing the branch twice.
        events->removeSubscriber(this, event);
        events->addSubscriber(this, event);
    };
    listen(own, "intruderChanged",
           [this](Event* e) { e->connectMethod<LivingTreeBranch, &LivingTreeBranch::onTargetChanged>(this); });
    listen(grabberNode, "targetGrabbed",
           [this](Event* e) { e->connectMethod<LivingTreeBranch, &LivingTreeBranch::onTargetGrabbed>(this); });
    listen(grabberNode, "targetReleased",
           [this](Event* e) { e->connectMethod<LivingTreeBranch, &LivingTreeBranch::onTargetReleased>(this); });
}

void LivingTreeBranch::killTasks()
{
    // The task manager may already be gone when the branch is torn down; the handles are cleared
    // either way.
    if (Singleton<TaskManager>::exists()) {
        TaskManager* tasks = the<TaskManager>();
        for (PoolHandle task : {m_waitTask, m_distanceTask, m_releaseTask})
            tasks->cancel(task, true);
    }
    m_waitTask = m_distanceTask = m_releaseTask = PoolHandle();
}

void LivingTreeBranch::deInit()
{
    killTasks();
    Super::deInit();
}

// ---- Companions

WorldView* LivingTreeBranch::worldView() const { return resolveComponent<WorldView>(m_worldView); }
InverseKinemator* LivingTreeBranch::kinemator() const { return resolveComponent<InverseKinemator>(m_kinemator); }
Grabber* LivingTreeBranch::branchGrabber() const { return resolveComponent<Grabber>(m_grabber); }

AnimationStateMachine* LivingTreeBranch::animationMachine() const
{
    return resolveComponent<AnimationStateMachine>(m_animationMachine);
}

Trigger* LivingTreeBranch::reachTrigger() const
{
    // Asked of the grabber on each call rather than kept as a handle, since the grabber may find
    // its trigger only after this component's init.
    const Grabber* grabber = branchGrabber();
    return grabber ? grabber->trigger() : nullptr;
}

void LivingTreeBranch::setReach(bool on)
{
    if (Trigger* trigger = reachTrigger())
        trigger->setActive(on);
}

bool LivingTreeBranch::hasShard() const
{
    const Grabber* grabber = branchGrabber();
    return grabber && grabber->hasShard();
}

// ---- States

void LivingTreeBranch::setBranchState(BranchState state)
{
    // Timers of the old state must not fire into the new one. Entering the current state again
    // also passes through here, so it restarts that state's timer.
    TaskManager* tasks = the<TaskManager>();
    tasks->cancel(m_distanceTask, false);
    tasks->cancel(m_waitTask, false);
    // m_branchState still holds the state being left, as it is assigned only at the end. A release
    // that comes before the trash timer runs out thus cancels that timer and ends the "panic"
    // animation.
    if (m_branchState == TrashGrabbing) {
        tasks->cancel(m_releaseTask, false);
        if (AnimationStateMachine* machine = animationMachine())
            machine->changeState(Symbolize("idle"));
    }
    InverseKinemator* ik = kinemator();
    switch (state) {
    case Waiting:
        if (ik) {
            ik->resetToPreservedPosture();
            // The cast picks the node overload of setTarget; Carrying uses the one that takes a
            // name.
            ik->setTarget(static_cast<Node*>(nullptr));
        }
        tasks->addTask(postReleaseTimeout, m_waitTask, false, false);
        break;
    case Seeking: {
        const WorldView* view = worldView();
        Node* intruder = view ? view->intruder() : nullptr;
        if (ik) {
            // Without an intruder the chain goes back to its kept posture, and the null target
            // below stops it following the previous one.
            if (!intruder)
                ik->resetToPreservedPosture();
            ik->setTarget(intruder);
        }
        break;
    }
    case Carrying:
        if (ik)
            ik->setTarget(m_transitPointName);
        // The last argument makes this task repeat, unlike the one-shot tasks of the other states.
        // The first check comes a full interval after the catch, which gives the tip time to
        // travel.
        tasks->addTask(missedHomeTimeout, m_distanceTask, false, true);
        break;
    case TrashGrabbing:
        if (AnimationStateMachine* machine = animationMachine())
            machine->changeState(Symbolize("panic"));
        if (ik)
            ik->setTarget(static_cast<Node*>(nullptr));
        tasks->addTask(trashGrabDuration, m_releaseTask, false, false);
        // A fallback that gets the branch out of this state if the release brings no event. With
        // the defaults the release comes at 5.0 s and this task is due at 5.1 s; normally
        // "targetReleased" enters Waiting first, which cancels it and adds it again for 1 s after
        // the release.
        tasks->addTask(trashGrabDuration + trashWaitMargin, m_waitTask, false, false);
        break;
    }
    m_branchState = state;
}

void LivingTreeBranch::setWaiting(bool waiting)
{
    if (waiting) {
        setBranchState(Waiting);
        setReach(false);
        return;
    }
    const Grabber* grabber = branchGrabber();
    // A shard is still held after a missed home, so the branch tries again instead of seeking:
    // with the defaults it rests 1 s, enters Carrying and is checked 2 s later.
    setBranchState(grabber && grabber->hasTarget() ? Carrying : Seeking);
    setReach(true);
}

void LivingTreeBranch::checkTargetDistance()
{
    const InverseKinemator* ik = kinemator();
    // The tip is the node that carries the kinemator, and the target is whatever node the transit
    // name resolved to. A distance of exactly homeReachedDistance still counts as home.
    Node* tip = ik ? ik->owner() : nullptr;
    Node* target = ik ? ik->targetNode() : nullptr;
    // Without a transit node there is nothing to reach: a miss.
    if (tip && target && glm::length(tip->worldPosition() - target->worldPosition()) <= homeReachedDistance)
        return;
    setWaiting(true);
}

// ---- Events and tasks

void LivingTreeBranch::onTargetChanged(void*)
{
    const Grabber* grabber = branchGrabber();
    // Entering Seeking again is how the new intruder becomes the target. Changes during other
    // states can be ignored, because each entry into Seeking reads the intruder afresh.
    if (m_branchState == Seeking && !(grabber && grabber->hasTarget()))
        setBranchState(Seeking);
}

void LivingTreeBranch::onTargetGrabbed(void*)
{
    const Grabber* grabber = branchGrabber();
    // A target that is already gone, or has no owner, falls through to the trash case, whose
    // timers make sure the branch moves on.
    Grabable* target = grabber && grabber->hasTarget() ? grabber->targetGrabable() : nullptr;
    if (target && target->owner() && target->owner()->hasAnyTags(GameTags::shard)) {
        // The shard gets the same timeout as the branch's rest after a release.
        target->setTimeout(postReleaseTimeout);
        target->restoreTimeoutOnGrab = true;
        setBranchState(Carrying);
        return;
    }
    setBranchState(TrashGrabbing);
}

void LivingTreeBranch::onTargetReleased(void*) { setWaiting(true); }

void LivingTreeBranch::releaseHeld()
{
    // The state isn't changed here: the grabber's "targetReleased" does that through
    // onTargetReleased, the same path as for any other release.
    if (Grabber* grabber = branchGrabber())
        grabber->releaseTarget(false);
}

KRN_REGISTER_COMPONENT(LivingTreeBranch)

} // namespace KorrinGames
