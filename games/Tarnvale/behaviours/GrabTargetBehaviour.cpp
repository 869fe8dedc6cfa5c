/*
 * Runs a chase from a delayed start to a release. Entering the state schedules startChasing, which
 * aims the Grabber at the current intruder, stores a handle to its Grabable and subscribes to that
 * node's attach and detach events. While m_chasing is set, update decides the pilot's grabbing
 * flag each tick. A new intruder, the loss of the catch or the end of the state leads to
 * stopChasing, which needs the old handle to unsubscribe and so must run before a new chase
 * overwrites it.
 */
#include "Tarnvale/behaviours/GrabTargetBehaviour.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <algorithm>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(GrabTargetBehaviour)

void GrabTargetBehaviour::declareProperties(KRN::ComponentProperties<GrabTargetBehaviour>& p)
{
    p.field("startDelayRange", &GrabTargetBehaviour::startDelayRange, &Def::startDelayRange);
    p.field("aggressive", &GrabTargetBehaviour::aggressive, &Def::aggressive);
    p.field("stopGrabbingOnExit", &GrabTargetBehaviour::stopGrabbingOnExit, &Def::stopGrabbingOnExit);
    p.field("grabOnly", &GrabTargetBehaviour::grabOnly, &Def::grabOnly);
    p.ro("hasTarget", &GrabTargetBehaviour::hasTarget, "readonly=true").unsaved();
    p.ro("isChasing", &GrabTargetBehaviour::isChasing, "readonly=true").unsaved();
}

void GrabTargetBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::IntruderBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        startDelayRange = KRN::V2f(0.0f, 0.0f);
        aggressive = false;
        stopGrabbingOnExit = true;
        grabOnly.clear();
        m_targetGrabable = KRN::PoolHandle();
        m_chasing = false;
        m_start.bind<&GrabTargetBehaviour::startChasing>(this);
    }
}

void GrabTargetBehaviour::deInit()
{
    KRN::IntruderBehaviour::deInit();
    m_start.free();
}

Grabber* GrabTargetBehaviour::ready()
{
    Grabber* grabber = owner() ? owner()->getComponent<Grabber>() : nullptr;
    return hasNeeds({{"Brain", brain() != nullptr}, {"PilotBase", pilot() != nullptr}, {"Grabber", grabber != nullptr}})
               ? grabber
               : nullptr;
}

Grabable* GrabTargetBehaviour::targetGrabable() const
{
    Grabable* g = m_targetGrabable.isNull() ? nullptr : KRN::resolveComponent<Grabable>(m_targetGrabable);
    // A Grabable without an owner counts as none, so callers may use g->owner() without a check of
    // their own.
    return g && g->owner() ? g : nullptr;
}

void GrabTargetBehaviour::setGrabbing(bool on)
{
    if (KRN::PilotBase* p = pilot())
        p->setIsGrabbing(on);
}

bool GrabTargetBehaviour::accomplished() const
{
    const KRN::Brain* b = brain();
    return b && b->currentStateName() == KRN::Symbolize("accomplished");
}

void GrabTargetBehaviour::scheduleStart()
{
    // Cancelling first leaves one start pending however often this is called.
    m_start.cancel();
    m_start.schedule(behaviourDraw(startDelayRange));
}

bool GrabTargetBehaviour::hasTarget() const
{
    const Grabable* g = targetGrabable();
    return g && g->isGrabbedBy(owner());
}

