/*
 * Follows who is inside a trigger and turns that into one selected node that a creature's brain
 * can react to. When the scene is loaded it finds the trigger, subscribes to its enter and leave
 * signals and hangs two transitions on the CreatureBrain beside it. A node that enters is watched
 * for events that change whether it counts, until it leaves. These events lead to selectTarget(),
 * which reads the trigger's contents afresh and stores the result as a handle. The brain is not
 * called from there: its transitions compare the "hasIntruder" property, which is derived from
 * that handle.
 */
#include "Tarnvale/creatures/AlarmedByIntruder.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/Brain.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/stateMachine/Transition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(AlarmedByIntruder)

namespace {

// The events of a node inside that make the selection change.
const char* const alarmUnignoreEvents[] = {"vincible", "enterDead", "exitDead"};

const Health* alarmHealthOf(const KRN::Node* node)
{
    return static_cast<const Health*>(node->getComponentByType(Health::_info.type, false));
}

bool alarmCarriesExactly(const KRN::Node* node, KRN::FixedSymbol className)
{
    // A class name that is not registered matches no node, so an unknown entry in the list is
    // passed over without an error.
    const u32 type = KRN::ComponentManager::typeSafe(className.c_str());
    return type != KRN::ComponentManager::unregisteredType && node->getComponentByType(type, false);
}

} // namespace

void AlarmedByIntruder::declareProperties(KRN::ComponentProperties<AlarmedByIntruder>& p)
{
    // Goes through the setter, so that writing the name also looks the trigger up again.
    p.accessor<KRN::PropertyType::Name>("triggerNode", &AlarmedByIntruder::triggerNodeName,
                                        &AlarmedByIntruder::setTriggerNodeName, &Def::triggerNode);
    p.field("priorityList", &AlarmedByIntruder::priorityList, &Def::priorityList);
    p.field("ignoreInvincible", &AlarmedByIntruder::ignoreInvincible, &Def::ignoreInvincible);
    p.field("ignoreDead", &AlarmedByIntruder::ignoreDead, &Def::ignoreDead);
    // wireBrain() looks this property up by its name, so the two strings must stay the same.
    p.ro("hasIntruder", &AlarmedByIntruder::hasIntruder, "readonly=true").unsaved();
    p.ro("selectedTargetName", &AlarmedByIntruder::selectedTargetName, "readonly=true").unsaved();
}

void AlarmedByIntruder::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_triggerNode = KRN::Symbol();
        priorityList.clear();
        ignoreInvincible = ignoreDead = true;
        m_selected = m_trigger = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // The setter may have run before the named node existed, so the name is looked up again
        // now that the scene is there.
        resolveTrigger();
        KRN::Trigger* t = trigger();
        // Without a trigger at this point neither the signals nor the brain are connected; a name
        // set later does not make up for that.
        if (!t)
            return;
        KRN::EventManager* events = the<KRN::EventManager>();
        if (KRN::Event* e = t->enterSignal()) {
            e->connectMethod<AlarmedByIntruder, &AlarmedByIntruder::onEnter>(this);
            events->addSubscriber(this, e);
        }
        if (KRN::Event* e = t->leaveSignal()) {
            e->connectMethod<AlarmedByIntruder, &AlarmedByIntruder::onLeave>(this);
            events->addSubscriber(this, e);
        }
        wireBrain();
    }
}

void AlarmedByIntruder::setTriggerNodeName(KRN::Symbol name)
{
    m_triggerNode = name;
    // Before Allocated the name is just stored.
    if (initStage() >= KRN::InitStage::Allocated)
        resolveTrigger();
}

void AlarmedByIntruder::resolveTrigger()
{
    // Cleared first, so that a name that leads nowhere leaves no trigger instead of the previous
    // one.
    m_trigger = KRN::PoolHandle();
    if (!owner() || m_triggerNode.empty())
        return;
    KRN::Component* found = nullptr;
    // A node of that name wins: if it exists but has no Trigger, the result is none, and the own
    // node's triggers are not tried.
    if (const KRN::Node* node = KRN::Node::find(m_triggerNode))
        found = node->getComponentByType(KRN::Trigger::_info.type, false);
    else
        found = owner()->getComponentByType(KRN::Trigger::_info.type, false, m_triggerNode);
    m_trigger = KRN::handleOf(found);
}

KRN::Trigger* AlarmedByIntruder::trigger() const { return KRN::resolveComponent<KRN::Trigger>(m_trigger); }

KRN::Node* AlarmedByIntruder::selected() const { return KRN::NodeManager::getNode(m_selected); }

KRN::Symbol AlarmedByIntruder::selectedTargetName() const
{
    const KRN::Node* node = selected();
    return node ? node->fullName() : KRN::EmptySymbol;
}

