/*
 * Steers a creature back to a named home node by writing two properties on its FlyToPosition.
 * Events on the creature's own node start the handlers, and all of them end in goHome, which
 * checks home, brain and current state before it writes anything, so a handler may call it freely.
 * Home, brain and the deferred task are kept as pool handles and the components are resolved again
 * at each use. The home's name can arrive before or after its node exists, so it is looked up both
 * when set and at SceneLoaded.
 */
#include "Tarnvale/creatures/other/Dweller.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/other/Housing.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Dweller)

void Dweller::declareProperties(KRN::ComponentProperties<Dweller>& p)
{
    p.accessor<KRN::PropertyType::Name>("housingName", &Dweller::housingName, &Dweller::setHousingName,
                                        &Def::housingName);
    p.accessor("goHomeOnAccomplished", &Dweller::goHomeOnAccomplished, &Dweller::setGoHomeOnAccomplished,
               &Def::goHomeOnAccomplished);
}

void Dweller::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated) {
        m_goHomeOnAccomplished = Def().goHomeOnAccomplished;
        m_housingName = KRN::Symbol();
        m_housing = m_brain = m_homeTask = KRN::PoolHandle();
    }
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Created) {
        listen<&Dweller::goHome>("enterRoutine");
        listen<&Dweller::goHomeLater>("exitStunned");
        listen<&Dweller::goHomeIfLandedAway>("enterIdleGround");
        m_brain = KRN::handleOf(owner() ? owner()->getComponent<CreatureBrain>() : nullptr);
        if (!m_brain)
            KRN::Notices::notify(KRN::WarnLevel::Warning, "no CreatureBrain on the node; it never flies home", this);
        // Created once and reused by every goHomeLater; deInit has to cancel it because it calls
        // back into this object.
        m_homeTask = KRN::Task0<void>::createTask<Dweller, &Dweller::goHomeNow>(this);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // A name set before the home's node existed left m_housing null; this second lookup finds
        // nodes that have appeared since.
        resolveHousing();
        goHome(nullptr);
    }
}

void Dweller::deInit()
{
    // At shutdown the TaskManager may already be gone, so its existence is checked before the
    // cancel.
    if (m_homeTask && Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_homeTask, true);
    m_homeTask = KRN::PoolHandle();
    KRN::Component::deInit();
}

template <void (Dweller::*Handler)(void*)>
void Dweller::listen(const char* event)
{
    if (!owner())
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* e = events->getEvent(owner(), event);
    if (!e)
        return;
    e->connectMethod<Dweller, Handler>(this); // a second connect is no second binding
    events->addSubscriber(this, e);
}

void Dweller::setHousingName(KRN::Symbol name)
{
    m_housingName = name;
    resolveHousing();
}

// The "enterAccomplished" subscription is made and dropped here, not in init. Without an owner
// only the flag changes.
void Dweller::setGoHomeOnAccomplished(bool on)
{
    m_goHomeOnAccomplished = on;
    if (!owner())
        return;
    if (on) {
        listen<&Dweller::goHome>("enterAccomplished");
        return;
    }
    KRN::EventManager* events = the<KRN::EventManager>();
    if (KRN::Event* e = events->findEvent(owner(), "enterAccomplished")) {
        e->disconnect(this);
        events->removeSubscriber(this, e);
    }
}

void Dweller::resolveHousing()
{
    // Cleared first, so an empty or unknown name leaves no home instead of the former one.
    m_housing = KRN::PoolHandle();
    if (m_housingName.empty())
        return;
    if (const KRN::Node* node = KRN::NodeManager::getNode(m_housingName))
        m_housing = KRN::handleOf(node->getComponentByType(Housing::_info.type, false));
}

Housing* Dweller::housing() const { return KRN::resolveComponent<Housing>(m_housing); }

KRN::Node* Dweller::housingNode() const
{
    const Housing* h = housing();
    return h ? h->owner() : nullptr;
}

void Dweller::goHomeLater(void*)
{
    // The task ends in goHome, which reads the state when it runs: a stun that led into alarm
    // starts no flight.
    if (m_homeTask)
        the<KRN::TaskManager>()->addTask(0.0f, m_homeTask, false, false);
}

void Dweller::goHomeIfLandedAway(void* payload)
{
    KRN::Node* home = housingNode();
    const KRN::Navigate* flight = owner() ? owner()->getComponent<KRN::Navigate>() : nullptr;
    if (!home || !flight)
        return;
    // With a pointReachedDistance of 2, landing 3 away flies again, while 1.5 or exactly 2 counts
    // as home.
    if (glm::length(owner()->worldPosition() - home->pivotWorldPosition()) > flight->pointReachedDistance)
        goHome(payload);
}

void Dweller::goHome(void*)
{
    KRN::Node* home = housingNode();
    const auto* brain = KRN::resolveComponent<CreatureBrain>(m_brain);
    if (!home || !brain || !owner())
        return;
    const KRN::State* state = brain->currentState();
    const bool routine = state && state == brain->routineState();
    const bool accomplished = state && state == brain->accomplishedState();
    // The flag is tested here as well as in the subscription, because a stun or a landing can also
    // bring the creature here while it is accomplished.
    if (!routine && !(m_goHomeOnAccomplished && accomplished))
        return;
    const bool on = true;
    owner()->setPropertyValue("FlyToPosition", "active", &on);
    // The target is the pivot's position at this moment; if the home moves, the new place is
    // written only by the next goHome.
    const KRN::V2f target = home->pivotWorldPosition();
    owner()->setPropertyValue("FlyToPosition", "target", &target);
}

} // namespace KorrinGames
