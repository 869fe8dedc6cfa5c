/*
 * Decides which nodes a creature's observer passes over and answers questions about its current
 * intruder. The filter, ignoreIntruder(), reads the state of a node's own components at the moment
 * it is asked, so a change in them goes unseen until the next choice. For stuns that gap is closed
 * here: setTarget() binds the end-of-stun events of the stunned nodes inside the triggers, and
 * such an event queues a task that runs selectTarget() again.
 */
#include "Tarnvale/creatures/CreaturesObserver.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/WorldView.h"
#include "components/logic/Trigger.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CreaturesObserver)

namespace {

// The node's component of exactly that class, or null.
template <class T>
T* creaturesObserverExact(const KRN::Node* node)
{
    // The cast relies on the lookup by exact type. A null node gives null, so callers can pass
    // currentIntruder() on unchecked.
    return node ? static_cast<T*>(node->getComponentByType(T::_info.type, false)) : nullptr;
}

} // namespace

void CreaturesObserver::declareProperties(KRN::ComponentProperties<CreaturesObserver>& p)
{
    p.field("ignoreInvincible", &CreaturesObserver::ignoreInvincible, &Def::ignoreInvincible);
    p.field("ignoreDead", &CreaturesObserver::ignoreDead, &Def::ignoreDead);
    p.field("ignoreStunned", &CreaturesObserver::ignoreStunned, &Def::ignoreStunned);
    p.field("ignoreGrabbedByMe", &CreaturesObserver::ignoreGrabbedByMe, &Def::ignoreGrabbedByMe);
}

void CreaturesObserver::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Observer::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        const Def defaults;
        ignoreInvincible = defaults.ignoreInvincible;
        ignoreDead = defaults.ignoreDead;
        ignoreStunned = defaults.ignoreStunned;
        ignoreGrabbedByMe = defaults.ignoreGrabbedByMe;
        m_reselect = KRN::PoolHandle();
        m_stunEnds.clear();
    }
}

void CreaturesObserver::deInit()
{
    // The task must not run on a component that is gone. The managers are asked for first, as they
    // may have been destroyed already.
    if (Singleton<KRN::TaskManager>::exists() && !m_reselect.isNull())
        the<KRN::TaskManager>()->cancel(m_reselect, true);
    m_reselect = KRN::PoolHandle();
    unwatchStunEnds();
    KRN::Observer::deInit();
}

void CreaturesObserver::setTarget(KRN::Node* node)
{
    KRN::Observer::setTarget(node);
    // Renewed with each choice, because who is inside and who is stunned may have changed since
    // the last one.
    watchStunEnds();
}

void CreaturesObserver::watchStunEnds()
{
    // Nothing else tells the observer when a stun ends: a node passed over
    // for it would go unnoticed until it left and entered again. Only the
    // stunned nodes inside now are watched: one gone out of sight meanwhile
    // makes it choose nothing again.
    unwatchStunEnds();
    // Tested after the old bindings are dropped, so switching the rule off also ends the watch at
    // the next choice.
    if (!ignoreStunned)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    std::vector<KRN::Node*> inside;
    for (KRN::Trigger* t : resolvedTriggers())
        t->appendNodesInside(&inside);
    for (KRN::Node* node : inside) {
        const Stunnable* stunnable = creaturesObserverExact<Stunnable>(node);
        if (!stunnable || !stunnable->stunned())
            continue;
        for (const char* name : {"recover", "revive"}) {
            // Each name gets a handle of its own, since unwatchStunEnds() needs every binding to
            // undo it: two stunned nodes can give four entries.
            KRN::EventHandle bound;
            events->rebind<CreaturesObserver, &CreaturesObserver::onStunOver>(this, node, &bound,
                                                                              KRN::Symbolize(name));
            // A node inside two triggers is bound once.
            if (!bound.empty() && std::find(m_stunEnds.begin(), m_stunEnds.end(), bound) == m_stunEnds.end())
                m_stunEnds.push_back(bound);
        }
    }
}

void CreaturesObserver::unwatchStunEnds()
{
    if (Singleton<KRN::EventManager>::exists())
        for (KRN::EventHandle& bound : m_stunEnds)
            the<KRN::EventManager>()->unbind(this, &bound);
    m_stunEnds.clear();
}

void CreaturesObserver::onStunOver(void*)
{
    // At once: it runs later in the same pass of the tasks, or at the end of
    // the frame, before the brain looks again.
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // The task is created once and used again while its handle is valid. Choosing from a task
    // rather than right here also keeps setTarget() from unbinding the event that is just being
    // delivered.
    if (!tasks->isValid(m_reselect))
        m_reselect = KRN::createTask<&CreaturesObserver::selectTarget>(this);
    tasks->addTask(0.0f, m_reselect, false, false);
}

// True means the node is passed over. Each rule needs its component: a node without Health,
// Stunnable or Grabable is not ignored on that account.
bool CreaturesObserver::ignoreIntruder(KRN::Node* node) const
{
    if (!node)
        return true;
    const Health* health = creaturesObserverExact<Health>(node);
    if (ignoreInvincible && health && health->invincible())
        return true;
    if (ignoreDead && health && !health->alive())
        return true;
    const Stunnable* stunnable = creaturesObserverExact<Stunnable>(node);
    if (ignoreStunned && stunnable && stunnable->stunned())
        return true;
    const Grabable* grabable = creaturesObserverExact<Grabable>(node);
    return ignoreGrabbedByMe && grabable && grabable->isGrabbedBy(owner());
}

KRN::Node* CreaturesObserver::currentIntruder() const
{
    // The intruder is the one the WorldView beside it holds, not the observer's own target;
    // without a WorldView there is none.
    const KRN::WorldView* view = owner() ? owner()->getComponent<KRN::WorldView>() : nullptr;
    return view ? view->intruder() : nullptr;
}

bool CreaturesObserver::isAboveIntruder(float offset) const
{
    const KRN::Node* intruder = currentIntruder();
    // An intruder implies an owner, so owner() needs no check of its own. With offset 2 and the
    // creature at y 10, an intruder at 7 gives true (10 > 9) and one at 8 gives false (10 > 10).
    return intruder && owner()->position().y > intruder->position().y + offset;
}

bool CreaturesObserver::intruderHasWeapon() const
{
    const Grabber* grabber = creaturesObserverExact<Grabber>(currentIntruder());
    if (!grabber || !grabber->hasTarget())
        return false;
    // Checked although hasTarget() was true: the held thing may yield no Grabable, and then it
    // counts as no weapon.
    const Grabable* held = grabber->targetGrabable();
    return held && held->owner() && held->owner()->hasAnyTags(GameTags::weapon);
}

} // namespace KorrinGames
