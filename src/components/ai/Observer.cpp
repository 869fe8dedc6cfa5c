/*
 * Turns trigger traffic into the one intruder that the node's WorldView holds. Enter and leave
 * signals, and events of the nodes that entered, lead to selectTarget, which gathers the nodes
 * inside the triggers afresh, lets the Prioritizer rank them and hands one to the view. update
 * then works from the stored handles without asking the triggers again, and sets the visible flag.
 * Trigger names and priority lists written early are only stored; init applies them again at
 * SceneLoaded and LevelStarted.
 */
#include "components/ai/Observer.h"

#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Raycast.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/SaveEvents.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <glm/geometric.hpp>

#include <cstdlib>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Observer)

namespace {

// The intruder's events that make the observer choose again.
const char* const observedReselectEvents[] = {"vincible", "enterDead", "exitDead", "onAttach"};

} // namespace

void Observer::declareProperties(ComponentProperties<Observer>& p)
{
    p.accessor("triggers", &Observer::triggers, &Observer::setTriggers, &Def::triggers);
    // A property write goes through the saved setter, so it also becomes the list that
    // resetPriorityList and onSync return to.
    p.accessor("priorityList", &Observer::priorityList, &Observer::setSavedPriorityList, &Def::priorityList);
    p.field("selectClosest", &Observer::selectClosest, &Def::selectClosest);
    p.accessor("viewCollisionCategories", &Observer::viewCollisionCategories, &Observer::setViewCollisionCategories,
               &Def::viewCollisionCategories);
    p.field("useRaycastForVisibility", &Observer::useRaycastForVisibility, &Def::useRaycastForVisibility);
    p.ro("hasIntruder", &Observer::hasIntruder);
}

void Observer::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    EventManager* events = the<EventManager>();
    if (stage == InitStage::Allocated) {
        m_triggers.clear();
        m_intruders.clear();
        m_worldView = m_body = m_prioritizer = PoolHandle();
        m_reportedNoView = m_reportedNoBody = m_reportedIntruderNoBody = false;
        SaveEvents::listen<Observer, &Observer::onSync>(this);
    } else if (stage == InitStage::Created) {
        m_worldView = handleOf(owner()->getComponent<WorldView>());
        m_body = handleOf(owner()->getComponent<Box2dBody>());
        m_prioritizer = name().empty() ? PoolHandle() : handleOf(owner()->getComponent<Prioritizer>(name()));
    } else if (stage == InitStage::SceneLoaded) {
        const std::vector<Symbol> names = m_triggerNames;
        setTriggers(names);
        Event* e = events->getEvent(owner(), "prioritiesChanged");
        e->connectMethod<Observer, &Observer::reselectTarget>(this);
        events->addSubscriber(this, e);
    } else if (stage == InitStage::LevelStarted) {
        const std::vector<FixedSymbol> list = m_priorityList;
        setPriorityList(list);
    }
}

void Observer::deInit()
{
    Super::deInit();
    m_triggers.clear();
    m_intruders.clear();
}

void Observer::reportOnce(bool* reported, const char* text)
{
    if (*reported)
        return;
    *reported = true;
    KRN_LOG("Observer on '%s': %s", owner() ? owner()->fullName().c_str() : "", text);
    Notices::notify(WarnLevel::Warning, text, this);
}

// Looks the view up again whenever the handle no longer resolves, so one added or replaced later
// is picked up. Callers must expect null before Created or when the node has none.
WorldView* Observer::worldView()
{
    WorldView* view = resolveComponent<WorldView>(m_worldView);
    if (!view && owner() && initStage() >= InitStage::Created) {
        view = owner()->getComponent<WorldView>();
        m_worldView = handleOf(view);
        if (!view)
            reportOnce(&m_reportedNoView, "no WorldView on the node; nothing is observed");
    }
    return view;
}

Prioritizer* Observer::prioritizer() const { return resolveComponent<Prioritizer>(m_prioritizer); }

std::vector<Trigger*> Observer::resolvedTriggers() const
{
    std::vector<Trigger*> out;
    for (PoolHandle h : m_triggers)
        if (Trigger* t = resolveComponent<Trigger>(h))
            out.push_back(t);
    return out;
}

std::vector<Node*> Observer::intruders() const
{
    std::vector<Node*> out;
    out.reserve(m_intruders.size());
    for (PoolHandle h : m_intruders)
        if (Node* node = NodeManager::getNode(h))
            out.push_back(node);
    return out;
}

void Observer::disconnectTriggers()
{
    for (Trigger* t : resolvedTriggers()) {
        if (Event* e = t->enterSignal())
            e->disconnect(this);
        if (Event* e = t->leaveSignal())
            e->disconnect(this);
    }
    m_triggers.clear();
}