void GrabTargetBehaviour::listenToTarget(const char* name, bool on)
{
    const Grabable* g = targetGrabable();
    // The event manager may already be gone when a chase ends, so its existence is tested before
    // it is fetched.
    if (!g || !Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    if (on) {
        KRN::Event* e = events->getEvent(g->owner(), name);
        // The third letter picks the handler: "onAttach" has 'A' there and "onDetach" has 'D'. Any
        // other event name without that 'A' would be wired to onTargetDetach.
        if (name[2] == 'A')
            e->connectMethod<GrabTargetBehaviour, &GrabTargetBehaviour::onTargetAttach>(this);
        else
            e->connectMethod<GrabTargetBehaviour, &GrabTargetBehaviour::onTargetDetach>(this);
        events->addSubscriber(this, e);
    } else if (KRN::Event* e = events->findEvent(g->owner(), name)) {
        e->disconnect(this);
        events->removeSubscriber(this, e);
    }
}

void GrabTargetBehaviour::onEnterState(void* payload)
{
    KRN::IntruderBehaviour::onEnterState(payload);
    if (!ready())
        return;
    // Reached only with all companions present; otherwise neither the listener nor the start timer
    // is set up and the state passes idly.
    listenToOwn<GrabTargetBehaviour, &GrabTargetBehaviour::onTargetChanged>("intruderChanged");
    scheduleStart();
}

bool GrabTargetBehaviour::accepts(KRN::Node* intruder) const
{
    if (grabOnly.empty())
        return true;
    // One matching component is enough, and an empty list above lets every intruder through.
    for (const KRN::Component* c : intruder->components())
        if (std::find(grabOnly.begin(), grabOnly.end(), c->className()) != grabOnly.end())
            return true;
    return false;
}

void GrabTargetBehaviour::startChasing()
{
    Grabber* grabber = ready();
    KRN::Node* target = intruder();
    // A refused start is not retried from here; the next "intruderChanged" event or state entry
    // schedules another.
    if (!grabber || m_chasing || !target || !accepts(target))
        return;
    grabber->setTargetNode(target);
    m_chasing = true;
    // m_chasing is already set here, so a target without a Grabable is still chased, but update
    // keeps the flag down and there are no events to listen to.
    m_targetGrabable = KRN::handleOf(static_cast<Grabable*>(target->getComponentByType(Grabable::_info.type)));
    if (!targetGrabable())
        return;
    listenToTarget("onAttach", true);
    listenToTarget("onDetach", true);
}

void GrabTargetBehaviour::update(KRN::UpdateStage::Enum)
{
    Grabber* grabber = ready();
    if (!grabber || !m_chasing)
        return;
    const Grabable* g = targetGrabable();
    if (!g) {
        setGrabbing(false);
        return;
    }
    const bool mine = g->isGrabbedBy(owner());
    KRN::Node* target = intruder();
    // In reach, a Grabable held by someone else is left alone unless aggressive: false || !true ||
    // false gives false. Held by this node, the last term keeps the flag up. Out of reach, the
    // flag drops unless the catch is already ours.
    if (target && grabber->isTargetInReach(target))
        setGrabbing(aggressive || !g->isGrabbed() || mine);
    else if (!mine)
        setGrabbing(false);
}

void GrabTargetBehaviour::onTargetChanged(void* intruder)
{
    if (!intruder || !inState())
        return;
    const bool wasChasing = m_chasing;
    stopChasing();
    // The pending timer asks for the intruder when it fires, so it picks up the new one without
    // being restarted.
    if (m_start.pending())
        return;
    // A running chase switches to the new intruder at once; only a chase that had not begun waits
    // out a fresh delay.
    if (wasChasing)
        startChasing();
    else
        scheduleStart();
}

void GrabTargetBehaviour::onTargetAttach(void* grabber)
{
    Grabable* g = targetGrabable();
    // The payload is compared with the own node, so another grabber's catch leaves the timeout
    // untouched.
    if (g && grabber == owner()) {
        g->setTimeout(1.0f);
        g->restoreTimeoutOnGrab = true;
    }
}

void GrabTargetBehaviour::onTargetDetach(void* grabber)
{
    if (grabber == owner())
        stopChasing();
}

void GrabTargetBehaviour::stopChasing()
{
    if (!m_chasing)
        return;
    m_chasing = false;
    if (targetGrabable()) {
        listenToTarget("onAttach", false);
        listenToTarget("onDetach", false);
        // A catch still in hand returns before the flag is lowered, so ending the chase does not
        // let go of it.
        if (targetGrabable()->isGrabbedBy(owner()))
            return;
    }
    if (accomplished())
        return;
    setGrabbing(false);
}

void GrabTargetBehaviour::onExitState(void* payload)
{
    KRN::IntruderBehaviour::onExitState(payload);
    // Without this a delayed start could begin a chase after the state has ended.
    m_start.cancel();
    stopListeningToOwn("intruderChanged");
    if (stopGrabbingOnExit) {
        stopChasing();
        Grabber* grabber = ready();
        if (grabber && !accomplished())
            grabber->setTargetNode(nullptr);
    } else {
        // The detach listener stays, so losing the carried catch in a later state still reaches
        // stopChasing and lowers the flag.
        listenToTarget("onAttach", false);
    }
}

} // namespace KorrinGames