void AlarmedByIntruder::wireBrain()
{
    auto* brain = owner() ? owner()->getComponent<CreatureBrain>() : nullptr;
    // The brain makes its states at Allocated, so they can be expected here, at SceneLoaded.
    if (!brain || !brain->routineState() || !brain->alarmState()) {
        KRN::Brain::report(this, "no CreatureBrain on the node: the intruders alarm nothing");
        return;
    }
    // Both transitions test the same property for opposite values, so for a given selection just
    // one of them can fire. "accomplished" gets neither: a creature in that state is not alarmed
    // from here.
    KRN::PropertyBase* has = KRN::ComponentManager::getComponentProperty(_info.name, "hasIntruder");
    auto* toAlarm = new KRN::PropertyTransition(brain->alarmState());
    toAlarm->addComponentProperty(has, true, this);
    brain->routineState()->addTransition(toAlarm);
    auto* back = new KRN::PropertyTransition(brain->routineState());
    back->addComponentProperty(has, false, this);
    brain->alarmState()->addTransition(back);
}

void AlarmedByIntruder::onEnter(void* payload)
{
    // A null payload adds no subscriptions, but the selection is still made again below.
    if (auto* node = static_cast<KRN::Node*>(payload)) {
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* e = events->getEvent(node, "invincible");
        e->connectMethod<AlarmedByIntruder, &AlarmedByIntruder::onIgnoreProperty>(this);
        events->addSubscriber(this, e);
        for (const char* name : alarmUnignoreEvents) {
            e = events->getEvent(node, name);
            e->connectMethod<AlarmedByIntruder, &AlarmedByIntruder::onUnignoreProperty>(this);
            events->addSubscriber(this, e);
        }
    }
    selectTarget();
}

void AlarmedByIntruder::onLeave(void* payload)
{
    if (auto* node = static_cast<KRN::Node*>(payload)) {
        KRN::EventManager* events = the<KRN::EventManager>();
        // These must be the names onEnter() subscribed to, "invincible" and those of
        // alarmUnignoreEvents; a name added there has to be added here, or its subscription
        // outlives the visit.
        for (const char* name : {"invincible", "vincible", "enterDead", "exitDead"})
            if (KRN::Event* e = events->findEvent(node, name)) {
                e->disconnect(this);
                events->removeSubscriber(this, e);
            }
    }
    selectTarget();
}

void AlarmedByIntruder::onIgnoreProperty(void* node)
{
    // An unselected node that turns invincible can only drop out of the running, so the choice
    // stands.
    if (node && node == selected())
        selectTarget();
}

void AlarmedByIntruder::selectTarget()
{
    std::vector<KRN::Node*> inside;
    if (const KRN::Trigger* t = trigger())
        t->appendNodesInside(&inside);
    KRN::Node* choice = nullptr;
    size_t bound = priorityList.size(); // entries ranking above the best match so far
    for (KRN::Node* node : inside) {
        if (!node || node == owner())
            continue;
        // A node without Health is neither invincible nor dead here and stays eligible.
        if (const Health* health = alarmHealthOf(node)) {
            if (ignoreInvincible && health->invincible())
                continue;
            if (ignoreDead && !health->alive())
                continue;
        }
        if (priorityList.empty()) {
            choice = node;
            break;
        }
        // Only entries above the best match are tried, so an equal rank found later does not
        // replace the first. With three entries, a node matching entry 2 sets bound to 2; the next
        // is tested against 0 and 1, and a match at 0 ends the search. A node that matches no
        // entry is not chosen.
        for (size_t i = 0; i < bound; ++i)
            if (alarmCarriesExactly(node, priorityList[i])) {
                choice = node;
                bound = i;
                break;
            }
        if (bound == 0)
            break;
    }
    const KRN::PoolHandle chosen = choice ? choice->handle : KRN::PoolHandle();
    // A selection that was destroyed meanwhile counts as none.
    const KRN::PoolHandle previous = selected() ? m_selected : KRN::PoolHandle();
    // Stored before the event goes out, so a listener that asks selected() gets the new node.
    // Choosing the same node again sends nothing.
    m_selected = chosen;
    if (chosen != previous && owner())
        the<KRN::EventManager>()->emitNodeEvent(owner(), "intruderTargetChanged", choice);
}

// Independent of the selection: priorityList, ignoreDead and ignoreInvincible are not consulted,
// so invincible nodes are left out even when the latter is off.
KRN::Node* AlarmedByIntruder::getRandomIntruder() const
{
    const KRN::Trigger* t = trigger();
    if (!t)
        return nullptr;
    std::vector<KRN::Node*> inside, candidates;
    t->appendNodesInside(&inside);
    for (KRN::Node* node : inside) {
        if (!node || node == owner())
            continue;
        const Health* health = alarmHealthOf(node);
        if (!health || !health->invincible())
            candidates.push_back(node);
    }
    if (candidates.empty())
        return nullptr;
    const double r = double(std::rand()) / 2147483647.0;
    // With 3 candidates, r = 0.5 gives floor(1.5) = 1. An r of exactly 1 would give 3, one past
    // the end, hence the clamp to 2.
    const size_t index = size_t(std::floor(double(candidates.size()) * r));
    return candidates[std::min(index, candidates.size() - 1)];
}

} // namespace KorrinGames