void Observer::setTriggers(const std::vector<Symbol>& names)
{
    m_triggerNames = names;
    disconnectTriggers();
    if (initStage() < InitStage::Created || !owner())
        return;
    Node* node = owner();
    if (names.empty()) {
        std::vector<Component*> own;
        node->getComponents(&own, Trigger::_info.type, true, false, true);
        Component* chosen = own.empty() ? nullptr : own.back();
        for (Component* c : own)
            if (c->name() == Symbolize("observerTrigger")) {
                chosen = c;
                break;
            }
        if (chosen)
            m_triggers.push_back(chosen->handle);
    }
    for (Symbol name : names) {
        const std::string text = name.c_str();
        Component* found = nullptr;
        // A leading dot means a trigger on another node. For ".door:Trigger(near)" the rest is
        // "door:Trigger(near)": the last colon at 4 gives the node "door", and the brackets at 12
        // and 17 give the 4 letters "near". Without a colon the last slash ends the node name,
        // without either the whole rest is the name, and without brackets the trigger name is
        // empty.
        if (!text.empty() && text[0] == '.') {
            const std::string rest = text.substr(1);
            size_t end = rest.rfind(':');
            if (end == std::string::npos)
                end = rest.rfind('/');
            const Node* other = Node::find(Symbolize(rest.substr(0, end).c_str()));
            const size_t open = rest.find('('), close = rest.find(')');
            const Symbol triggerName = open != std::string::npos && close != std::string::npos && close > open
                                           ? Symbolize(rest.substr(open + 1, close - open - 1).c_str())
                                           : Symbol();
            if (other)
                found = other->getComponentByType(Trigger::_info.type, true, triggerName);
        } else {
            found = node->getComponentByType(Trigger::_info.type, true, name);
        }
        if (found)
            m_triggers.push_back(found->handle);
    }
    connectTriggers();
}

void Observer::connectTriggers()
{
    EventManager* events = the<EventManager>();
    for (Trigger* t : resolvedTriggers()) {
        if (Event* e = t->enterSignal()) {
            e->connectMethod<Observer, &Observer::onEnter>(this);
            events->addSubscriber(this, e);
        }
        if (Event* e = t->leaveSignal()) {
            e->connectMethod<Observer, &Observer::onLeave>(this);
            events->addSubscriber(this, e);
        }
    }
}

// An intruder's change of state can alter the choice without a trigger signal, so its events are
// watched from entry on. "invincible" goes to reselectTargetNode, which acts only for the current
// intruder; the others choose again whichever node they come from.
void Observer::onEnter(void* payload)
{
    Node* node = static_cast<Node*>(payload);
    if (node) {
        EventManager* events = the<EventManager>();
        Event* e = events->getEvent(node, "invincible");
        e->connectMethod<Observer, &Observer::reselectTargetNode>(this);
        events->addSubscriber(this, e);
        for (const char* name : observedReselectEvents) {
            e = events->getEvent(node, name);
            e->connectMethod<Observer, &Observer::reselectTarget>(this);
            events->addSubscriber(this, e);
        }
    }
    selectTarget();
}

void Observer::onLeave(void* payload)
{
    if (Node* node = static_cast<Node*>(payload)) {
        EventManager* events = the<EventManager>();
        // These names must match the events connected in onEnter; one left out would go on causing
        // reselection after the node has left.
        for (const char* name : {"invincible", "vincible", "enterDead", "exitDead", "onAttach"})
            if (Event* e = events->findEvent(node, name)) {
                e->disconnect(this);
                events->removeSubscriber(this, e);
            }
    }
    selectTarget();
}

void Observer::filterIntruders()
{
    m_intruders.clear();
    std::vector<Node*> gathered;
    for (Trigger* t : resolvedTriggers())
        t->appendNodesInside(&gathered);
    m_intruders.reserve(gathered.size());
    for (Node* node : gathered)
        if (node->root() != owner() && !ignoreIntruder(node))
            m_intruders.push_back(node->handle);
}

Node* Observer::nearest(const std::vector<Node*>& nodes) const
{
    const V2f here = owner()->worldPosition();
    Node* best = nullptr;
    float bestDistance = 0.0f;
    for (Node* node : nodes) {
        const V2f d = node->worldPosition() - here;
        // Squared distances sort the same way and save the square root: offsets (3, 4) and (5, 1)
        // give 25 and 26, so the first is nearer.
        const float distance = glm::dot(d, d);
        if (!best || distance < bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    return best;
}

void Observer::selectTarget()
{
    filterIntruders();
    std::vector<Node*> list = intruders();
    if (list.empty()) {
        setTarget(nullptr);
        return;
    }
    if (const Prioritizer* p = prioritizer()) {
        std::vector<Node*> ranked;
        p->prioritize(list, &ranked);
        list.swap(ranked);
        m_intruders.clear();
        for (const Node* node : list)
            m_intruders.push_back(node->handle);
    }
    // With selectClosest and two or more nodes, distance decides, and the ranking counts only
    // through which nodes it returned and, on a tie, their order. Otherwise the first of the list
    // is taken.
    setTarget(selectClosest && list.size() >= 2 ? nearest(list) : list.front());
}

void Observer::setTarget(Node* node)
{
    if (WorldView* view = worldView())
        view->setIntruder(node, nullptr);
}

void Observer::reselectTarget(void*) { selectTarget(); }

void Observer::reselectTargetNode(void* node)
{
    const WorldView* view = worldView();
    if (view && node && view->intruder() == node)
        selectTarget();
}

bool Observer::intruderHasTag(u64 tags) const
{
    const WorldView* view = resolveComponent<WorldView>(m_worldView);
    const Node* intruder = view ? view->intruder() : nullptr;
    return intruder && intruder->hasAnyTags(tags);
}

Node* Observer::getRandomIntruder()
{
    // Gathers afresh but does not rank, so afterwards intruders() is in trigger order until the
    // next selectTarget. With three nodes, a random 7 gives index 1.
    filterIntruders();
    const std::vector<Node*> list = intruders();
    return list.empty() ? nullptr : list[size_t(std::rand()) % list.size()];
}

// Changes the list in force and leaves the saved one alone, so the change lasts until
// resetPriorityList. Reselection comes after the Prioritizer has the new list, or the old ranking
// would pick the target.
void Observer::setPriorityList(const std::vector<FixedSymbol>& list)
{
    m_priorityList = list;
    if (initStage() < InitStage::LevelStarted)
        return;
    if (Prioritizer* p = prioritizer())
        p->setSavedPriorityList(list);
    reselectTarget(nullptr);
}

void Observer::setSavedPriorityList(const std::vector<FixedSymbol>& list)
{
    m_savedPriorityList = list;
    setPriorityList(list);
}

void Observer::setViewCollisionCategories(const std::vector<FixedSymbol>& names)
{
    m_viewCategories = names;
    m_viewMask = 0;
    for (FixedSymbol name : names)
        m_viewMask |= Box2dManager::collisionCategory(name);
}

bool Observer::visibleByRay(Node* intruder)
{
    const Box2dBody* own = resolveComponent<Box2dBody>(m_body);
    if (!own) {
        own = owner()->getComponent<Box2dBody>();
        m_body = handleOf(own);
    }
    const Box2dBody* other = intruder->getComponent<Box2dBody>();
    // Returning true leaves the verdict to the range test, which update has already passed before
    // it calls this.
    if (!own || !own->body()) {
        reportOnce(&m_reportedNoBody, "no Box2dBody to look from; visibility by range alone");
        return true;
    }
    if (!other || !other->body()) {
        reportOnce(&m_reportedIntruderNoBody, "an intruder without a Box2dBody; its visibility by range alone");
        return true;
    }
    const V2f from = own->position(), to = other->position();
    // Bodies at the same point leave the ray no length or direction, so the intruder counts as
    // visible.
    if (from == to)
        return true;
    u16 group = 0;
    if (const b2Fixture* first = own->body()->GetFixtureList())
        if (const Box2dFixture* fixture = fixtureComponent(const_cast<b2Fixture*>(first)))
            group = u16(fixture->collisionGroup());
    const RaycastCallback hit = Raycast::cast(from, to, false, m_viewMask, group);
    // The fixture hit may sit on a child node, so its root is compared with the intruder. A ray
    // that meets nothing counts as not visible.
    return hit.fixture && hit.fixture->owner() && hit.fixture->owner()->root() == intruder;
}

void Observer::update(UpdateStage::Enum)
{
    WorldView* view = worldView();
    if (!view)
        return;
    view->dropGoneIntruder();
    std::vector<Node*> list = intruders();
    // Handles of destroyed nodes no longer resolve, so unequal sizes mean some have gone: three
    // handles with two live nodes shrink the list to two, in the same order.
    if (list.size() != m_intruders.size()) {
        m_intruders.clear();
        for (const Node* node : list)
            m_intruders.push_back(node->handle);
    }
    // An empty list alone is no reason to stop: the view may hold an intruder set elsewhere, such
    // as by OverwriteIntruderBehaviour, and its visibility still has to be judged.
    if (list.empty() && !view->hasIntruder())
        return;
    // Nodes move without raising an event here, so the nearest is chosen again each frame; without
    // selectClosest the target waits for the next selectTarget.
    if (selectClosest && list.size() >= 2)
        setTarget(nearest(list));
    Node* intruder = view->intruder();
    if (!intruder || view->intruderAlwaysVisible)
        return;
    const float distance = glm::length(intruder->position() - owner()->position());
    // The comparison is strict: with a range of 5, an intruder offset by (3, 4) is at distance 5
    // and not visible. The ray is cast only for an intruder within range.
    bool visible = view->visibleRange() > distance;
    if (visible && useRaycastForVisibility)
        visible = visibleByRay(intruder);
    view->setIntruderVisible(visible);
}

} // namespace KRN
